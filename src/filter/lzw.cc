// LZWDecode: codes of 9 to 12 bits, most significant bit first. Codes 0 to
// 255 stand for their byte, 256 clears the table, 257 ends the data, and
// each later code stands for an earlier string followed by one byte. The
// table grows by one string per code after the first; codes widen by one
// bit when the table reaches 511, 1023 and 2047 strings, one code earlier
// than that with EarlyChange 1 (the default). A full table takes no more
// strings and the codes stay 12 bits wide until a clear code.
#include <cstdint>

#include "filter/codecs.h"

namespace {

constexpr int LZW_CLEAR = 256;
constexpr int LZW_EOD = 257;
constexpr int LZW_FIRST_CODE = 258;
constexpr int LZW_TABLE_SIZE = 4096;  // every 12-bit code
constexpr int LZW_MIN_WIDTH = 9;
constexpr int LZW_MAX_WIDTH = 12;

// The strings of the table: each is the string of prefix followed by
// suffix, length bytes long, starting with first.
struct lzw_table {
    uint16_t prefix[LZW_TABLE_SIZE];
    uint16_t length[LZW_TABLE_SIZE];
    unsigned char suffix[LZW_TABLE_SIZE];
    unsigned char first[LZW_TABLE_SIZE];
};

struct lzw_bits {
    const unsigned char *src;
    size_t len;
    size_t pos;
    uint32_t buf;  // the low cnt bits are unread
    int cnt;
};

// The next code of width bits, or -1 when the input ends first.
int lzw_code(lzw_bits *b, int width)
{
    while (b->cnt < width) {
        if (b->pos == b->len)
            return -1;
        b->buf = (b->buf << 8 | b->src[b->pos++]) & 0xFFFFFu;
        b->cnt += 8;
    }
    b->cnt -= width;
    return static_cast<int>(b->buf >> b->cnt) & ((1 << width) - 1);
}

// Appends the string of code, written from its last byte back.
bool lzw_emit(const lzw_table *t, int code, filter_out *o)
{
    int32_t n = t->length[code];
    if (!out_room(o, n))
        return false;
    unsigned char *p = o->data + o->len + n;
    for (int c = code;; c = t->prefix[c]) {
        *--p = t->suffix[c];
        if (c < LZW_CLEAR)
            break;
    }
    o->len += n;
    return true;
}

}  // namespace

// Input ending without the end-of-data code fails: encoders write it, and
// a stream cut between two codes cannot be told from a whole one without
// it. A code beyond the next string to be made, or a string code right
// after a clear, is damage.
int lzw_decode(const unsigned char *src, size_t len, int32_t early_change, filter_out *o)
{
    static_assert(LZW_TABLE_SIZE <= UINT16_MAX, "string lengths fit 16 bits");
    lzw_table t;
    for (int c = 0; c < LZW_CLEAR; c++) {
        t.length[c] = 1;
        t.suffix[c] = static_cast<unsigned char>(c);
        t.first[c] = static_cast<unsigned char>(c);
    }
    lzw_bits b = {src, len, 0, 0, 0};
    int width = LZW_MIN_WIDTH;
    int next = LZW_FIRST_CODE;  // the code the next string gets
    int prev = -1;              // the previous code, -1 after a clear
    for (;;) {
        int code = lzw_code(&b, width);
        if (code < 0)
            return -1;
        if (code == LZW_CLEAR) {
            width = LZW_MIN_WIDTH;
            next = LZW_FIRST_CODE;
            prev = -1;
            continue;
        }
        if (code == LZW_EOD)
            return 0;
        if (prev < 0) {
            if (code > LZW_CLEAR || !lzw_emit(&t, code, o))
                return -1;
            prev = code;
            continue;
        }
        // The new string is the previous one followed by the first byte of
        // this one; a code naming the string being made starts as the
        // previous one does.
        if (code > next || (code == next && next == LZW_TABLE_SIZE))
            return -1;
        if (next < LZW_TABLE_SIZE) {
            t.prefix[next] = static_cast<uint16_t>(prev);
            t.suffix[next] = code == next ? t.first[prev] : t.first[code];
            t.first[next] = t.first[prev];
            t.length[next] = static_cast<uint16_t>(t.length[prev] + 1);
            next++;
            if (next + early_change >= (1 << width) && width < LZW_MAX_WIDTH)
                width++;
        }
        if (!lzw_emit(&t, code, o))
            return -1;
        prev = code;
    }
}
