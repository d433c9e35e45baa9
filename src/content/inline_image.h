// Internal to src/content/: inline images, and what the content reader
// and the inline-image reader both ask of a keyword.
#ifndef ROREZIDE_CONTENT_INLINE_IMAGE_H
#define ROREZIDE_CONTENT_INLINE_IMAGE_H

#include <cstdint>
#include <cstring>

#include "content/content.h"
#include "scan/scan.h"

// Whether the token is the keyword kw.
inline bool keyword_is(const unsigned char *data, const pdf_token &t, const char *kw)
{
    size_t n = std::strlen(kw);
    return t.kind == TOKEN_KEYWORD && static_cast<size_t>(t.end - t.start) == n &&
           std::memcmp(data + t.start, kw, n) == 0;
}

// Whether every byte of the token is printable ASCII ('!' to '~'). Keywords
// of real contents are; binary data read as content is not for long.
inline bool token_printable(const unsigned char *data, const pdf_token &t)
{
    for (int32_t i = t.start; i < t.end; i++)
        if (data[i] < '!' || data[i] > '~')
            return false;
    return true;
}

// true, false and null: keywords that are operands.
inline bool keyword_is_value(const unsigned char *data, const pdf_token &t)
{
    return keyword_is(data, t, "true") || keyword_is(data, t, "false") ||
           keyword_is(data, t, "null");
}

// What the searches for inline images' ends may still examine: bytes
// looked at after candidate ends, for all images of one content. A real
// content spends a few bytes per image; the allowance (twice the content,
// plus 64 KiB) stops contents made of false ends whose checks would
// overlap.
constexpr int64_t INLINE_CHECK_FACTOR = 2;
constexpr int64_t INLINE_CHECK_BASE = 0x10000;

// Steps over the inline image whose BI ends at pos in data[0, len): its
// dictionary, ID, its data and EI. Returns the position just after the EI,
// or -1 when the image is malformed or its end is uncertain, or the
// allowance is spent.
int32_t inline_image_skip(const unsigned char *data, int32_t len, int32_t pos,
                          int64_t *allowance);

#endif
