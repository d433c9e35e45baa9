// What an output's new catalog carries over from the input's catalog. The
// new catalog names only the new pages node, but some entries of the old
// one change how the chosen pages are shown or read: the optional-content
// settings (/OCProperties), without which content the author hid in a
// layer shows; the document's language (/Lang), which screen readers speak
// the text in; how a viewer lays out and opens the pages (/PageLayout,
// /PageMode, /ViewerPreferences); and the document's XMP metadata
// (/Metadata). Their values are copied byte for byte (but for the strings
// of an encrypted document, which are encrypted again for the new
// catalog), and what they reference is written with the pages.
#include <cstring>

#include "doc/doc.h"
#include "scan/scan.h"
#include "write/extract.h"

const char *const CARRY_KEYS[CARRY_COUNT] = {"/OCProperties", "/Lang",
                                             "/PageLayout",   "/PageMode",
                                             "/ViewerPreferences", "/Metadata"};

namespace {

// The kinds of value each key is carried with, as bits of value_kind; a
// reference is one only where the reference scan takes it for one too, so
// that what it names is written.
constexpr unsigned bit(value_kind k)
{
    return 1u << k;
}

const unsigned CARRY_KINDS[CARRY_COUNT] = {
    bit(VALUE_REF) | bit(VALUE_DICT) | bit(VALUE_ARRAY),         // /OCProperties
    bit(VALUE_REF) | bit(VALUE_STRING) | bit(VALUE_HEX_STRING),  // /Lang
    bit(VALUE_NAME),                                             // /PageLayout
    bit(VALUE_NAME),                                             // /PageMode
    bit(VALUE_REF) | bit(VALUE_DICT),                            // /ViewerPreferences
    bit(VALUE_REF),                                              // /Metadata
};

// Where the value at pos ends when it is one the catalog carries under key
// k, else -1.
int32_t carried_value_end(int k, const unsigned char *buf, int32_t pos, int32_t end)
{
    value_kind kind = value_kind_at(buf, pos, end, VALUE_IN_DICT);
    if (!(CARRY_KINDS[k] & bit(kind)))
        return -1;
    if (kind == VALUE_REF) {
        ref_parts parts;
        return ref_at(buf, pos, end, REF_SCANNED, &parts);
    }
    return value_end(buf, pos, end, VALUE_IN_DICT);
}

}  // namespace

void catalog_carry_find(const pdf_doc *doc, catalog_carry *carry)
{
    *carry = catalog_carry{};
    if (doc->catalog_idx < 0 || doc->catalog_idx >= doc->objs.count)
        return;
    const obj_entry &e = doc->objs.items[doc->catalog_idx];
    // A catalog without a dictionary of its own has no such entries.
    if (!e.compressed && e.dict_off < 0)
        return;
    text_range r = obj_text_range(doc->data, doc->size, e);
    for (int k = 0; k < CARRY_COUNT; k++) {
        const char *name = CARRY_KEYS[k] + 1;
        int32_t key = find_key_own(r.buf, r.end, r.start, r.end, name);
        if (key < 0)
            continue;
        int32_t value = skip_space_comments(
            r.buf, key + 1 + static_cast<int32_t>(std::strlen(name)), r.end);
        int32_t value_end = carried_value_end(k, r.buf, value, r.end);
        if (value_end > value) {
            carry->value[k] = r.buf + value;
            carry->len[k] = value_end - value;
        }
    }
}
