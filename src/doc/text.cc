// Text strings to UTF-8 (see text.h): the three encodings a PDF text string
// may use, each decoded to code points that one writer turns into UTF-8.
#include "doc/text.h"

namespace {

constexpr uint32_t REPLACEMENT = 0xFFFD;
constexpr uint32_t ESCAPE = 0x1B;

// A language escape holds a two-letter language code and an optional
// two-letter country code; an escape character without its closing one
// this close after it is a control character like any other.
constexpr int32_t LANG_ESCAPE_MAX = 4;

// PDFDocEncoding where it differs from Latin-1: codes 0x18 to 0x1F are
// spacing accents, 0x80 to 0xA0 typographic marks, ligatures and the
// letters Latin-1 lacks. 0 marks a code with no character (0x9F).
const uint16_t PDFDOC_ACCENTS[8] = {
    0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC,
};
const uint16_t PDFDOC_HIGH[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,  // 0x80
    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,  // 0x88
    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,  // 0x90
    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000,  // 0x98
    0x20AC,                                                          // 0xA0
};
constexpr unsigned char PDFDOC_SOFT_HYPHEN = 0xAD;  // no character in PDFDocEncoding

bool is_control(uint32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

// Appends cp as UTF-8, a control character as a space; returns the bytes
// written (at most four).
int32_t put_utf8(unsigned char *out, uint32_t cp)
{
    if (is_control(cp))
        cp = ' ';
    if (cp < 0x80) {
        out[0] = static_cast<unsigned char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 4;
}

// The character of a PDFDocEncoding byte. Codes 0x00 to 0x17 and 0x7F have
// none of their own; they are the control codes of ASCII, and are read as
// such (they become spaces).
uint32_t pdfdoc_char(unsigned char b)
{
    if (b >= 0x18 && b <= 0x1F)
        return PDFDOC_ACCENTS[b - 0x18];
    if (b >= 0x80 && b <= 0xA0)
        return PDFDOC_HIGH[b - 0x80] ? PDFDOC_HIGH[b - 0x80] : REPLACEMENT;
    if (b == PDFDOC_SOFT_HYPHEN)
        return REPLACEMENT;
    return b;
}

int32_t pdfdoc_utf8(const unsigned char *s, int32_t len, unsigned char *out)
{
    int32_t n = 0;
    for (int32_t i = 0; i < len; i++)
        n += put_utf8(out + n, pdfdoc_char(s[i]));
    return n;
}

// ---- UTF-16 ------------------------------------------------------------------

uint32_t utf16_unit(const unsigned char *s, int32_t i, bool little)
{
    return little ? s[i] | (s[i + 1] << 8) : (s[i] << 8) | s[i + 1];
}

// Where a UTF-16 language escape opening at i ends (past its closing
// escape character), or -1 when there is none.
int32_t utf16_escape_end(const unsigned char *s, int32_t i, int32_t len, bool little)
{
    for (int32_t k = 1; k <= LANG_ESCAPE_MAX + 1 && i + 2 * k + 1 < len; k++)
        if (utf16_unit(s, i + 2 * k, little) == ESCAPE)
            return i + 2 * k + 2;
    return -1;
}

// UTF-16 after its byte order mark. A surrogate without its partner, and a
// last byte without its pair, become U+FFFD.
int32_t utf16_utf8(const unsigned char *s, int32_t len, bool little, unsigned char *out)
{
    int32_t n = 0;
    int32_t i = 0;
    while (i < len) {
        if (i + 1 >= len) {
            n += put_utf8(out + n, REPLACEMENT);
            break;
        }
        uint32_t u = utf16_unit(s, i, little);
        i += 2;
        if (u == ESCAPE) {
            int32_t end = utf16_escape_end(s, i - 2, len, little);
            if (end > 0) {
                i = end;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < len) {
            uint32_t low = utf16_unit(s, i, little);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                n += put_utf8(out + n, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        n += put_utf8(out + n, u >= 0xD800 && u <= 0xDFFF ? REPLACEMENT : u);
    }
    return n;
}

// ---- UTF-8 ---------------------------------------------------------------------

// The range the second byte of a sequence led by b must lie in, which rules
// out overlong forms, surrogates and code points past U+10FFFF; the length
// of the sequence, or 0 for a byte that leads none.
int32_t utf8_lead(unsigned char b, unsigned char *lo, unsigned char *hi)
{
    *lo = 0x80;
    *hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF) {
        *lo = b == 0xE0 ? 0xA0 : 0x80;
        *hi = b == 0xED ? 0x9F : 0xBF;
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        *lo = b == 0xF0 ? 0x90 : 0x80;
        *hi = b == 0xF4 ? 0x8F : 0xBF;
        return 4;
    }
    return 0;
}

// Reads the code point at s[i]: its value in *cp and its length. An
// invalid sequence is read as U+FFFD, as long as its longest valid start
// (at least one byte).
int32_t utf8_next(const unsigned char *s, int32_t i, int32_t len, uint32_t *cp)
{
    unsigned char b = s[i];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    unsigned char lo;
    unsigned char hi;
    int32_t need = utf8_lead(b, &lo, &hi);
    *cp = REPLACEMENT;
    if (need == 0)
        return 1;
    uint32_t value = b & (0x7F >> need);
    for (int32_t k = 1; k < need; k++) {
        if (i + k >= len || s[i + k] < lo || s[i + k] > hi)
            return k;
        value = (value << 6) | (s[i + k] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    *cp = value;
    return need;
}

int32_t utf8_escape_end(const unsigned char *s, int32_t i, int32_t len)
{
    for (int32_t k = 1; k <= LANG_ESCAPE_MAX + 1 && i + k < len; k++)
        if (s[i + k] == ESCAPE)
            return i + k + 1;
    return -1;
}

int32_t utf8_utf8(const unsigned char *s, int32_t len, unsigned char *out)
{
    int32_t n = 0;
    int32_t i = 0;
    while (i < len) {
        if (s[i] == ESCAPE) {
            int32_t end = utf8_escape_end(s, i, len);
            if (end > 0) {
                i = end;
                continue;
            }
        }
        uint32_t cp;
        i += utf8_next(s, i, len, &cp);
        n += put_utf8(out + n, cp);
    }
    return n;
}

}  // namespace

int32_t text_utf8(const unsigned char *s, int32_t len, unsigned char *out)
{
    if (len >= 2 && s[0] == 0xFE && s[1] == 0xFF)
        return utf16_utf8(s + 2, len - 2, false, out);
    // Little-endian UTF-16 is not PDF's, but producers write it with its
    // mark, and the mark's bytes as PDFDocEncoding ("\xFF\xFE", a y with
    // diaeresis and a thorn) open no real title.
    if (len >= 2 && s[0] == 0xFF && s[1] == 0xFE)
        return utf16_utf8(s + 2, len - 2, true, out);
    if (len >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        return utf8_utf8(s + 3, len - 3, out);
    return pdfdoc_utf8(s, len, out);
}
