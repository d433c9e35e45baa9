// The two filters that carry binary data as ASCII text: ASCIIHexDecode and
// ASCII85Decode. White space (PDF's own set) may stand anywhere between
// their digits and is ignored.
#include <cstring>

#include "filter/codecs.h"
#include "scan/scan.h"

namespace {

// Appends the first count bytes of value, most significant first.
bool put_word(filter_out *o, uint32_t value, int count)
{
    if (!out_room(o, count))
        return false;
    for (int k = 0; k < count; k++)
        o->data[o->len++] = static_cast<unsigned char>(value >> (24 - 8 * k));
    return true;
}

// A final group of n digits (2 to 4), as if padded with 'u' to five: its
// first n - 1 bytes. A single digit stands for no byte at all, and a group
// above 2^32 - 1 for none either: both are damage.
int ascii85_last_group(uint64_t value, int n, filter_out *o)
{
    if (n == 0)
        return 0;
    if (n == 1)
        return -1;
    for (int k = n; k < 5; k++)
        value = value * 85 + 84;
    if (value > 0xFFFFFFFFu)
        return -1;
    return put_word(o, static_cast<uint32_t>(value), n - 1) ? 0 : -1;
}

}  // namespace

// Pairs of hex digits, each a byte; '>' ends the data, and a lone digit
// before it stands for the digit followed by 0. Any other byte is damage.
//
// Files in the wild end ASCIIHex data at the end of the stream without the
// '>' often enough that every reader takes the end of the data for the
// end: then each reader decodes the same bytes, so the digits there are
// read the same way here. A lone last digit without '>' is refused: it is
// what a stream cut inside a pair looks like, and a cut stream may have
// held more than it shows.
int asciihex_decode(const unsigned char *src, size_t len, filter_out *o)
{
    int high = -1;  // the first digit of a pair, while the second is awaited
    for (size_t i = 0; i < len; i++) {
        unsigned char c = src[i];
        if (c == '>')
            return high < 0 || out_byte(o, static_cast<unsigned char>(high << 4)) ? 0 : -1;
        if (is_pdf_space(c))
            continue;
        int v = hex_value(c);
        if (v < 0)
            return -1;
        if (high < 0) {
            high = v;
        } else {
            if (!out_byte(o, static_cast<unsigned char>(high << 4 | v)))
                return -1;
            high = -1;
        }
    }
    return high < 0 ? 0 : -1;
}

// Groups of five digits '!' to 'u', each a base-85 number standing for four
// bytes, most significant first; 'z' alone for four zero bytes; "~>" ends
// the data, and a shorter last group before it stands for one byte fewer
// than it has digits. A 'z' inside a group, a group above 2^32 - 1 and any
// other byte are damage.
//
// Without "~>" the data fails, however it ends. Encoders of ASCII85 write
// the marker (the PostScript filter it comes from requires it), so data
// without it is data cut short, and readers recover different amounts of a
// cut last group. A '~' must be followed by '>' at once.
int ascii85_decode(const unsigned char *src, size_t len, filter_out *o)
{
    uint64_t value = 0;
    int n = 0;  // digits of the current group
    for (size_t i = 0; i < len; i++) {
        unsigned char c = src[i];
        if (is_pdf_space(c))
            continue;
        if (c == '~') {
            if (i + 1 >= len || src[i + 1] != '>')
                return -1;
            return ascii85_last_group(value, n, o);
        }
        if (c == 'z' && n == 0) {
            if (!put_word(o, 0, 4))
                return -1;
            continue;
        }
        if (c < '!' || c > 'u')
            return -1;
        value = value * 85 + static_cast<unsigned>(c - '!');
        if (++n < 5)
            continue;
        if (value > 0xFFFFFFFFu || !put_word(o, static_cast<uint32_t>(value), 4))
            return -1;
        value = 0;
        n = 0;
    }
    return -1;
}
