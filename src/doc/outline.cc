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

// An item's /Dest, else the GoTo action of its /A.
void read_item_dest(val_reader *rd, const doc_nav *nav, const pdf_val &item, nav_dest *dest)
{
    dest->page = -1;
    pdf_val v;
    if (val_dict_get(rd, item, "Dest", &v))
        nav_read_dest(rd, nav, v, dest);
    else if (val_dict_get(rd, item, "A", &v))
        nav_read_action(rd, nav, v, dest);
}

// Reads the item v leads to, when it is an item object not read before.
// Returns its index, or -1.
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
    int32_t count = 0;
    pdf_val c;
    it.open = val_dict_lookup(rd, item, "Count", &c) && val_int(c, &count) && count > 0;
    val_dict_lookup(rd, item, "Title", &it.title);
    val_dict_lookup(rd, item, "C", &it.color);
    val_dict_lookup(rd, item, "F", &it.flags);
    read_item_dest(rd, nav, item, &it.dest);
    val_dict_get(rd, item, "First", first);
    val_dict_get(rd, item, "Next", next);
    nav->items[nav->item_count] = it;
    return nav->item_count++;
}

}  // namespace

void nav_read_outline(val_reader *rd, doc_nav *nav, const pdf_val &catalog, unsigned char *seen,
                      unsigned char seen_bit)
{
    pdf_val outlines;
    pdf_val cur;
    if (!val_dict_lookup(rd, catalog, "Outlines", &outlines) || outlines.kind != VALUE_DICT ||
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
