// Replacing a file whole or not at all.
//
// What a path names decides how it is written:
//   - With ReplaceOpenOptions::through_descriptors, one of the process's own descriptors
//     (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, reached directly or through
//     links), or the very file or FIFO that is open as standard output: written through that
//     descriptor, like "-" for standard output. Nothing is renamed over it, so a file opened
//     for appending keeps its content and gets the new bytes at its end; the descriptor stays
//     open when the replacement ends. (Without the option such a name is a file like any other.)
//   - A regular file, or a name that does not exist yet: a new file is written in the target's
//     folder and put in place by a rename only after every write and an fsync have succeeded;
//     on any failure the new file goes and the old one is left exactly as it was. The new file
//     is made without a name (O_TMPFILE) and named only at the commit, just before the rename,
//     so an interrupted run, even by SIGKILL, leaves nothing behind; where the file system or
//     the kernel lacks that, it is a named file ".NAME.XXXXXX" from the start. Its name is cut
//     to fit the folder's longest name (255 bytes on most file systems), so any legal target
//     name works. It keeps the old file's mode and, where the process may set them (root
//     always), its owner and group.
//   - A symbolic link is followed (up to 40 links, a dangling one to the name it points to):
//     the file it points to is replaced, in that file's folder, and the link itself is kept.
//   - Any other existing name (a device, a FIFO, a socket) is written in place, since renaming
//     over it would destroy it rather than feed it. A FIFO without a reader yet is waited for,
//     as other writers do, with ReplaceOpenOptions::wait_for_reader; without it, it is an open
//     error (ENXIO) instead of a hang. With ReplaceOpenOptions::files_only, for a file that
//     must be a file (a cache), such a name, or a link to one, is replaced instead: the new file
//     is made beside the name and renamed over it (over the link itself, not what it names), so
//     nothing is ever written into a device or a FIFO.
//
// Open errors, which touch nothing: a FIFO without a reader when not waiting (ENXIO), a folder
// of that name (EISDIR), an existing file without write permission bits or not writable by
// this process (EACCES; EROFS on a read-only file system), a folder that cannot take a new file
// (no write permission bits, not writable, read-only, or any error of creating the file), a file
// in a sticky folder that this process may not rename over (EPERM: it owns neither the file
// nor the folder and is not root), a descriptor path naming a descriptor that is not open for
// writing (EBADF), too long a path (ENAMETOOLONG), too many links (ELOOP).
//
// While a named new file exists, a signal that ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF) removes it
// before the process ends. The action each signal had before (the default, or the program's
// own handler, which must then end the process as the console's does) still takes it
// afterwards; a signal the process ignores stays ignored. Only one file is open for
// replacement at a time, and the process must have one thread when it opens and commits it
// (the signals are held back in that thread only while a name comes into being).
//
// Nothing here takes heap memory (fixed PATH_MAX buffers inside ReplaceFile), so it works after
// memory has run out. Every function returns 0 or the errno of the first failure.
#pragma once

#include <limits.h>

#include <cstddef>
#include <cstdint>

struct ReplaceFile {
  int fd;                 // open descriptor, -1 when none
  bool in_place;          // true: the target is written directly (device, FIFO, descriptor)
  bool borrowed;          // true: fd is the process's own descriptor, left open at the end
  bool unnamed;           // true: the new file has no name yet (O_TMPFILE)
  char target[PATH_MAX];  // the name finally written: the path with links followed
  char temp[PATH_MAX];    // the new file's name; for an unnamed one, the pattern of the name
                          // it gets at the commit; "" when in place
};

// How replace_file_open treats the names that are not plain files.
struct ReplaceOpenOptions {
  bool through_descriptors = false;   // write the process's own descriptors through them
  bool wait_for_reader = false;       // wait for a FIFO's reader instead of ENXIO
  const char* wait_notice = nullptr;  // written to standard error before such a wait, if not null
  bool files_only = false;            // replace a special file (or a link to one) by a file
};

// Test hook: false makes replace_file_open make named new files as where O_TMPFILE is lacking.
extern bool replace_file_try_unnamed;

// Test hook: when not 0, the next commit's fsync of the new file fails with this errno instead
// of syncing (as a disk that cannot take the data would make it fail), and the hook goes back
// to 0.
extern int replace_file_sync_error;

// Writes all `size` bytes to descriptor `fd`, retrying short writes and EINTR: 0, or the errno
// of the failed write (EIO for a write that wrote nothing). The writes of a replacement, and of
// any output that must arrive whole, go through it.
int write_fully(int fd, const void* data, size_t size);

// Opens `path` for replacement as described above. On failure nothing was created and
// file->fd is -1.
int replace_file_open(ReplaceFile* file, const char* path, const ReplaceOpenOptions& options = {});

// The free bytes, for an unprivileged writer, of the file system the output goes to (the real
// target's, links followed). False when the output is not a regular file (a device or a FIFO
// has no room to check) or the figure cannot be read.
bool replace_file_room(const ReplaceFile* file, uint64_t* free_bytes);

// Writes all `size` bytes (retrying short writes and EINTR). On failure the caller still owes
// replace_file_abort.
int replace_file_write(ReplaceFile* file, const void* data, size_t size);

// Makes the new content the file's: fsync, name the new file, close, rename over the target,
// then a best-effort fsync of the folder (in place: close only, and a borrowed descriptor stays
// open). The content is on the disk before the new file has a name, so no name ever shows a
// file whose content a crash could lose. On failure the new file is removed and the old one
// stays; nothing more is owed.
int replace_file_commit(ReplaceFile* file);

// Gives up: closes the descriptor (not a borrowed one) and removes the new file, leaving the
// old file as it was. Safe to call on a file that is already closed; returns nothing, as it
// cannot fail.
void replace_file_abort(ReplaceFile* file);

// Removes the named new file of the replacement in progress, if there is one, and nothing
// else: for a process about to end from any thread (a failed thread start, say), where
// replace_file_abort cannot be called. An unnamed new file needs nothing: it goes with the
// process. Async-signal-safe.
void replace_file_drop_pending();
