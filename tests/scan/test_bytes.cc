#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "scan/bytes.h"

namespace {

// The bytes in a heap block of exactly their size, so that a search reading
// one byte past its bounds trips the sanitizer build.
struct exact_buffer {
    unsigned char *data;
    int32_t size;
    explicit exact_buffer(const std::string &s)
        : data(static_cast<unsigned char *>(std::malloc(s.size() ? s.size() : 1))),
          size(static_cast<int32_t>(s.size()))
    {
        std::memcpy(data, s.data(), s.size());
    }
    ~exact_buffer() { std::free(data); }
    exact_buffer(const exact_buffer &) = delete;
    exact_buffer &operator=(const exact_buffer &) = delete;
};

int32_t naive_find(const unsigned char *b, int32_t from, int32_t last, const char *pat, int32_t n)
{
    for (int32_t p = from; p <= last; p++)
        if (std::memcmp(b + p, pat, static_cast<size_t>(n)) == 0)
            return p;
    return -1;
}

bool in(unsigned char c, const char *set)
{
    return std::strchr(set, c) != nullptr && c != 0;
}

// Text of a few letters, so that patterns and their near misses (first and
// last byte right, middle wrong) turn up often, at every offset of a
// sixteen- and thirty-two-byte block.
std::string sample_text(uint32_t seed, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        s += "objtraile \n/%<>("[(seed >> 24) % 16];
    }
    return s;
}

}  // namespace

// Every answer is the naive search's, for every start and last position of
// texts of every length up to a few blocks, and no search reads past the
// pattern's reach from its last position.
TEST(ByteSearch, FindsWhatTheNaiveSearchFinds)
{
    const char *patterns[] = {"o", "ob", "obj", "trailer", "endobj", "/ob", "jj"};
    for (uint32_t seed = 1; seed <= 6; seed++) {
        for (size_t n = 0; n <= 70; n += 7) {
            exact_buffer b(sample_text(seed, n));
            for (const char *pat : patterns) {
                int32_t k = static_cast<int32_t>(std::strlen(pat));
                for (int32_t from = 0; from <= b.size; from++) {
                    for (int32_t last = from - 1; last + k <= b.size; last++) {
                        ASSERT_EQ(bytes_find(b.data, from, last, pat, k),
                                  naive_find(b.data, from, last, pat, k))
                            << pat << " " << from << ".." << last << " of " << b.size;
                    }
                }
            }
        }
    }
    exact_buffer tail(std::string(100, 'x') + "obj");
    EXPECT_EQ(bytes_find(tail.data, 0, tail.size - 3, "obj", 3), 100);
    EXPECT_EQ(bytes_find(tail.data, 0, tail.size - 4, "obj", 3), -1);
}

TEST(ByteSearch, EitherOfTwoPatterns)
{
    for (uint32_t seed = 1; seed <= 6; seed++) {
        for (size_t n = 7; n <= 120; n += 9) {
            exact_buffer b(sample_text(seed, n));
            for (int32_t from = 0; from + 7 <= b.size; from++) {
                for (int32_t last = from - 1; last + 7 <= b.size; last++) {
                    int which = -1;
                    int32_t got = bytes_find_either(b.data, from, last, "obj", 3, "trailer", 7,
                                                    &which);
                    int32_t a = naive_find(b.data, from, last, "obj", 3);
                    int32_t t = naive_find(b.data, from, last, "trailer", 7);
                    int32_t want = a < 0 ? t : t < 0 ? a : a < t ? a : t;
                    ASSERT_EQ(got, want) << from << ".." << last << " of " << b.size;
                    if (got >= 0) {
                        EXPECT_EQ(which, got == a ? 0 : 1);
                    }
                }
            }
        }
    }
}

TEST(ByteSearch, SetsForwardAndBack)
{
    const char *set_chars = "%(<>/";
    byte_set set = {{'%', '(', '<', '>', '/', '/'}};
    for (uint32_t seed = 1; seed <= 6; seed++) {
        for (size_t n = 0; n <= 70; n += 5) {
            exact_buffer b(sample_text(seed * 7, n));
            for (int32_t from = 0; from <= b.size; from++) {
                for (int32_t limit = from; limit <= b.size; limit++) {
                    int32_t fwd = from;
                    while (fwd < limit && !in(b.data[fwd], set_chars))
                        fwd++;
                    ASSERT_EQ(bytes_find_set(b.data, from, limit, set), fwd);
                    int32_t back = limit - 1;
                    while (back >= from && !in(b.data[back], set_chars))
                        back--;
                    ASSERT_EQ(bytes_find_set_back(b.data, from, limit, set), back);
                }
            }
        }
    }
}
