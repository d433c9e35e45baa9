#include <gtest/gtest.h>

#include <string>

#include "doc/text.h"

namespace {

// The text string's bytes decoded, as a std::string of UTF-8, with the
// room the header promises and not a byte more.
std::string utf8(const std::string &s)
{
    std::string out(s.size() * TEXT_UTF8_PER_BYTE, '\0');
    int32_t n = text_utf8(reinterpret_cast<const unsigned char *>(s.data()),
                          static_cast<int32_t>(s.size()),
                          reinterpret_cast<unsigned char *>(&out[0]));
    EXPECT_LE(n, static_cast<int32_t>(out.size())) << s;
    out.resize(static_cast<size_t>(n));
    return out;
}

const std::string FFFD = "\xEF\xBF\xBD";

// A literal's bytes, NULs included.
template <size_t N>
std::string bytes(const char (&s)[N])
{
    return std::string(s, N - 1);
}

}  // namespace

TEST(TextUtf8, PdfDocEncoding)
{
    EXPECT_EQ(utf8(bytes("Chapter 1")), "Chapter 1");
    EXPECT_EQ(utf8(bytes("")), "");
    // Latin-1 where the encodings agree.
    EXPECT_EQ(utf8(bytes("Caf\xE9 \xDF\xFF")), "Caf\u00e9 \u00df\u00ff");
    // The codes where they differ: accents, marks, ligatures, letters.
    EXPECT_EQ(utf8(bytes("\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F")),
              "\u02d8\u02c7\u02c6\u02d9\u02dd\u02db\u02da\u02dc");
    EXPECT_EQ(utf8(bytes("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F")),
              "\u2022\u2020\u2021\u2026\u2014\u2013\u0192\u2044"
              "\u2039\u203a\u2212\u2030\u201e\u201c\u201d\u2018");
    EXPECT_EQ(utf8(bytes("\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\xA0")),
              "\u2019\u201a\u2122\ufb01\ufb02\u0141\u0152\u0160"
              "\u0178\u017d\u0131\u0142\u0153\u0161\u017e\u20ac");
    // No character: U+FFFD. Control codes, tabs and line ends: spaces.
    EXPECT_EQ(utf8(bytes("a\x9F" "b\xAD" "c")), "a" + FFFD + "b" + FFFD + "c");
    EXPECT_EQ(utf8(bytes("a\tb\nc\rd\x01\x7F" "e\0f")), "a b c d  e f");
}

TEST(TextUtf8, Utf16WithItsMark)
{
    EXPECT_EQ(utf8(bytes("\xFE\xFF\x00W\x00" "e\x00" "b")), "Web");
    EXPECT_EQ(utf8(bytes("\xFE\xFF\x65\x87\x66\xF8")), "\u6587\u66f8");
    // A surrogate pair, big and little endian.
    EXPECT_EQ(utf8(bytes("\xFE\xFF\xD8\x3D\xDE\x00")), "\U0001F600");
    EXPECT_EQ(utf8(bytes("\xFF\xFE" "A\x00\x3D\xD8\x00\xDE")), "A\U0001F600");
    // A lone surrogate, a reversed pair and a stray last byte.
    EXPECT_EQ(utf8(bytes("\xFE\xFF\xD8\x3D\x00" "A")), FFFD + "A");
    EXPECT_EQ(utf8(bytes("\xFE\xFF\xDE\x00\xD8\x3D")), FFFD + FFFD);
    EXPECT_EQ(utf8(bytes("\xFE\xFF\x00" "A\x00")), "A" + FFFD);
    EXPECT_EQ(utf8(bytes("\xFE\xFF")), "");
    // Control characters, a C1 one too, become spaces.
    EXPECT_EQ(utf8(bytes("\xFE\xFF\x00\x09\x00\x0A\x00\x85\x20\x28")),
              "   \u2028");
}

TEST(TextUtf8, Utf8WithItsMark)
{
    EXPECT_EQ(utf8(bytes("\xEF\xBB\xBF" "Caf\xC3\xA9 \xE6\x96\x87 \xF0\x9F\x98\x80")),
              "Caf\u00e9 \u6587 \U0001F600");
    // Each invalid sequence is one U+FFFD as long as its valid start: a
    // lone continuation, a cut sequence, an overlong form, a surrogate, a
    // code point past U+10FFFF, a byte that leads nothing.
    EXPECT_EQ(utf8(bytes("\xEF\xBB\xBF" "a\x80" "b")), "a" + FFFD + "b");
    EXPECT_EQ(utf8(bytes("\xEF\xBB\xBF" "a\xE6\x96" "b")), "a" + FFFD + "b");
    EXPECT_EQ(utf8(bytes("\xEF\xBB\xBF\xC0\xAF")), FFFD + FFFD);
    EXPECT_EQ(utf8(bytes("\xEF\xBB\xBF\xED\xA0\x80")), FFFD + FFFD + FFFD);
    EXPECT_EQ(utf8(bytes("\xEF\xBB\xBF\xF4\x90\x80\x80")), FFFD + FFFD + FFFD + FFFD);
    EXPECT_EQ(utf8(bytes("\xEF\xBB\xBF\xFF" "a\xE6")), FFFD + "a" + FFFD);
    // Without its mark the same bytes are PDFDocEncoding.
    EXPECT_EQ(utf8(bytes("Caf\xC3\xA9")), "Caf\u00c3\u00a9");
}

TEST(TextUtf8, LanguageEscapesAreLeftOut)
{
    EXPECT_EQ(utf8(bytes("\xFE\xFF\x00\x1B" "\x00" "d\x00" "e\x00\x1B\x00" "A")), "A");
    EXPECT_EQ(utf8(bytes("\xFE\xFF\x00\x1B\x00" "e\x00" "n\x00" "U\x00" "S\x00\x1B\x00" "B")),
              "B");
    EXPECT_EQ(utf8(bytes("\xEF\xBB\xBF\x1B" "fr\x1B" "C")), "C");
    // An escape without its closing one nearby is a control character, and
    // in PDFDocEncoding 0x1B is an accent.
    EXPECT_EQ(utf8(bytes("\xEF\xBB\xBF\x1B" "longer text\x1B")), " longer text ");
    EXPECT_EQ(utf8(bytes("\x1B" "de\x1B")), "\u02d9de\u02d9");
}
