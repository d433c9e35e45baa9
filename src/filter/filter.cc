// The filter chain: names, the step loop and the Flate step, whose decoder
// writes into one buffer of fixed capacity.
#include "filter/filter.h"

#include <cstdlib>
#include <cstring>

#include "base/grow.h"
#include "filter/codecs.h"
#include "inflate/inflate.h"

namespace {

// A buffer grown from nothing starts with this many bytes.
constexpr int32_t OUT_FIRST_CAP = 4096;

// The first capacity a Flate stream is decoded into: four times its
// compressed size, at least 64 KiB. A stream that does not fit is decoded
// again into twice the room, up to the output limit: a stream of n bytes
// that decodes to m costs at most about 2m bytes written and one reading
// per doubling, and a small stream that would decode to gigabytes stops at
// the limit after a few cheap attempts.
constexpr size_t FLATE_FIRST_CAP = 0x10000;
constexpr size_t FLATE_FIRST_FACTOR = 4;

struct filter_name {
    const char *full;
    const char *abbreviation;
    filter_kind kind;
};

const filter_name FILTER_NAMES[] = {
    {"FlateDecode", "Fl", FILTER_FLATE},
    {"ASCIIHexDecode", "AHx", FILTER_ASCIIHEX},
    {"ASCII85Decode", "A85", FILTER_ASCII85},
    {"RunLengthDecode", "RL", FILTER_RUNLENGTH},
    {"LZWDecode", "LZW", FILTER_LZW},
};

bool name_is(const unsigned char *name, int32_t len, const char *text)
{
    size_t n = std::strlen(text);
    return len >= 0 && static_cast<size_t>(len) == n && std::memcmp(name, text, n) == 0;
}

// The Flate step: decoding attempts with doubling capacity, until the
// final block is decoded (0) or the stream proves damaged, truncated or
// larger than the limit (-1).
int flate_decode(const unsigned char *src, size_t len, filter_out *o, uint64_t *work)
{
    size_t limit = static_cast<size_t>(o->max);
    size_t cap = len < FLATE_FIRST_CAP / FLATE_FIRST_FACTOR ? FLATE_FIRST_CAP
                                                            : len * FLATE_FIRST_FACTOR;
    if (len > SIZE_MAX / FLATE_FIRST_FACTOR || cap > limit)
        cap = limit;
    for (;;) {
        unsigned char *buf = static_cast<unsigned char *>(std::malloc(cap ? cap : 1));
        if (!buf)
            return -1;
        size_t produced = 0;
        inflate_work w;
        inflate_decompress_work(src, len, buf, cap, &produced, &w);
        *work += w.consumed + w.decoded;
        if (w.end == INFLATE_END_FINAL_BLOCK) {
            // Give back the unused room.
            void *fit = std::realloc(buf, produced ? produced : 1);
            o->data = static_cast<unsigned char *>(fit ? fit : buf);
            o->len = static_cast<int32_t>(produced);
            o->cap = o->len;
            return 0;
        }
        std::free(buf);
        if (w.end != INFLATE_END_FULL || cap >= limit)
            return -1;
        cap = cap > limit / 2 ? limit : cap * 2;
    }
}

bool has_predictor(filter_kind kind)
{
    return kind == FILTER_FLATE || kind == FILTER_LZW;
}

// Whether the step is one this library decodes, with parameters it reads
// in range.
bool step_supported(const filter_step &step)
{
    if (step.kind < FILTER_FLATE || step.kind >= FILTER_UNSUPPORTED)
        return false;
    if (step.kind == FILTER_LZW && step.params.early_change != 0 && step.params.early_change != 1)
        return false;
    return !has_predictor(step.kind) || predictor_params_ok(step.params);
}

// One step into *o, which starts empty.
int decode_step(const filter_step &step, const unsigned char *src, size_t len, filter_out *o,
                uint64_t *work)
{
    const filter_params &p = step.params;
    if (!step_supported(step))
        return -1;
    // Producers write empty content streams with a filter named and no
    // data at all (no zlib header, no end marker); every reader takes
    // them for empty, and so does this one.
    if (len == 0)
        return 0;
    int rc;
    switch (step.kind) {
    case FILTER_FLATE:
        rc = flate_decode(src, len, o, work);
        break;
    case FILTER_LZW:
        rc = lzw_decode(src, len, p.early_change, o);
        break;
    case FILTER_ASCIIHEX:
        rc = asciihex_decode(src, len, o);
        break;
    case FILTER_ASCII85:
        rc = ascii85_decode(src, len, o);
        break;
    case FILTER_RUNLENGTH:
        rc = runlength_decode(src, len, o);
        break;
    default:
        return -1;
    }
    if (step.kind != FILTER_FLATE)
        *work += len + static_cast<uint64_t>(o->len);
    if (rc == 0 && has_predictor(step.kind) && p.predictor != 1) {
        *work += static_cast<uint64_t>(o->len);
        rc = predictor_undo(o->data, &o->len, p);
    }
    return rc;
}

}  // namespace

bool out_room(filter_out *o, int32_t n)
{
    if (n > o->max - o->len)
        return false;
    while (o->cap - o->len < n) {
        // array_grow grows a full array only: the array is handed over as
        // full, whatever its length, until the room suffices.
        if (!array_grow(&o->data, o->cap, &o->cap, OUT_FIRST_CAP))
            return false;
    }
    return true;
}

filter_kind filter_kind_named(const unsigned char *name, int32_t len)
{
    for (const filter_name &f : FILTER_NAMES)
        if (name_is(name, len, f.full) || name_is(name, len, f.abbreviation))
            return f.kind;
    return FILTER_UNSUPPORTED;
}

int filter_decode(const filter_step *steps, int32_t n, const unsigned char *src, size_t len,
                  size_t max_out, unsigned char **out, size_t *out_len, uint64_t *work)
{
    *out = nullptr;
    *out_len = 0;
    uint64_t unused_work = 0;
    if (!work)
        work = &unused_work;
    if (n < 0 || n > FILTER_MAX_STEPS)
        return -1;
    int32_t limit = static_cast<int32_t>(max_out < FILTER_MAX_OUTPUT ? max_out : FILTER_MAX_OUTPUT);

    if (n == 0) {
        if (len > static_cast<size_t>(limit))
            return -1;
        unsigned char *copy = static_cast<unsigned char *>(std::malloc(len ? len : 1));
        if (!copy)
            return -1;
        if (len)
            std::memcpy(copy, src, len);
        *work += 2 * static_cast<uint64_t>(len);
        *out = copy;
        *out_len = len;
        return 0;
    }

    // Each step reads the previous one's output, which is freed once read.
    const unsigned char *in = src;
    size_t in_len = len;
    unsigned char *held = nullptr;
    for (int32_t i = 0; i < n; i++) {
        filter_out o = {nullptr, 0, 0, limit};
        int rc = decode_step(steps[i], in, in_len, &o, work);
        std::free(held);
        if (rc != 0) {
            std::free(o.data);
            return -1;
        }
        held = o.data;
        in = held;
        in_len = static_cast<size_t>(o.len);
    }
    if (!held) {
        held = static_cast<unsigned char *>(std::malloc(1));  // an empty output
        if (!held)
            return -1;
    }
    *out = held;
    *out_len = in_len;
    return 0;
}
