/*
 * Turns the outline items read by the navigation reader into rows of level, 1-based page, parent
 * and UTF-8 title, then renders rows as tab-separated text or a JSON array. outline_rows decodes
 * every title through one byte pool, which is reset for each title and freed, with the navigation
 * data, after the loop.
 */
#include "outline.h"

#include <cstdio>
#include <unordered_map>

#include "doc/doc.h"
#include "doc/nav.h"
#include "doc/text.h"
#include "doc/value.h"

namespace {

// The title of an item in UTF-8: the bytes of its string (decrypted in an
// encrypted document) decoded as a text string; "" when it has none or it
// is no string.
std::string title_utf8(const pdf_doc &doc, const pdf_val &title, byte_pool *pool)
{
    // Resetting the shared pool keeps each title's bytes from piling up behind the previous ones.
    pool->len = 0;
    int32_t len = 0;
    int32_t off = title.kind == VALUE_NONE ? -1 : val_text(&doc, title, pool, &len);
    if (off < 0 || len == 0)
        return "";
    // The room is len times the per-byte maximum; text_utf8 returns the bytes it wrote, and the
    // string is then shrunk to that count.
    std::string out(static_cast<size_t>(len) * TEXT_UTF8_PER_BYTE, '\0');
    int32_t n = text_utf8(pool->data + off, len, reinterpret_cast<unsigned char *>(&out[0]));
    out.resize(static_cast<size_t>(n));
    return out;
}

void json_string(std::string *out, const std::string &s)
{
    *out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            *out += '\\';
            *out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            *out += esc;
        } else {
            *out += static_cast<char>(c);
        }
    }
    *out += '"';
}

}  // namespace

std::vector<outline_row> outline_rows(const pdf_doc &doc)
{
    // A page listed twice in the page tree is reached through its first
    // occurrence, as the writer reaches it.
    std::unordered_map<int32_t, int> first_page;
    // Walking backwards lets the earliest index win: an object at indices 2 and 5 ends mapped to
    // page 3.
    for (int32_t i = doc.pages.count - 1; i >= 0; i--)
        first_page[doc.pages.items[i].num] = i + 1;
    doc_nav nav;
    nav_read(&doc, &nav);
    byte_pool pool{};
    std::vector<outline_row> rows;
    rows.reserve(static_cast<size_t>(nav.item_count));
    for (int32_t i = 0; i < nav.item_count; i++) {
        const outline_item &it = nav.items[i];
        // A destination naming no listed page object gives page 0.
        auto page = first_page.find(it.dest.page);
        rows.push_back(outline_row{it.level, page == first_page.end() ? 0 : page->second,
                                   it.parent, title_utf8(doc, it.title, &pool)});
    }
    byte_pool_free(&pool);
    nav_free(&nav);
    return rows;
}

std::string outline_text(const std::vector<outline_row> &rows)
{
    std::string out;
    for (const outline_row &r : rows)
        out += std::to_string(r.level) + "\t" + (r.page > 0 ? std::to_string(r.page) : "-") +
               "\t" + r.title + "\n";
    return out;
}

std::string outline_json(const std::vector<outline_row> &rows)
{
    if (rows.empty())
        return "[]\n";
    std::string out = "[\n";
    for (size_t k = 0; k < rows.size(); k++) {
        const outline_row &r = rows[k];
        out += "  {\"level\": " + std::to_string(r.level) + ", \"page\": " +
               (r.page > 0 ? std::to_string(r.page) : "null") + ", \"title\": ";
        json_string(&out, r.title);
        // Only the last object is left without a trailing comma.
        out += k + 1 < rows.size() ? "},\n" : "}\n";
    }
    return out + "]\n";
}
