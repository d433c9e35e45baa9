// Page labels: the ranges of the catalog's /PageLabels number tree, each
// from the page index that keys it, with its numbering style (/S), prefix
// (/P) and first number (/St).
#include <algorithm>
#include <cstdlib>

#include "base/grow.h"
#include "doc/nav.h"

namespace {

// Reads one range: key is its first page index, value its label dictionary.
void add_range(val_reader *rd, doc_nav *nav, const pdf_val &key, const pdf_val &value)
{
    pdf_val k;
    pdf_val dict;
    int32_t start = 0;
    if (!val_resolve(rd, key, &k) || !val_int(k, &start) || start < 0 ||
        !val_resolve(rd, value, &dict) || dict.kind != VALUE_DICT)
        return;
    label_range r{};
    r.start = start;
    r.first = 1;
    const char *const keys[] = {"St", "S", "P"};
    pdf_val found[3];
    val_dict_pick(rd, dict, keys, 3, found);
    pdf_val v;
    int32_t st = 0;
    if (val_resolve(rd, found[0], &v) && val_int(v, &st) && st >= 1)
        r.first = st;
    if (val_resolve(rd, found[1], &v) && v.kind == VALUE_NAME)
        r.style = v;
    if (val_resolve(rd, found[2], &v) && (v.kind == VALUE_STRING || v.kind == VALUE_HEX_STRING))
        r.prefix = v;
    if (!array_grow(&nav->labels, nav->label_count, &nav->label_cap, 16))
        return;
    nav->labels[nav->label_count++] = r;
}

// Sorts the ranges by their first page, keeping the first met of each.
void sort_ranges(doc_nav *nav)
{
    label_range *r = nav->labels;
    int32_t n = nav->label_count;
    std::stable_sort(r, r + n,
                     [](const label_range &a, const label_range &b) { return a.start < b.start; });
    int32_t kept = 0;
    for (int32_t i = 0; i < n; i++)
        if (kept == 0 || r[kept - 1].start != r[i].start)
            r[kept++] = r[i];
    nav->label_count = kept;
}

}  // namespace

void nav_read_labels(val_reader *rd, doc_nav *nav, const pdf_val &root, unsigned char *seen,
                     unsigned char seen_bit)
{
    if (root.kind == VALUE_NONE)
        return;
    tree_walk walk;
    tree_walk_begin(rd, &walk, root, "Nums", seen, seen_bit);
    pdf_val key;
    pdf_val value;
    while (tree_walk_next(rd, &walk, &key, &value))
        add_range(rd, nav, key, value);
    tree_walk_end(&walk);
    sort_ranges(nav);
}
