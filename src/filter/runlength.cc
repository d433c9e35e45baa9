// RunLengthDecode: a length byte, then the bytes it governs. 0 to 127: the
// next length + 1 bytes are copied; 129 to 255: the next byte is repeated
// 257 - length times; 128 ends the data.
#include <cstring>

#include "filter/codecs.h"

// Input ending without the byte 128 fails, even at the end of a run: the
// encoders write it, and without it a stream cut between two runs cannot
// be told from a whole one. A run cut short fails too.
int runlength_decode(const unsigned char *src, size_t len, filter_out *o)
{
    size_t i = 0;
    while (i < len) {
        unsigned b = src[i++];
        if (b == 128)
            return 0;
        if (b < 128) {
            int32_t n = static_cast<int32_t>(b) + 1;
            if (len - i < static_cast<size_t>(n) || !out_room(o, n))
                return -1;
            std::memcpy(o->data + o->len, src + i, static_cast<size_t>(n));
            o->len += n;
            i += static_cast<size_t>(n);
        } else {
            int32_t n = 257 - static_cast<int32_t>(b);
            if (i == len || !out_room(o, n))
                return -1;
            std::memset(o->data + o->len, src[i++], static_cast<size_t>(n));
            o->len += n;
        }
    }
    return -1;
}
