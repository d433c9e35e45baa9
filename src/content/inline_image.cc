// Inline images: BI, a dictionary of key and value pairs, ID, one
// white-space byte, the image's data, EI. The data is binary and may hold
// anything, "EI" included, so where it ends is the whole question.
#include <cstring>

#include "content/inline_image.h"

namespace {

// How far a candidate end's continuation is read: at most this many bytes,
// and no further than this many operators, which settle the question.
constexpr int32_t INLINE_END_WINDOW = 1024;
constexpr int INLINE_END_OPERATORS = 3;

// Every operator of page contents, but ID and EI, which only an inline
// image holds.
const char *const CONTENT_OPERATORS[] = {
    "w",  "J",  "j",   "M",   "d",  "ri", "i",  "gs", "q",  "Q",   "cm", "m",  "l",
    "c",  "v",  "y",   "h",   "re", "S",  "s",  "f",  "F",  "f*",  "B",  "B*", "b",
    "b*", "n",  "W",   "W*",  "BT", "ET", "Tc", "Tw", "Tz", "TL",  "Tf", "Tr", "Ts",
    "Td", "TD", "Tm",  "T*",  "Tj", "TJ", "'",  "\"", "d0", "d1",  "CS", "cs", "SC",
    "SCN", "sc", "scn", "G",  "g",  "RG", "rg", "K",  "k",  "sh",  "BI", "Do", "MP",
    "DP", "BMC", "BDC", "EMC", "BX", "EX",
};

bool is_content_operator(const unsigned char *data, const pdf_token &t)
{
    for (const char *op : CONTENT_OPERATORS)
        if (keyword_is(data, t, op))
            return true;
    return false;
}

// Steps over one value of the image dictionary at pos, nested arrays and
// dictionaries included: the position after it, or -1. *first receives
// the value's first token.
int32_t skip_value(const unsigned char *data, int32_t len, int32_t pos, pdf_token *first)
{
    int depth = 0;
    do {
        pdf_token t = token_next(data, pos, len);
        if (depth == 0)
            *first = t;
        switch (t.kind) {
        case TOKEN_END:
        case TOKEN_BAD:
            return -1;
        case TOKEN_ARRAY_OPEN:
        case TOKEN_DICT_OPEN:
            if (++depth > CONTENT_MAX_NESTING)
                return -1;
            break;
        case TOKEN_ARRAY_CLOSE:
        case TOKEN_DICT_CLOSE:
            if (--depth < 0)
                return -1;
            break;
        case TOKEN_KEYWORD:
            if (!keyword_is_value(data, t))
                return -1;
            break;
        default:
            break;
        }
        pos = t.end;
    } while (depth > 0);
    return pos;
}

// Whether the key token is /L or /Length (# escapes decoded): 1 or 0, -1
// for a name with a bad escape.
int is_length_key(const unsigned char *data, const pdf_token &key)
{
    unsigned char name[8];
    int32_t n = 0;
    if (decode_name(data, key.start, key.end, name, sizeof name, &n) < 0)
        return -1;
    return (n == 1 && name[0] == 'L') || (n == 6 && std::memcmp(name, "Length", 6) == 0);
}

// Reads the image dictionary from pos up to and including ID: the position
// just after ID, or -1. *length receives /L or /Length, or -1 without one.
int32_t image_dict(const unsigned char *data, int32_t len, int32_t pos, int32_t *length)
{
    *length = -1;
    for (;;) {
        pdf_token key = token_next(data, pos, len);
        if (keyword_is(data, key, "ID"))
            return key.end;
        if (key.kind != TOKEN_NAME)
            return -1;
        int is_length = is_length_key(data, key);
        pdf_token value;
        pos = skip_value(data, len, key.end, &value);
        if (is_length < 0 || pos < 0)
            return -1;
        if (is_length) {
            int32_t v;
            // Given twice, or not as a count of bytes: no length to trust.
            if (*length >= 0 || pos != value.end || !token_int(data, value, &v) || v < 0)
                return -1;
            *length = v;
        }
    }
}

// Whether the content after a candidate end at from reads as content: 1
// when, within INLINE_END_WINDOW bytes, its tokens reach the end of the
// content, INLINE_END_OPERATORS operators of the table or BI (an image
// right after an image), or the window's end after one operator at least;
// 0 when a token is malformed, a keyword
// is no such operator, a name has bytes outside printable ASCII, or the
// window ends before any operator; -1 when the allowance is spent.
// Strings are not examined: text in them is binary in many fonts.
int continuation_reads(const unsigned char *data, int32_t len, int32_t from, int64_t *allowance)
{
    int32_t window = len - from > INLINE_END_WINDOW ? from + INLINE_END_WINDOW : len;
    int operators = 0;
    for (int32_t pos = from;;) {
        pdf_token t = token_next(data, pos, window);
        *allowance -= t.end - pos;
        if (*allowance < 0)
            return -1;
        if (t.kind == TOKEN_END)
            return window == len || operators > 0;
        if (t.end == window && window < len)
            return operators > 0;  // a token the window cuts: judged by what came before
        if (t.kind == TOKEN_BAD)
            return 0;
        if (t.kind == TOKEN_NAME && !token_printable(data, t))
            return 0;
        if (t.kind == TOKEN_KEYWORD && !keyword_is_value(data, t)) {
            if (!is_content_operator(data, t))
                return 0;
            // The next image: its dictionary and data are not content.
            if (keyword_is(data, t, "BI"))
                return 1;
            if (++operators == INLINE_END_OPERATORS)
                return 1;
        }
        pos = t.end;
    }
}

// Whether "EI" at q is a candidate end: white space before it (the byte
// after ID counts) and white space or the end of the content after it.
bool ei_candidate(const unsigned char *data, int32_t len, int32_t q)
{
    return data[q] == 'E' && q + 1 < len && data[q + 1] == 'I' && is_pdf_space(data[q - 1]) &&
           (q + 2 == len || is_pdf_space(data[q + 2]));
}

// The end of data starting at start without a length: the position after
// the first candidate EI whose continuation reads as content, or -1.
int32_t search_end(const unsigned char *data, int32_t len, int32_t start, int64_t *allowance)
{
    for (int32_t q = start; q < len - 1; q++) {
        const void *e = std::memchr(data + q, 'E', static_cast<size_t>(len - 1 - q));
        if (!e)
            return -1;
        q = static_cast<int32_t>(static_cast<const unsigned char *>(e) - data);
        if (!ei_candidate(data, len, q))
            continue;
        int reads = continuation_reads(data, len, q + 2, allowance);
        if (reads < 0)
            return -1;
        if (reads)
            return q + 2;
    }
    return -1;
}

}  // namespace

// The data's end, when the dictionary gives no length, is found by
// searching, as every reader finds it: the data may hold "EI" between
// white space by chance, so a candidate counts only when the content after
// it reads as content again, with operators of the table, printable
// names and well-formed tokens. Binary data fails that test within a few
// bytes; a real end passes it at once. The readers of page contents that
// decode the image to find its end and the ones that search may still
// disagree on data made to fool both; the content reader's own checks
// (ID or EI outside an image, keywords with binary bytes) fail the
// reading when an end taken here proves false later.
int32_t inline_image_skip(const unsigned char *data, int32_t len, int32_t pos,
                          int64_t *allowance)
{
    int32_t length;
    pos = image_dict(data, len, pos, &length);
    // ID must be followed by one white-space byte, the last before the data.
    if (pos < 0 || pos >= len || !is_pdf_space(data[pos]))
        return -1;
    int32_t start = pos + 1;
    if (length < 0)
        return search_end(data, len, start, allowance);
    // With a length, EI must follow the data after white space.
    if (length > len - start)
        return -1;
    int32_t at = skip_pdf_space(data, start + length, len);
    pdf_token t = token_next(data, at, len);
    return t.start == at && keyword_is(data, t, "EI") ? t.end : -1;
}
