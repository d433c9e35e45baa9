// Names and tokens as page contents hold them.
#include "scan/scan.h"

int32_t skip_regular(const unsigned char *buf, int32_t pos, int32_t limit)
{
    while (pos < limit && is_pdf_regular(buf[pos]))
        pos++;
    return pos;
}

int32_t decode_name(const unsigned char *buf, int32_t open, int32_t limit, unsigned char *out,
                    int32_t out_cap, int32_t *out_len)
{
    *out_len = 0;
    // The name's text ends at the first byte that is not regular, found before any '#' is decoded,
    // so an escaped delimiter such as "#2F" stays inside the name and is not taken as its end.
    int32_t end = skip_regular(buf, open + 1, limit);
    int32_t n = 0;
    // n counts the bytes the name stands for, one per pass; i moves one byte, or three for "#xx".
    // Example: "/A#20B" gives 'A', 0x20, 'B', so n is 3.
    for (int32_t i = open + 1; i < end; n++) {
        unsigned char c = buf[i++];
        if (c == '#') {
            // Both hex digits must lie before end. With "/A#2" the low digit is missing, so -1 is
            // returned and *out_len stays 0.
            int high = i < end ? hex_value(buf[i]) : -1;
            int low = i + 1 < end ? hex_value(buf[i + 1]) : -1;
            if (high < 0 || low < 0)
                return -1;
            c = static_cast<unsigned char>(high << 4 | low);
            i += 2;
        }
        // Bytes past out_cap are counted but not written, so *out_len can exceed out_cap.
        if (n < out_cap)
            out[n] = c;
    }
    *out_len = n;
    return end;
}

namespace {

pdf_token token(token_kind kind, int32_t start, int32_t end)
{
    return pdf_token{kind, start, end};
}

// A regular run [pos, end) that starts as a number: TOKEN_NUMBER when the
// whole run is one (an optional sign, then digits with at most one point
// among or around them, at least one digit), else TOKEN_BAD.
pdf_token number_token(const unsigned char *buf, int32_t pos, int32_t end)
{
    // Examples: "12Tf" stops at 'T' before end and "1.2.3" stops at the second point, so both are
    // TOKEN_BAD; "-" has no digit and is TOKEN_BAD too; ".5" is TOKEN_NUMBER.
    int32_t i = pos;
    if (buf[i] == '+' || buf[i] == '-')
        i++;
    int digits = 0;
    while (i < end && is_digit(buf[i])) {
        i++;
        digits++;
    }
    if (i < end && buf[i] == '.') {
        i++;
        while (i < end && is_digit(buf[i])) {
            i++;
            digits++;
        }
    }
    return token(digits > 0 && i == end ? TOKEN_NUMBER : TOKEN_BAD, pos, end);
}

// A string read by skip (-1: it runs to the limit).
pdf_token string_token(token_kind kind, int32_t pos, int32_t after, int32_t limit)
{
    return after < 0 ? token(TOKEN_BAD, pos, limit) : token(kind, pos, after);
}

}  // namespace

pdf_token token_next(const unsigned char *buf, int32_t pos, int32_t limit)
{
    // A comment that runs to the limit leaves pos at the limit, so TOKEN_END is returned.
    pos = skip_space_comments(buf, pos, limit);
    if (pos >= limit)
        return token(TOKEN_END, limit, limit);
    unsigned char c = buf[pos];
    switch (c) {
    case '/':
        return token(TOKEN_NAME, pos, skip_regular(buf, pos + 1, limit));
    case '(':
        return string_token(TOKEN_STRING, pos, skip_literal_string(buf, pos, limit), limit);
    case '<':
        // "<<" is tested before the hex string. A lone '<' as the last byte makes skip_hex_string
        // return -1, which gives TOKEN_BAD.
        if (dict_opens_at(buf, pos, limit))
            return token(TOKEN_DICT_OPEN, pos, pos + 2);
        return string_token(TOKEN_HEX_STRING, pos, skip_hex_string(buf, pos, limit), limit);
    case '>':
        if (pos + 1 < limit && buf[pos + 1] == '>')
            return token(TOKEN_DICT_CLOSE, pos, pos + 2);
        return token(TOKEN_BAD, pos, pos + 1);
    case '[':
        return token(TOKEN_ARRAY_OPEN, pos, pos + 1);
    case ']':
        return token(TOKEN_ARRAY_CLOSE, pos, pos + 1);
    case ')':
    case '{':
    case '}':
        return token(TOKEN_BAD, pos, pos + 1);
    default:
        break;
    }
    // Every byte that is not regular was handled above, so this run holds at least c.
    int32_t end = skip_regular(buf, pos, limit);
    if (is_digit(c) || c == '+' || c == '-' || c == '.')
        return number_token(buf, pos, end);
    return token(TOKEN_KEYWORD, pos, end);
}

bool token_int(const unsigned char *buf, const pdf_token &t, int32_t *value)
{
    if (t.kind != TOKEN_NUMBER)
        return false;
    int32_t i = t.start;
    bool negative = buf[i] == '-';
    if (buf[i] == '+' || buf[i] == '-')
        i++;
    int64_t v = 0;
    for (; i < t.end; i++) {
        if (!is_digit(buf[i]))
            return false;  // a point
        v = v * 10 + (buf[i] - '0');
        // The test after each digit keeps the 64-bit value from overflowing. A magnitude above
        // INT32_MAX is rejected, so "-2147483648" is rejected too.
        if (v > INT32_MAX)
            return false;
    }
    *value = static_cast<int32_t>(negative ? -v : v);
    return true;
}
