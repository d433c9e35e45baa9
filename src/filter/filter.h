// Decoding of stream data through a chain of PDF filters, for readers of
// page contents and form XObjects. The decoders here are strict where
// others are lenient: their callers decide from the decoded bytes which
// resources a page may drop, so a stream is decoded only when its end is
// certain. Damaged, truncated or unsupported data is a failure, never a
// shorter success.
//
// Supported: FlateDecode (the library's own inflate) and LZWDecode, both
// with the TIFF predictor 2 and the PNG predictors 10 to 15; ASCIIHexDecode,
// ASCII85Decode and RunLengthDecode. Every other filter (the image filters,
// Crypt) is FILTER_UNSUPPORTED: decrypting comes before decoding and is the
// caller's.
//
// Where each stream must end:
//   Flate      its final block; a data error or an input ending before the
//              final block fails. The Adler-32 trailer is not read.
//   LZW        the end-of-data code 257; input ending without it fails.
//   RunLength  the end-of-data byte 128; input ending without it fails.
//   ASCII85    "~>"; input ending without it fails.
//   ASCIIHex   '>'; input ending without it is taken as the end when the
//              digits come in whole pairs, and fails after a lone digit.
// Bytes after an end are ignored, and empty data decodes to nothing
// through any supported filter (producers name a filter on empty
// contents). The rationale of each rule is where the decoder is.
//
// Nothing here sets the error message: a stream that does not decode is a
// fact about the input that the caller answers (for pruning: by keeping
// everything), not a failure of the call.
#ifndef ROREZIDE_FILTER_FILTER_H
#define ROREZIDE_FILTER_FILTER_H

#include <cstddef>
#include <cstdint>

enum filter_kind {
    FILTER_FLATE,
    FILTER_ASCIIHEX,
    FILTER_ASCII85,
    FILTER_RUNLENGTH,
    FILTER_LZW,
    FILTER_UNSUPPORTED,
};

// A filter's /DecodeParms entries that the supported filters read. Only
// Flate and LZW read them; the others ignore them.
struct filter_params {
    int32_t predictor;           // 1: none, 2: TIFF, 10 to 15: PNG
    int32_t colors;              // components per sample, 1 to FILTER_MAX_COLORS
    int32_t bits_per_component;  // 1, 2, 4, 8 or 16
    int32_t columns;             // samples per row, 1 or more
    int32_t early_change;        // LZW only: 1 widens codes one code early, 0 does not
};

// What a dictionary without /DecodeParms (or without an entry) means.
constexpr filter_params FILTER_PARAMS_DEFAULT = {1, 1, 8, 1, 1};

struct filter_step {
    filter_kind kind;
    filter_params params;
};

// Components per sample a predictor accepts: more would be no colour space
// of PDF (DeviceN has at most 32 components).
constexpr int32_t FILTER_MAX_COLORS = 32;

// Filters in one chain: real files use one or two; the limit keeps a
// hostile /Filter array from costing a decoding per entry without end.
constexpr int32_t FILTER_MAX_STEPS = 16;

// Largest output of a step, whatever max_out says: 1 GiB, the most the
// inflate decoder and the library's growable arrays take.
constexpr size_t FILTER_MAX_OUTPUT = size_t(1) << 30;

// The filter a name stands for: the name's bytes without the '/', with #
// escapes already decoded. The full names and their abbreviations (Fl,
// AHx, A85, RL, LZW) are known; every other name is FILTER_UNSUPPORTED.
filter_kind filter_kind_named(const unsigned char *name, int32_t len);

// Decodes src[0, len) through steps[0, n), in order, into a malloc'd
// buffer the caller frees (never null on success, even for an empty
// output): 0 with it in *out and its length in *out_len. -1, with *out
// null and *out_len 0, when a step is unsupported or has parameters out of
// range, when the data is damaged or truncated, when the output of any
// step would pass max_out bytes (or FILTER_MAX_OUTPUT), when n is negative
// or above FILTER_MAX_STEPS, or when memory runs out. With n 0 the output
// is a copy of src. *work, when given, grows by the bytes every decoder
// read and wrote, failed attempts included, so that callers can bound what
// many calls cost. The memory held at once is at most about three times
// the largest step output allowed: a step's input, and its output buffer,
// which grows by doubling.
int filter_decode(const filter_step *steps, int32_t n, const unsigned char *src, size_t len,
                  size_t max_out, unsigned char **out, size_t *out_len, uint64_t *work);

#endif
