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

// The patterns are a few bytes long: a loop costs less than a call.
inline bool pattern_at(const unsigned char *buf, int32_t p, const char *pat, int32_t n)
{
    for (int32_t i = 0; i < n; i++)
        if (buf[p + i] != static_cast<unsigned char>(pat[i]))
            return false;
    return true;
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
            if (pattern_at(buf, c, pat, n))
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

int32_t bytes_find_either(const unsigned char *buf, int32_t from, int32_t last, const char *a,
                          int32_t na, const char *b, int32_t nb, int *which)
{
    int32_t p = from;
#ifdef ROREZIDE_WIDE_BYTES
    // Candidates are positions where a pattern's first and last bytes
    // stand; the loads of a block starting at p read up to
    // p + max(na, nb) + 14.
    const __m128i a_first = splat(static_cast<unsigned char>(a[0]));
    const __m128i a_final = splat(static_cast<unsigned char>(a[na - 1]));
    const __m128i b_first = splat(static_cast<unsigned char>(b[0]));
    const __m128i b_final = splat(static_cast<unsigned char>(b[nb - 1]));
    for (; p <= last - 15; p += 16) {
        __m128i x = load16(buf + p);
        __m128i ea = _mm_and_si128(_mm_cmpeq_epi8(x, a_first),
                                   _mm_cmpeq_epi8(load16(buf + p + na - 1), a_final));
        __m128i eb = _mm_and_si128(_mm_cmpeq_epi8(x, b_first),
                                   _mm_cmpeq_epi8(load16(buf + p + nb - 1), b_final));
        for (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ea, eb))); m != 0;
             m &= m - 1) {
            int32_t c = p + __builtin_ctz(m);
            if (pattern_at(buf, c, a, na)) {
                *which = 0;
                return c;
            }
            if (pattern_at(buf, c, b, nb)) {
                *which = 1;
                return c;
            }
        }
    }
#endif
    for (; p <= last; p++) {
        if (pattern_at(buf, p, a, na)) {
            *which = 0;
            return p;
        }
        if (pattern_at(buf, p, b, nb)) {
            *which = 1;
            return p;
        }
    }
    return -1;
}

namespace {

bool in_set(unsigned char c, const byte_set &set)
{
    return c == set.b[0] || c == set.b[1] || c == set.b[2] || c == set.b[3] || c == set.b[4] ||
           c == set.b[5];
}

#ifdef ROREZIDE_WIDE_BYTES
// Bit i set when the byte at p + i belongs to the set.
inline unsigned set_bits(const unsigned char *p, const byte_set &set)
{
    __m128i x = load16(p);
    __m128i eq = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, splat(set.b[0])),
                                           _mm_cmpeq_epi8(x, splat(set.b[1]))),
                              _mm_or_si128(_mm_cmpeq_epi8(x, splat(set.b[2])),
                                           _mm_cmpeq_epi8(x, splat(set.b[3]))));
    eq = _mm_or_si128(eq, _mm_or_si128(_mm_cmpeq_epi8(x, splat(set.b[4])),
                                       _mm_cmpeq_epi8(x, splat(set.b[5]))));
    return static_cast<unsigned>(_mm_movemask_epi8(eq));
}
#endif

}  // namespace

int32_t bytes_find_set(const unsigned char *buf, int32_t from, int32_t limit, const byte_set &set)
{
    int32_t p = from;
#ifdef ROREZIDE_WIDE_BYTES
    for (; p <= limit - 16; p += 16) {
        unsigned m = set_bits(buf + p, set);
        if (m != 0)
            return p + __builtin_ctz(m);
    }
#endif
    for (; p < limit; p++)
        if (in_set(buf[p], set))
            return p;
    return limit;
}

int32_t bytes_find_set_back(const unsigned char *buf, int32_t low, int32_t end,
                            const byte_set &set)
{
    int32_t p = end;  // every position from p up to end holds no byte of the set
#ifdef ROREZIDE_WIDE_BYTES
    for (; p - 16 >= low; p -= 16) {
        unsigned m = set_bits(buf + p - 16, set);
        if (m != 0)
            return p - 16 + (31 - __builtin_clz(m));
    }
#endif
    for (; p > low; p--)
        if (in_set(buf[p - 1], set))
            return p - 1;
    return low - 1;
}
