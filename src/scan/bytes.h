// Searches for bytes over long stretches of a buffer: where a short byte
// sequence stands, where the next byte of a small set stands. The loader
// runs them over the whole file image (every "obj" and every "trailer" of
// the file, stream data included), so they look at 16 positions at a time
// where the compiler offers SSE2, and fall back to memchr elsewhere; both
// give the same answers. They read nothing outside the bounds they are
// given and allocate nothing.
#ifndef ROREZIDE_SCAN_BYTES_H
#define ROREZIDE_SCAN_BYTES_H

#include <cstdint>

// The first position p in [from, last] where the n bytes of pat (n >= 1)
// stand, or -1. The buffer must hold every byte up to last + n - 1.
int32_t bytes_find(const unsigned char *buf, int32_t from, int32_t last, const char *pat,
                   int32_t n);

// Up to four bytes searched for at once.
struct byte_set {
    unsigned char b[4];  // unused slots repeat a byte of the set
};

// A set of the first bytes of chars (1 to 4 of them).
byte_set byte_set_of(const char *chars);

// The first position in [from, limit) holding a byte of the set, or limit.
int32_t bytes_find_set(const unsigned char *buf, int32_t from, int32_t limit, const byte_set &set);

#endif
