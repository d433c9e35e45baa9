// The library's single error channel: one message buffer per thread, which
// the code detecting a failure fills once and every exported call empties
// on entry. Calls on different threads thus never see each other's
// messages. It sits below every subsystem: any of them may include it, and
// it includes nothing of the library.
#ifndef ROREZIDE_BASE_ERROR_H
#define ROREZIDE_BASE_ERROR_H

#include <cstddef>

constexpr int ERR_CAP = 1024;

// The calling thread's message; it stays where it is for the thread's
// lifetime.
const char *error_message();

// Replaces the calling thread's message with a printf-style text, cut to
// 1023 characters.
void set_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Empties the calling thread's message.
void clear_error();

#endif
