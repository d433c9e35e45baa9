#include "scan/bytes.h"

#include <cstring>

#if defined(__SSE2__) && defined(__GNUC__)
#include <emmintrin.h>
#define ROREZIDE_WIDE_BYTES 1
#endif

namespace {

#ifdef ROREZIDE_WIDE_BYTES

inline __m128i load16(const unsigned char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

inline __m128i splat(unsigned char c)
{
    return _mm_set1_epi8(static_cast<char>(c));
}

#else

// How often a byte turns up in PDF text, roughly: white space, digits and
// the letters of common words and operators are frequent; capitals (other
// than the R of references and the T of text operators) and rare letters
// are not. Only the order matters.
constexpr int byte_commonness(unsigned char c)
{
    if (c == ' ' || c == '\n' || c == '\r' || (c >= '0' && c <= '9'))
        return 9;
    for (const char *p = "etaoinsrhldcu/R<>[]()T."; *p; p++)
        if (c == static_cast<unsigned char>(*p))
            return 8;
    for (const char *p = "mfpgwybvkJ"; *p; p++)
        if (c == static_cast<unsigned char>(*p))
            return 5;
    return 2;
}

// Index of the pattern's least common byte: the one memchr looks for.
int32_t rare_index(const char *pat, int32_t n)
{
    int32_t best = 0;
    for (int32_t i = 1; i < n; i++)
        if (byte_commonness(static_cast<unsigned char>(pat[i])) <
            byte_commonness(static_cast<unsigned char>(pat[best])))
            best = i;
    return best;
}

#endif

bool pattern_at(const unsigned char *buf, int32_t p, const char *pat, int32_t n)
{
    return buf[p] == static_cast<unsigned char>(pat[0]) &&
           std::memcmp(buf + p, pat, static_cast<size_t>(n)) == 0;
}

}  // namespace

int32_t bytes_find(const unsigned char *buf, int32_t from, int32_t last, const char *pat,
                   int32_t n)
{
    if (n < 1 || from > last)
        return -1;
#ifdef ROREZIDE_WIDE_BYTES
    if (n == 1) {
        const void *hit = std::memchr(buf + from, pat[0], static_cast<size_t>(last - from + 1));
        return hit ? static_cast<int32_t>(static_cast<const unsigned char *>(hit) - buf) : -1;
    }
    // Sixteen candidate positions at a time: those where the pattern's
    // first, second and last bytes all stand. The three loads of a block
    // starting at p read up to p + n + 14, within the pattern's reach from
    // the last position.
    const __m128i first = splat(static_cast<unsigned char>(pat[0]));
    const __m128i second = splat(static_cast<unsigned char>(pat[1]));
    const __m128i final = splat(static_cast<unsigned char>(pat[n - 1]));
    int32_t p = from;
    for (; p <= last - 15; p += 16) {
        __m128i eq = _mm_and_si128(_mm_cmpeq_epi8(load16(buf + p), first),
                                   _mm_cmpeq_epi8(load16(buf + p + 1), second));
        eq = _mm_and_si128(eq, _mm_cmpeq_epi8(load16(buf + p + n - 1), final));
        for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(eq)); m != 0; m &= m - 1) {
            int32_t c = p + __builtin_ctz(m);
            if (std::memcmp(buf + c, pat, static_cast<size_t>(n)) == 0)
                return c;
        }
    }
    for (; p <= last; p++)
        if (pattern_at(buf, p, pat, n))
            return p;
    return -1;
#else
    // Candidates come from memchr over the pattern's rarest byte, so long
    // runs of text cost one library call rather than one comparison per byte.
    int32_t k = rare_index(pat, n);
    unsigned char rare = static_cast<unsigned char>(pat[k]);
    for (int32_t q = from + k; q <= last + k;) {
        const void *hit = std::memchr(buf + q, rare, static_cast<size_t>(last + k - q + 1));
        if (!hit)
            return -1;
        int32_t p = static_cast<int32_t>(static_cast<const unsigned char *>(hit) - buf) - k;
        if (pattern_at(buf, p, pat, n))
            return p;
        q = p + k + 1;
    }
    return -1;
#endif
}

byte_set byte_set_of(const char *chars)
{
    byte_set s;
    int32_t n = static_cast<int32_t>(std::strlen(chars));
    for (int32_t i = 0; i < 4; i++)
        s.b[i] = static_cast<unsigned char>(chars[i < n ? i : n - 1]);
    return s;
}

int32_t bytes_find_set(const unsigned char *buf, int32_t from, int32_t limit, const byte_set &set)
{
    int32_t p = from;
#ifdef ROREZIDE_WIDE_BYTES
    const __m128i b0 = splat(set.b[0]), b1 = splat(set.b[1]), b2 = splat(set.b[2]),
                  b3 = splat(set.b[3]);
    for (; p <= limit - 16; p += 16) {
        __m128i x = load16(buf + p);
        __m128i eq = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, b0), _mm_cmpeq_epi8(x, b1)),
                                  _mm_or_si128(_mm_cmpeq_epi8(x, b2), _mm_cmpeq_epi8(x, b3)));
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(eq));
        if (m != 0)
            return p + __builtin_ctz(m);
    }
#endif
    for (; p < limit; p++) {
        unsigned char c = buf[p];
        if (c == set.b[0] || c == set.b[1] || c == set.b[2] || c == set.b[3])
            return p;
    }
    return limit;
}
