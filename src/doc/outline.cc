// The outline (bookmarks): the items under the catalog's /Outlines, read in
// document order, each with where it leads. Items are linked by /First,
// /Next and /Parent; the walk follows /First and /Next only, with a stack
// of the siblings still to read instead of recursion, visits each item
// object once (an item whose /Next or /First leads back ends that chain)
// and reads nothing below NAV_DEPTH_LIMIT levels.
#include <cstdlib>

#include "base/grow.h"
#include "doc/nav.h"

namespace {

// Where the walk goes on once an item's descendants are read: its next
// sibling, under the same parent.
struct outline_resume {
    pdf_val next;
    int32_t parent;
    int32_t level;
};

// Reads the item v leads to, when it is an item object not read before:
// its entries in one pass over its dictionary. Returns its index, or -1.
int32_t read_item(val_reader *rd, doc_nav *nav, const pdf_val &v, int32_t parent, int32_t level,
                  unsigned char *seen, unsigned char seen_bit, pdf_val *first, pdf_val *next)
{
    const pdf_doc *doc = rd->doc;
    if (v.kind != VALUE_REF || v.ref_num < 1 || v.ref_num > doc->max_num ||
        (seen[v.ref_num] & seen_bit))
        return -1;
    seen[v.ref_num] |= seen_bit;
    pdf_val item;
    if (!val_object(rd, v.ref_num, &item) || item.kind != VALUE_DICT)
        return -1;
    if (!array_grow(&nav->items, nav->item_count, &nav->item_cap, 64))
        return -1;
    outline_item it{};
    it.num = v.ref_num;
    it.parent = parent;
    it.level = level;
    pdf_val dest{};
    pdf_val action{};
    int32_t cursor = 0;
    pdf_val key;
    pdf_val value;
    while (val_dict_next(rd, item, &cursor, &key, &value)) {
        int32_t count = 0;
        pdf_val c;
        if (val_is_name(key, "Count"))
            it.open = val_resolve(rd, value, &c) && val_int(c, &count) && count > 0;
        else if (val_is_name(key, "Title"))
            val_resolve(rd, value, &it.title);
        else if (val_is_name(key, "C"))
            val_resolve(rd, value, &it.color);
        else if (val_is_name(key, "F"))
            val_resolve(rd, value, &it.flags);
        else if (val_is_name(key, "Dest"))
            dest = value;
        else if (val_is_name(key, "A"))
            action = value;
        else if (val_is_name(key, "First"))
            *first = value;
        else if (val_is_name(key, "Next"))
            *next = value;
    }
    // /Dest, else the GoTo action of /A.
    it.dest.page = -1;
    if (dest.kind != VALUE_NONE)
        nav_read_dest(rd, nav, dest, &it.dest);
    else if (action.kind != VALUE_NONE)
        nav_read_action(rd, nav, action, &it.dest);
    nav->items[nav->item_count] = it;
    return nav->item_count++;
}

}  // namespace

void nav_read_outline(val_reader *rd, doc_nav *nav, const pdf_val &value, unsigned char *seen,
                      unsigned char seen_bit)
{
    pdf_val outlines;
    pdf_val cur;
    if (!val_resolve(rd, value, &outlines) || outlines.kind != VALUE_DICT ||
        !val_dict_get(rd, outlines, "First", &cur))
        return;
    outline_resume *stack = nullptr;
    int32_t depth = 0;
    int32_t cap = 0;
    int32_t parent = -1;
    int32_t level = 1;
    for (;;) {
        pdf_val first{};
        pdf_val next{};
        int32_t idx = read_item(rd, nav, cur, parent, level, seen, seen_bit, &first, &next);
        if (idx >= 0 && first.kind == VALUE_REF && level < NAV_DEPTH_LIMIT &&
            array_grow(&stack, depth, &cap, 16)) {
            stack[depth++] = outline_resume{next, parent, level};
            cur = first;
            parent = idx;
            level++;
            continue;
        }
        if (idx >= 0) {
            cur = next;
            continue;
        }
        if (depth == 0)
            break;
        const outline_resume &r = stack[--depth];
        cur = r.next;
        parent = r.parent;
        level = r.level;
    }
    std::free(stack);
}
