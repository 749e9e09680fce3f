// How much memory the process may still take, read from the machine at run time, and the
// process's own memory limits and use.
//
// The figure is what the kernel would let the process have before its out-of-memory killer
// steps in: the machine's available memory, lowered by every memory cgroup limit that applies
// to the process (its own cgroup, read from /proc/self/cgroup, and each cgroup above it). The
// probe reads a few small files with plain system calls and no heap, so it works at any time.
// Nothing here fails: a figure that cannot be read counts as no limit.
#pragma once

#include <cstdint>

// The memory available to the process now, in bytes: the least of MemAvailable (or the physical
// memory when the kernel does not report it) and what each memory cgroup limit over the process
// still allows. 0 when no figure at all could be read.
uint64_t memory_available_bytes();

// What the memory cgroups over the process still allow, in bytes, the least over the process's
// own cgroup and its ancestors; 0 when no limit applies or none can be read. `proc_cgroup` is
// the text of /proc/self/cgroup and `mount_root` the folder the cgroup file systems are mounted
// under ("/sys/fs/cgroup"); both are parameters so that a test can stand in for them.
uint64_t cgroup_memory_left(const char* proc_cgroup, const char* mount_root);

// The process's memory as the kernel counts it against its limits, with those limits.
struct ProcessMemory {
  uint64_t resident_bytes;  // VmRSS: memory in use now
  uint64_t address_bytes;   // VmSize: address space mapped now (counted by RLIMIT_AS)
  uint64_t data_bytes;      // VmData: private writable mappings now (counted by RLIMIT_DATA)
  uint64_t address_limit;   // RLIMIT_AS (ulimit -v, prlimit --as); 0 when none
  uint64_t data_limit;      // RLIMIT_DATA (ulimit -d, prlimit --data); 0 when none
};

// Reads /proc/self/status and the limits, with no heap. A figure that cannot be read is 0.
ProcessMemory process_memory();
