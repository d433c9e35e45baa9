#include "base/error.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace {

#if defined(__MINGW32__) && !defined(__clang__)
// MinGW's GCC has no thread-local storage of its own: it emulates
// thread_local with a block that libgcc allocates on a thread's first use
// (aborting when the allocation fails) and frees through winpthreads'
// callbacks at thread exit, which no longer run once a host has unloaded
// the DLL. Windows has thread-local storage in the image format instead:
// the loader gives every thread a copy of the image's .tls section when the
// thread starts or the DLL is loaded, and frees it when either ends, so the
// library allocates and releases nothing. The buffer is placed in that
// section: the C runtime writes the image's directory of it, whose copy
// runs from _tls_start (section .tls) to _tls_end (.tls$ZZZ), and the
// linker puts .tls$ between the two. A thread finds its copy the way code
// compiled for __declspec(thread) does: the thread environment block holds
// the thread's array of copies at 0x58 (x86-64) or 0x2C (x86), and the
// loader stores this image's index into it in _tls_index.
extern "C" unsigned long _tls_index;
extern "C" char _tls_start;

__attribute__((section(".tls$"))) char err_image[ERR_CAP];

char *err_buffer()
{
    char **copies;
#if defined(_WIN64)
    __asm__("movq %%gs:0x58, %0" : "=r"(copies));
#else
    __asm__("movl %%fs:0x2C, %0" : "=r"(copies));
#endif
    uintptr_t offset =
        reinterpret_cast<uintptr_t>(err_image) - reinterpret_cast<uintptr_t>(&_tls_start);
    return copies[_tls_index] + offset;
}
#else
// A plain array: the thread library sets it up with the thread's other
// thread-local data and has nothing to run when the thread ends.
thread_local char err_text[ERR_CAP];

char *err_buffer()
{
    return err_text;
}
#endif

}  // namespace

const char *error_message()
{
    return err_buffer();
}

void set_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(err_buffer(), ERR_CAP, format, args);
    va_end(args);
}

void clear_error()
{
    err_buffer()[0] = '\0';
}
