// Text strings as people read them: the bytes of a PDF text string (an
// outline item's /Title, and any string the document means as text)
// decoded to UTF-8. A text string is UTF-16 when it starts with a byte
// order mark, UTF-8 when it starts with UTF-8's (PDF 2.0), and
// PDFDocEncoding otherwise.
//
// Decoding never fails: control characters (tabs and line ends included)
// become spaces, so that a title stays on one line of a listing, and bytes
// that stand for no character become U+FFFD. In UTF-16 and UTF-8 text, a
// language escape (U+001B, a language code, U+001B) is left out.
#ifndef ROREZIDE_DOC_TEXT_H
#define ROREZIDE_DOC_TEXT_H

#include <cstdint>

// Bytes of UTF-8 that text_utf8 writes at most for each byte of input: a
// PDFDocEncoding byte, an invalid UTF-8 byte or a stray last byte of UTF-16
// may each become U+FFFD, three bytes.
constexpr int32_t TEXT_UTF8_PER_BYTE = 3;

// Decodes the text string s[0, len) into out, which has room for
// TEXT_UTF8_PER_BYTE * len bytes. Returns the bytes written; the result is
// valid UTF-8 and holds no control character.
int32_t text_utf8(const unsigned char *s, int32_t len, unsigned char *out);

#endif
