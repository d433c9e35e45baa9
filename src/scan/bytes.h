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

// Two patterns searched for in one pass: the first position p in
// [from, last] where the na bytes of a or the nb bytes of b stand (na, nb
// >= 2), or -1, with *which set to 0 for a and 1 for b (a when both do).
// The buffer must hold every byte up to last + max(na, nb) - 1.
int32_t bytes_find_either(const unsigned char *buf, int32_t from, int32_t last, const char *a,
                          int32_t na, const char *b, int32_t nb, int *which);

// Up to six bytes searched for at once.
struct byte_set {
    unsigned char b[6];  // unused slots repeat a byte of the set
};

// The first position in [from, limit) holding a byte of the set, or limit.
int32_t bytes_find_set(const unsigned char *buf, int32_t from, int32_t limit, const byte_set &set);

// The last position in [low, end) holding a byte of the set, or low - 1.
int32_t bytes_find_set_back(const unsigned char *buf, int32_t low, int32_t end,
                            const byte_set &set);

#endif
