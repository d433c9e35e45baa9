/*
 * Tests the tokenizer from three sides: decoding a name into its bytes, the kind and extent of
 * each token that token_next reports, and integer conversion with token_int. The tokens helper
 * walks a whole input by restarting token_next at the end of each token until TOKEN_END, so these
 * tests depend on every token ending past the position it started from. The name helper turns a
 * failed decode into the text "<bad>", so good and bad results can be compared as strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/scan.h"

using namespace std::string_literals;

namespace {

// Views the string's own bytes as unsigned; the pointer is valid only while s lives.
const unsigned char *u(const std::string &s)
{
    return reinterpret_cast<const unsigned char *>(s.data());
}

int32_t len(const std::string &s)
{
    return static_cast<int32_t>(s.size());
}

// Every token of s, each as its kind and its text.
std::vector<std::pair<token_kind, std::string>> tokens(const std::string &s)
{
    std::vector<std::pair<token_kind, std::string>> out;
    for (int32_t pos = 0;;) {
        pdf_token t = token_next(u(s), pos, len(s));
        if (t.kind == TOKEN_END)
            return out;
        // The text is cut from the token's start rather than from pos, so the whitespace and
        // comments that token_next skipped are left out.
        out.push_back({t.kind, s.substr(t.start, t.end - t.start)});
        pos = t.end;
    }
}

// decode_name reports failure with a negative end, and then out and n are not read; on success n
// bytes of out hold the decoded name, and after gets the offset just past it.
std::string name(const std::string &s, int32_t *after = nullptr)
{
    unsigned char out[64];
    int32_t n = -1;
    int32_t end = decode_name(u(s), 0, len(s), out, sizeof out, &n);
    if (after)
        *after = end;
    return end < 0 ? "<bad>" : std::string(reinterpret_cast<char *>(out), n);
}

}  // namespace

TEST(DecodeName, EscapesAndDelimiters)
{
    int32_t after;
    EXPECT_EQ(name("/F1 12", &after), "F1");
    // The name stops at the space, which stays unread: "/F1" is three bytes.
    EXPECT_EQ(after, 3);
    // Each '#' takes exactly two hex digits, in either case, as the "#2f" and "#2F" pair below
    // shows.
    EXPECT_EQ(name("/F#201"), "F 1");
    EXPECT_EQ(name("/A#2f#2FB"), "A//B");
    EXPECT_EQ(name("/#46#31"), "F1");
    EXPECT_EQ(name("/F1+Ab.c-d_e*f'\"!"), "F1+Ab.c-d_e*f'\"!");  // regular bytes all
    EXPECT_EQ(name("/\xc3\xa9x"), "\xc3\xa9x");                      // bytes from 128 up too
    EXPECT_EQ(name("/F1/F2"), "F1");
    for (const char *end : {"(", ")", "<", ">", "[", "]", "{", "}", "%", "\t", "\f"})
        EXPECT_EQ(name(std::string("/Ab") + end + "c"), "Ab") << end;
    // The s suffix keeps the NUL inside the string, where it ends the name like a delimiter does.
    EXPECT_EQ(name("/Ab\0c"s), "Ab");
    EXPECT_EQ(name("/"), "");
    // A '#' without two hex digits: no certain bytes.
    for (const char *bad : {"/F#2", "/F#", "/F#G1", "/F#2 1", "/#"})
        EXPECT_EQ(name(bad), "<bad>") << bad;
}

TEST(TokenNext, KindsAndWhereEachEnds)
{
    using T = std::vector<std::pair<token_kind, std::string>>;
    EXPECT_EQ(tokens("/F1 12 Tf"),
              (T{{TOKEN_NAME, "/F1"}, {TOKEN_NUMBER, "12"}, {TOKEN_KEYWORD, "Tf"}}));
    // Strings and comments are whole tokens or nothing; delimiters split.
    EXPECT_EQ(tokens("(a Tf (b) \\) c)Tj% Tf (\n<41 42>[-1.5 .5 +3 4.]<</K/V>>"),
              (T{{TOKEN_STRING, "(a Tf (b) \\) c)"},
                 {TOKEN_KEYWORD, "Tj"},
                 {TOKEN_HEX_STRING, "<41 42>"},
                 {TOKEN_ARRAY_OPEN, "["},
                 {TOKEN_NUMBER, "-1.5"},
                 {TOKEN_NUMBER, ".5"},
                 {TOKEN_NUMBER, "+3"},
                 {TOKEN_NUMBER, "4."},
                 {TOKEN_ARRAY_CLOSE, "]"},
                 {TOKEN_DICT_OPEN, "<<"},
                 {TOKEN_NAME, "/K"},
                 {TOKEN_NAME, "/V"},
                 {TOKEN_DICT_CLOSE, ">>"}}));
    EXPECT_EQ(tokens("T* ' \" d0 true"),
              (T{{TOKEN_KEYWORD, "T*"}, {TOKEN_KEYWORD, "'"}, {TOKEN_KEYWORD, "\""},
                 {TOKEN_KEYWORD, "d0"}, {TOKEN_KEYWORD, "true"}}));
    // Whitespace and a comment that runs to the limit give no tokens at all.
    EXPECT_TRUE(tokens(" \r\n% only a comment").empty());

    // What readers split differently, or where nothing after is certain.
    for (const char *bad : {"12Tf", "1.2.3", "-", ".", "+-1", "1e5", "(open", "<4142", ">", ")",
                            "{", "}"}) {
        T t = tokens(bad);
        ASSERT_FALSE(t.empty()) << bad;
        // Only the first token of each input must be bad; the tokens after it are not checked.
        EXPECT_EQ(t[0].first, TOKEN_BAD) << bad;
    }
    EXPECT_EQ(tokens("(open").front().second, "(open");  // it runs to the limit
}

TEST(TokenInt, IntegersOnly)
{
    auto value = [](const std::string &s) {
        pdf_token t = token_next(u(s), 0, len(s));
        // v is preset to the same -99, so a value is only trusted when token_int returns true.
        int32_t v = -99;
        return token_int(u(s), t, &v) ? v : -99;
    };
    EXPECT_EQ(value("0"), 0);
    EXPECT_EQ(value("+42 "), 42);
    EXPECT_EQ(value("-7"), -7);
    // INT32_MAX is accepted; one more is refused, as are reals, names and strings.
    EXPECT_EQ(value("2147483647"), 2147483647);
    for (const char *no : {"2147483648", "4.", "1.5", "/5", "(5)", "x"})
        EXPECT_EQ(value(no), -99) << no;
}
