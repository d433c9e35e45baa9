// Name and number trees (see tree.h).
#include "doc/tree.h"

#include <cstdlib>

#include "base/grow.h"

namespace {

// Whether node object num may be visited now, marking it when it may.
bool first_visit(const val_reader *rd, tree_walk *walk, int32_t num)
{
    if (num < 1 || num > rd->doc->max_num || (walk->seen[num] & walk->seen_bit))
        return false;
    walk->seen[num] |= walk->seen_bit;
    return true;
}

// Pushes the node v (a dictionary or a reference to one) at depth.
void push_node(val_reader *rd, tree_walk *walk, const pdf_val &v, int32_t depth)
{
    if (depth >= NAV_DEPTH_LIMIT)
        return;
    if (v.kind == VALUE_REF && !first_visit(rd, walk, v.ref_num))
        return;
    pdf_val node;
    if (!val_resolve(rd, v, &node) || node.kind != VALUE_DICT)
        return;
    tree_frame f{};
    f.depth = depth;
    const char *const keys[] = {walk->leaf_key, "Kids"};
    pdf_val found[2];
    val_dict_pick(rd, node, keys, 2, found);
    val_resolve(rd, found[0], &f.leaves);
    val_resolve(rd, found[1], &f.kids);
    if (!array_grow(&walk->stack, walk->count, &walk->cap, 16))
        return;
    walk->stack[walk->count++] = f;
}

}  // namespace

void tree_walk_begin(val_reader *rd, tree_walk *walk, const pdf_val &root, const char *leaf_key,
                     unsigned char *seen, unsigned char seen_bit)
{
    *walk = tree_walk{};
    walk->leaf_key = leaf_key;
    walk->seen = seen;
    walk->seen_bit = seen_bit;
    if (seen)
        push_node(rd, walk, root, 0);
}

bool tree_walk_next(val_reader *rd, tree_walk *walk, pdf_val *key, pdf_val *value)
{
    while (walk->count > 0) {
        tree_frame *f = &walk->stack[walk->count - 1];
        if (val_array_next(rd, f->leaves, &f->leaf_cursor, key)) {
            // A key without its value ends the array.
            if (val_array_next(rd, f->leaves, &f->leaf_cursor, value))
                return true;
            f->leaves.kind = VALUE_NONE;
            continue;
        }
        f->leaves.kind = VALUE_NONE;
        pdf_val kid;
        if (val_array_next(rd, f->kids, &f->kid_cursor, &kid)) {
            // The kid goes on top; this node's further kids wait below it,
            // so the pairs come in the tree's order.
            push_node(rd, walk, kid, f->depth + 1);
            continue;
        }
        walk->count--;
    }
    return false;
}

void tree_walk_end(tree_walk *walk)
{
    std::free(walk->stack);
    *walk = tree_walk{};
}
