// Destinations and named destinations. A link, a bookmark or the open
// action leads to a page through an explicit destination ([3 0 R /XYZ 72
// 720 null]), through a name or string looked up among the named
// destinations (LaTeX's hyperref, office suites and most manuals link this
// way), or through a GoTo action holding either. The named destinations
// stand in the catalog's /Dests dictionary (names, the older way) and in
// the /Dests name tree under /Names (strings); both are read into one table
// keyed by the bytes the key stands for, so a link finds its target
// whichever form either side uses.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/grow.h"
#include "doc/nav.h"

namespace {

// An explicit destination: its first item a reference to a page of the
// document's page list.
bool explicit_dest(val_reader *rd, const pdf_val &array, nav_dest *dest)
{
    int32_t cursor = 0;
    pdf_val first;
    if (!val_array_next(rd, array, &cursor, &first) || first.kind != VALUE_REF)
        return false;
    const pdf_doc *doc = rd->doc;
    int32_t num = first.ref_num;
    if (!doc->tree_nodes || num < 1 || num > doc->max_num || doc->tree_nodes[num] != NODE_PAGE)
        return false;
    // The array's end is just past its ']'.
    int32_t close = array.end - 1;
    if (close < first.end || array.buf[close] != ']')
        return false;
    dest->page = num;
    dest->rest = array.buf + first.end;
    dest->rest_len = close - first.end;
    dest->src = array.src;
    // A reference needs its R: most destinations hold none.
    int32_t pos = 0;
    int32_t ref = 0;
    dest->has_refs = dest->rest_len > 0 &&
                     std::memchr(dest->rest, 'R', static_cast<size_t>(dest->rest_len)) &&
                     find_ref(dest->rest, dest->rest_len, &pos, &ref);
    return true;
}

bool key_less(const doc_nav *nav, const nav_name &a, const nav_name &b)
{
    int32_t n = a.key_len < b.key_len ? a.key_len : b.key_len;
    int c = n > 0 ? std::memcmp(nav->pool.data + a.key_off, nav->pool.data + b.key_off,
                                static_cast<size_t>(n))
                  : 0;
    return c != 0 ? c < 0 : a.key_len < b.key_len;
}

bool key_equal(const doc_nav *nav, const nav_name &a, const nav_name &b)
{
    return a.key_len == b.key_len &&
           (a.key_len == 0 || std::memcmp(nav->pool.data + a.key_off,
                                          nav->pool.data + b.key_off,
                                          static_cast<size_t>(a.key_len)) == 0);
}

// Appends one named destination as met. Its value is read without looking
// names up: a named destination's value is an explicit array, or a
// dictionary holding one under /D.
void add_name(val_reader *rd, doc_nav *nav, const pdf_val &key, int is_name, const pdf_val &value)
{
    nav_name n{};
    int32_t len = 0;
    n.key_off = val_text(rd->doc, key, &nav->pool, &len);
    if (n.key_off < 0)
        return;
    n.key_len = len;
    n.is_name = is_name;
    n.key = key;
    n.dest.page = -1;
    nav_read_dest(rd, nullptr, value, &n.dest);
    if (!array_grow(&nav->names, nav->name_count, &nav->name_cap, 64))
        return;
    nav->names[nav->name_count++] = n;
}

// The catalog's /Dests dictionary: each key a name.
void read_dests_dict(val_reader *rd, doc_nav *nav, const pdf_val &entry)
{
    pdf_val dests;
    if (!val_resolve(rd, entry, &dests) || dests.kind != VALUE_DICT)
        return;
    int32_t cursor = 0;
    pdf_val key;
    pdf_val value;
    while (val_dict_next(rd, dests, &cursor, &key, &value))
        add_name(rd, nav, key, 1, value);
}

// The /Dests name tree under the catalog's /Names: each key a string.
void read_dests_tree(val_reader *rd, doc_nav *nav, const pdf_val &entry, unsigned char *seen,
                     unsigned char seen_bit)
{
    pdf_val names;
    pdf_val root;
    if (!val_resolve(rd, entry, &names) || !val_dict_get(rd, names, "Dests", &root))
        return;
    tree_walk walk;
    tree_walk_begin(rd, &walk, root, "Names", seen, seen_bit);
    pdf_val key;
    pdf_val value;
    while (tree_walk_next(rd, &walk, &key, &value)) {
        pdf_val k;
        if (val_resolve(rd, key, &k) && (k.kind == VALUE_STRING || k.kind == VALUE_HEX_STRING))
            add_name(rd, nav, k, 0, value);
    }
    tree_walk_end(&walk);
}

// Sorts the names by key, the first met first among equal keys, and keeps
// one entry per key.
void sort_names(doc_nav *nav)
{
    int32_t n = nav->name_count;
    if (n == 0)
        return;
    int32_t *order = static_cast<int32_t *>(std::malloc(static_cast<size_t>(n) * sizeof(int32_t)));
    nav_name *sorted = static_cast<nav_name *>(std::malloc(static_cast<size_t>(n) * sizeof(nav_name)));
    if (!order || !sorted) {
        std::free(order);
        std::free(sorted);
        nav->name_count = 0;  // an unsorted table could not be searched
        return;
    }
    for (int32_t i = 0; i < n; i++)
        order[i] = i;
    // Name trees keep their keys sorted, so most tables come in order.
    bool sorted_already = true;
    for (int32_t i = 1; i < n && sorted_already; i++)
        sorted_already = key_less(nav, nav->names[i - 1], nav->names[i]);
    if (!sorted_already)
        std::sort(order, order + n, [nav](int32_t a, int32_t b) {
            const nav_name &x = nav->names[a];
            const nav_name &y = nav->names[b];
            if (key_less(nav, x, y))
                return true;
            if (key_less(nav, y, x))
                return false;
            return a < b;
        });
    int32_t kept = 0;
    for (int32_t i = 0; i < n; i++) {
        const nav_name &x = nav->names[order[i]];
        if (kept > 0 && key_equal(nav, sorted[kept - 1], x))
            continue;
        sorted[kept++] = x;
    }
    std::free(order);
    std::free(nav->names);
    nav->names = sorted;
    nav->name_count = kept;
    nav->name_cap = n;
}

}  // namespace

bool nav_read_dest(val_reader *rd, const doc_nav *nav, const pdf_val &v, nav_dest *dest)
{
    dest->page = -1;
    pdf_val d;
    if (!val_resolve(rd, v, &d))
        return false;
    if (d.kind == VALUE_DICT) {
        pdf_val inner;
        if (!val_dict_lookup(rd, d, "D", &inner) || inner.kind != VALUE_ARRAY)
            return false;
        d = inner;
    }
    if (d.kind == VALUE_ARRAY)
        return explicit_dest(rd, d, dest);
    if (!nav || (d.kind != VALUE_NAME && d.kind != VALUE_STRING && d.kind != VALUE_HEX_STRING))
        return false;
    byte_pool scratch{};
    int32_t len = 0;
    int32_t off = val_text(rd->doc, d, &scratch, &len);
    const nav_name *hit = off < 0 ? nullptr : nav_find_name(nav, scratch.data + off, len);
    byte_pool_free(&scratch);
    if (!hit || hit->dest.page < 0)
        return false;
    *dest = hit->dest;
    return true;
}

bool nav_read_action(val_reader *rd, const doc_nav *nav, const pdf_val &action, nav_dest *dest)
{
    dest->page = -1;
    pdf_val a;
    pdf_val s;
    pdf_val d;
    if (!val_resolve(rd, action, &a) || a.kind != VALUE_DICT ||
        !val_dict_lookup(rd, a, "S", &s) || !val_is_name(s, "GoTo") ||
        !val_dict_get(rd, a, "D", &d))
        return false;
    return nav_read_dest(rd, nav, d, dest);
}

const nav_name *nav_find_name(const doc_nav *nav, const unsigned char *key, int32_t len)
{
    int32_t lo = 0;
    int32_t hi = nav->name_count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        const nav_name &m = nav->names[mid];
        int32_t n = m.key_len < len ? m.key_len : len;
        int c = n > 0 ? std::memcmp(nav->pool.data + m.key_off, key, static_cast<size_t>(n)) : 0;
        if (c == 0)
            c = m.key_len < len ? -1 : m.key_len > len ? 1 : 0;
        if (c == 0)
            return &m;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

void nav_read_names(val_reader *rd, doc_nav *nav, const pdf_val &dests, const pdf_val &names,
                    unsigned char *seen, unsigned char seen_bit)
{
    read_dests_dict(rd, nav, dests);
    read_dests_tree(rd, nav, names, seen, seen_bit);
    if (nav->pool.lost) {
        nav->name_count = 0;
        return;
    }
    sort_names(nav);
}
