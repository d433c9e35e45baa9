// The decoders behind filter_decode, one per filter, and the output buffer
// they share. Internal to src/filter/.
#ifndef ROREZIDE_FILTER_CODECS_H
#define ROREZIDE_FILTER_CODECS_H

#include <cstddef>
#include <cstdint>

#include "filter/filter.h"

// The output of one decoder: data[0, len) written, cap bytes held, at most
// max bytes allowed. Grown through src/base/grow.h, so it stays below
// ARRAY_GROW_LIMIT as every growable array of the library does.
struct filter_out {
    unsigned char *data;
    int32_t len;
    int32_t cap;
    int32_t max;
};

// Room for n more bytes: false when len + n would pass max or memory runs
// out (the buffer is then unchanged).
bool out_room(filter_out *o, int32_t n);

// Appends one byte; false as out_room.
inline bool out_byte(filter_out *o, unsigned char c)
{
    if ((o->len == o->cap || o->len == o->max) && !out_room(o, 1))
        return false;
    o->data[o->len++] = c;
    return true;
}

// Each decoder reads src[0, len), appends to *o and returns 0, or -1 when
// the data is damaged or ends before its end marker, or the output is full.
int asciihex_decode(const unsigned char *src, size_t len, filter_out *o);
int ascii85_decode(const unsigned char *src, size_t len, filter_out *o);
int runlength_decode(const unsigned char *src, size_t len, filter_out *o);
// early_change must be 0 or 1.
int lzw_decode(const unsigned char *src, size_t len, int32_t early_change, filter_out *o);

// Whether the parameters name a predictor this library reverses, with
// components, bits and columns it accepts.
bool predictor_params_ok(const filter_params &p);

// Reverses the predictor of p in place over data[0, *len) and shortens
// *len to the rows it yields: -1 when the data is not a whole number of
// rows or a PNG row names an unknown filter type. Predictor 1 leaves the
// data as it is. The parameters must pass predictor_params_ok.
int predictor_undo(unsigned char *data, int32_t *len, const filter_params &p);

#endif
