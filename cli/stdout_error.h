// The first failure of standard output, kept for the message at the program's end.
//
// A failed flush of a stdio stream leaves errno only at that moment: a later flush or close of
// the same stream may succeed or fail without a reason. Whoever sees a flush fail keeps its
// reason here, and the end of the program names it.
//
// Nothing here fails.
#pragma once

#include <string>

// Keeps errno as the reason standard output failed, unless a reason is kept already or errno
// is 0.
void keep_stdout_error();

// The reason kept, 0 when none.
int kept_stdout_error();

// Ends a program's standard output, in both programs the same way: flushes std::cout and stdout
// and closes stdout. When that fails, or an earlier write failed, prints "PROGRAM: cannot write
// standard output" with the reason (the one kept, else "a write failed") on stderr and returns
// kExitIoError; otherwise returns `status`.
int finish_standard_output(const char* program, int status);
