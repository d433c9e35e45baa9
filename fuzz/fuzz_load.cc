// The loader on arbitrary file contents through the page count: every input
// gives a count with an empty message or -1 with a message. A document that
// loads has its outline read as the command lists it: every title decodes
// to valid UTF-8 without control characters, within the room promised.
#include <string>

#include "doc/doc.h"
#include "doc/nav.h"
#include "doc/text.h"
#include "doc/value.h"
#include "fuzz_util.h"

namespace {

// Valid UTF-8 (no overlong form, surrogate or code point past U+10FFFF)
// holding no C0 or C1 control character, no DEL.
bool clean_utf8(const unsigned char *s, int32_t n)
{
    for (int32_t i = 0; i < n;) {
        uint32_t c = s[i];
        int len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                             : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (len == 0 || i + len > n)
            return false;
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int k = 1; k < len; k++) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp < 0x20 ||
            (cp >= 0x7F && cp < 0xA0))
            return false;
        i += len;
    }
    return true;
}

void check_titles(const char *path)
{
    pdf_doc doc{};
    if (doc_load(path, &doc) == 0) {
        doc_nav nav;
        nav_read(&doc, &nav);
        byte_pool pool{};
        std::string out;
        for (int32_t i = 0; i < nav.item_count; i++) {
            pool.len = 0;
            int32_t len = 0;
            int32_t off = val_text(&doc, nav.items[i].title, &pool, &len);
            if (off < 0)
                continue;
            out.assign(static_cast<size_t>(len) * TEXT_UTF8_PER_BYTE + 4, '\0');
            auto *dst = reinterpret_cast<unsigned char *>(&out[0]);
            dst[static_cast<size_t>(len) * TEXT_UTF8_PER_BYTE] = 0xA5;
            int32_t n = text_utf8(pool.data + off, len, dst);
            fuzz_check(n >= 0 && n <= len * TEXT_UTF8_PER_BYTE, "title longer than its room");
            fuzz_check(dst[static_cast<size_t>(len) * TEXT_UTF8_PER_BYTE] == 0xA5,
                       "title written past its room");
            fuzz_check(clean_utf8(dst, n), "title is not clean UTF-8");
        }
        byte_pool_free(&pool);
        nav_free(&nav);
    }
    doc_free(&doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string path = fuzz_write_input("in.pdf", data, size);
    if (fuzz_checked_count(path.c_str()) >= 0)
        check_titles(path.c_str());
    return 0;
}
