// What an output carries of the document's navigation, written as new
// objects after the page copies: the outline items that lead to its pages
// (with their ancestors, kept as headings), the named destinations that
// lead to them (so that links by name keep working), page labels that give
// each page the label it had, and the open action when it leads to one of
// its pages. Every destination written names the output's page object in an
// explicit array; the rest of the input's array follows byte for byte.
//
// The navigation is read once per call (doc/nav.h) and indexed by page, so
// that each file of a burst costs what it carries, not the whole outline
// or name tree again.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/grow.h"
#include "doc/doc.h"
#include "write/extract.h"

namespace {

// Entries per leaf, and kids per node, of the name trees written.
constexpr int32_t NAME_NODE_SIZE = 64;

// Levels a name tree of up to INT32_MAX entries needs: 64^6 > 2^31.
constexpr int NAME_TREE_LEVELS = 7;

enum { LINK_PARENT, LINK_FIRST, LINK_LAST, LINK_PREV, LINK_NEXT, LINK_VISIBLE };

void out_text(out_buf *out, const char *s)
{
    buf_bytes(out, s, std::strlen(s));
}

// " /Key N 0 R" for a new object.
void out_new_ref(out_buf *out, const char *key, int32_t num)
{
    out_text(out, key);
    buf_int(out, num);
    out_text(out, " 0 R");
}

// Whether the page object is one of the current file's pages.
bool page_chosen(const extract_ctx *ctx, const nav_dest &d)
{
    return d.page > 0 && d.page <= ctx->doc->max_num && ctx->chosen[d.page] >= 0;
}

// A destination as an explicit array naming the output's page object,
// written in object to_num.
void out_dest(extract_ctx *ctx, out_buf *out, const nav_dest &d, int32_t to_num)
{
    out_text(out, "[");
    out_ref(ctx, out, d.page);
    if (d.rest_len > 0 && !is_ref_delim(d.rest[0]))
        out_text(out, " ");
    out_recrypted(ctx, out, d.rest, d.rest_len, d.src, to_num, 0);
    out_text(out, "]");
}

// A value read from the input, written in object to_num.
void out_value(extract_ctx *ctx, out_buf *out, const pdf_val &v, int32_t to_num)
{
    out_recrypted(ctx, out, v.buf + v.start, v.end - v.start, v.src, to_num, 0);
}

// The queue of the destination's copied items: what they reference is
// written too.
void queue_dest_refs(extract_ctx *ctx, const nav_dest &d)
{
    if (d.has_refs)
        scan_refs(d.rest, d.rest_len, ctx->doc->max_num, ctx->needed, ctx->worklist, &ctx->wcount);
}

// ---- Outline -----------------------------------------------------------------

bool outline_tables(nav_state *ns)
{
    int32_t n = ns->nav.item_count;
    if (n == 0)
        return true;
    ns->item_kept = static_cast<unsigned char *>(std::calloc(static_cast<size_t>(n), 1));
    ns->item_pos = static_cast<int32_t *>(std::malloc(static_cast<size_t>(n) * sizeof(int32_t)));
    return ns->item_kept && ns->item_pos;
}

// Keeps item i and every ancestor not kept yet.
bool keep_item(nav_state *ns, int32_t i)
{
    while (i >= 0 && !ns->item_kept[i]) {
        if (!array_grow(&ns->kept, ns->kept_count, &ns->kept_cap, 64))
            return false;
        ns->item_kept[i] = 1;
        ns->kept[ns->kept_count++] = i;
        i = ns->nav.items[i].parent;
    }
    return true;
}

// Links the kept items, in document order, into the new tree and counts
// what each shows: an item's visible descendants are its kept children
// and, for each open child with kept children, that child's visible ones.
bool link_outline(nav_state *ns)
{
    int32_t k = ns->kept_count;
    std::sort(ns->kept, ns->kept + k);
    if (k > ns->links_cap / NAV_LINKS) {
        if (k > INT32_MAX / NAV_LINKS)
            return false;
        int32_t *links = static_cast<int32_t *>(
            std::realloc(ns->links, static_cast<size_t>(k) * NAV_LINKS * sizeof(int32_t)));
        if (!links)
            return false;
        ns->links = links;
        ns->links_cap = k * NAV_LINKS;
    }
    int32_t top_last = -1;
    for (int32_t j = 0; j < k; j++) {
        ns->item_pos[ns->kept[j]] = j;
        int32_t *l = ns->links + j * NAV_LINKS;
        l[LINK_FIRST] = l[LINK_LAST] = l[LINK_PREV] = l[LINK_NEXT] = -1;
        l[LINK_VISIBLE] = 0;
        int32_t parent = ns->nav.items[ns->kept[j]].parent;
        // Ancestors come before their descendants and are kept with them.
        int32_t pj = parent >= 0 ? ns->item_pos[parent] : -1;
        l[LINK_PARENT] = pj;
        int32_t *last = pj >= 0 ? &ns->links[pj * NAV_LINKS + LINK_LAST] : &top_last;
        if (*last >= 0)
            ns->links[*last * NAV_LINKS + LINK_NEXT] = j;
        else if (pj >= 0)
            ns->links[pj * NAV_LINKS + LINK_FIRST] = j;
        l[LINK_PREV] = *last;
        *last = j;
    }
    ns->top_visible = 0;
    for (int32_t j = k - 1; j >= 0; j--) {
        const int32_t *l = ns->links + j * NAV_LINKS;
        bool shows_own = ns->nav.items[ns->kept[j]].open && l[LINK_FIRST] >= 0;
        int32_t shown = 1 + (shows_own ? l[LINK_VISIBLE] : 0);
        int32_t *total = l[LINK_PARENT] >= 0
                             ? &ns->links[l[LINK_PARENT] * NAV_LINKS + LINK_VISIBLE]
                             : &ns->top_visible;
        *total = *total > INT32_MAX - shown ? INT32_MAX : *total + shown;
    }
    return true;
}

void write_outline_root(extract_ctx *ctx, out_buf *out)
{
    const nav_state *ns = &ctx->nav;
    int32_t first = -1;
    int32_t last = -1;
    for (int32_t j = 0; j < ns->kept_count; j++)
        if (ns->links[j * NAV_LINKS + LINK_PARENT] < 0) {
            if (first < 0)
                first = j;
            last = j;
        }
    out_text(out, "<< /Type /Outlines");
    out_new_ref(out, " /First ", ns->outline_num + 1 + first);
    out_new_ref(out, " /Last ", ns->outline_num + 1 + last);
    out_text(out, " /Count ");
    buf_int(out, ns->top_visible);
    out_text(out, " >>");
}

void write_outline_item(extract_ctx *ctx, out_buf *out, int32_t j)
{
    const nav_state *ns = &ctx->nav;
    const outline_item &it = ns->nav.items[ns->kept[j]];
    const int32_t *l = ns->links + j * NAV_LINKS;
    int32_t num = ns->outline_num + 1 + j;
    auto item_num = [ns](int32_t pos) { return ns->outline_num + 1 + pos; };
    out_text(out, "<< /Title ");
    if (it.title.kind == VALUE_STRING || it.title.kind == VALUE_HEX_STRING)
        out_value(ctx, out, it.title, num);
    else
        out_text(out, "()");
    out_new_ref(out, " /Parent ", l[LINK_PARENT] >= 0 ? item_num(l[LINK_PARENT]) : ns->outline_num);
    if (l[LINK_PREV] >= 0)
        out_new_ref(out, " /Prev ", item_num(l[LINK_PREV]));
    if (l[LINK_NEXT] >= 0)
        out_new_ref(out, " /Next ", item_num(l[LINK_NEXT]));
    if (l[LINK_FIRST] >= 0) {
        out_new_ref(out, " /First ", item_num(l[LINK_FIRST]));
        out_new_ref(out, " /Last ", item_num(l[LINK_LAST]));
        out_text(out, " /Count ");
        buf_int(out, it.open ? l[LINK_VISIBLE] : -l[LINK_VISIBLE]);
    }
    if (page_chosen(ctx, it.dest)) {
        out_text(out, " /Dest ");
        out_dest(ctx, out, it.dest, num);
    }
    if (it.color.kind == VALUE_ARRAY) {
        out_text(out, " /C ");
        out_value(ctx, out, it.color, num);
    }
    if (it.flags.kind == VALUE_NUMBER) {
        out_text(out, " /F ");
        out_value(ctx, out, it.flags, num);
    }
    out_text(out, " >>");
}

// ---- Named destinations --------------------------------------------------------

// The levels of a name tree of n entries: sizes[0] leaves, sizes[h] nodes
// at height h, the last level a single root. Returns the number of levels.
int tree_levels(int32_t n, int32_t sizes[NAME_TREE_LEVELS])
{
    int levels = 0;
    int32_t s = (n + NAME_NODE_SIZE - 1) / NAME_NODE_SIZE;
    sizes[levels++] = s;
    while (s > 1 && levels < NAME_TREE_LEVELS) {
        s = (s + NAME_NODE_SIZE - 1) / NAME_NODE_SIZE;
        sizes[levels++] = s;
    }
    return levels;
}

int32_t tree_node_count(int32_t n)
{
    if (n == 0)
        return 0;
    int32_t sizes[NAME_TREE_LEVELS];
    int levels = tree_levels(n, sizes);
    int32_t total = 0;
    for (int h = 0; h < levels; h++)
        total += sizes[h];
    return total;
}

// The kept name at rank r among the string keys (they follow the
// dictionary's names in ns->names).
const nav_name &tree_name(const nav_state *ns, int64_t r)
{
    return ns->nav.names[ns->names[ns->dict_count + r]];
}

void write_dests_dict(extract_ctx *ctx, out_buf *out)
{
    const nav_state *ns = &ctx->nav;
    out_text(out, "<<");
    for (int32_t k = 0; k < ns->dict_count; k++) {
        const nav_name &n = ns->nav.names[ns->names[k]];
        out_text(out, " ");
        buf_bytes(out, n.key.buf + n.key.start, static_cast<uint64_t>(n.key.end - n.key.start));
        out_text(out, " ");
        out_dest(ctx, out, n.dest, ns->dests_num);
    }
    out_text(out, " >>");
}

// Node j at height h of the name tree, object num; levels and sizes as
// tree_levels gives them, first[h] the number of the first node at h.
void write_tree_node(extract_ctx *ctx, out_buf *out, int h, int32_t j, int levels,
                     const int32_t sizes[], const int32_t first[], int32_t num)
{
    const nav_state *ns = &ctx->nav;
    int32_t strings = ns->name_count - ns->dict_count;
    int64_t span = NAME_NODE_SIZE;  // entries under one node at this height
    for (int k = 0; k < h; k++)
        span *= NAME_NODE_SIZE;
    int64_t lo = j * span;
    int64_t hi = std::min<int64_t>(lo + span, strings);
    out_text(out, "<<");
    if (h < levels - 1) {
        out_text(out, " /Limits [");
        out_value(ctx, out, tree_name(ns, lo).key, num);
        out_text(out, " ");
        out_value(ctx, out, tree_name(ns, hi - 1).key, num);
        out_text(out, "]");
    }
    if (h == 0) {
        out_text(out, " /Names [");
        for (int64_t r = lo; r < hi; r++) {
            const nav_name &n = tree_name(ns, r);
            if (r > lo)
                out_text(out, " ");
            out_value(ctx, out, n.key, num);
            out_text(out, " ");
            out_dest(ctx, out, n.dest, num);
        }
        out_text(out, "]");
    } else {
        out_text(out, " /Kids [");
        int32_t kid_lo = j * NAME_NODE_SIZE;
        int32_t kid_hi = std::min<int32_t>(kid_lo + NAME_NODE_SIZE, sizes[h - 1]);
        for (int32_t c = kid_lo; c < kid_hi; c++) {
            if (c > kid_lo)
                out_text(out, " ");
            buf_int(out, first[h - 1] + c);
            out_text(out, " 0 R");
        }
        out_text(out, "]");
    }
    out_text(out, " >>");
}

// ---- Page labels -----------------------------------------------------------------

// The range of input page index i: the last that starts at or before it,
// or null where the labels cover nothing yet.
const label_range *range_of(const doc_nav *nav, int32_t i)
{
    const label_range *begin = nav->labels;
    const label_range *end = begin + nav->label_count;
    const label_range *after = std::upper_bound(
        begin, end, i, [](int32_t v, const label_range &r) { return v < r.start; });
    return after == begin ? nullptr : after - 1;
}

// One run of the output's labels from output page k, input page index i.
void write_label_entry(extract_ctx *ctx, out_buf *out, int32_t k, int32_t i,
                       const label_range *r)
{
    const nav_state *ns = &ctx->nav;
    buf_int(out, k);
    out_text(out, " <<");
    // Pages the input's labels do not cover show their page number.
    int64_t first = r ? int64_t(r->first) + (i - r->start) : int64_t(i) + 1;
    if (!r) {
        out_text(out, " /S /D");
    } else {
        if (r->style.kind == VALUE_NAME) {
            out_text(out, " /S ");
            out_value(ctx, out, r->style, ns->labels_num);
        }
        if (r->prefix.kind != VALUE_NONE) {
            out_text(out, " /P ");
            out_value(ctx, out, r->prefix, ns->labels_num);
        }
    }
    out_text(out, " /St ");
    buf_int(out, first > INT32_MAX ? INT32_MAX : static_cast<int32_t>(first));
    out_text(out, " >>");
}

void write_labels(extract_ctx *ctx, out_buf *out, const int *pages, int count)
{
    const doc_nav *nav = &ctx->nav.nav;
    out_text(out, "<< /Nums [");
    const label_range *run = nullptr;
    int32_t prev = -2;
    for (int32_t k = 0; k < count; k++) {
        int32_t i = pages[k] - 1;
        const label_range *r = range_of(nav, i);
        if (k > 0 && i == prev + 1 && r == run) {
            prev = i;
            continue;
        }
        if (k > 0)
            out_text(out, " ");
        write_label_entry(ctx, out, k, i, r);
        run = r;
        prev = i;
    }
    out_text(out, "] >>");
}

// ---- Planning ----------------------------------------------------------------------

// Appends to list the entries of index that lead to the file's pages
// (each page object once: its first occurrence). False without memory.
bool entries_of_pages(const extract_ctx *ctx, int count, const page_index *index,
                      int32_t **list, int32_t *n, int32_t *cap)
{
    for (int k = 0; k < count; k++) {
        int32_t num = ctx->kids[k];
        if (num > ctx->doc->max_num)
            continue;
        int32_t found = 0;
        const int32_t *entries = page_index_find(index, num, &found);
        for (int32_t x = 0; x < found; x++) {
            if (!array_grow(list, *n, cap, 64))
                return false;
            (*list)[(*n)++] = entries[x];
        }
    }
    return true;
}

void plan_outline(extract_ctx *ctx, int count)
{
    nav_state *ns = &ctx->nav;
    // The items leading to the pages gather in names' room first.
    ns->name_count = 0;
    bool ok = entries_of_pages(ctx, count, &ns->nav.items_by_page, &ns->names, &ns->name_count,
                               &ns->name_cap);
    for (int32_t x = 0; ok && x < ns->name_count; x++)
        ok = keep_item(ns, ns->names[x]);
    ns->name_count = 0;
    if (!ok || !link_outline(ns))
        ns->kept_count = 0;
}

void plan_names(extract_ctx *ctx, int count)
{
    nav_state *ns = &ctx->nav;
    if (!entries_of_pages(ctx, count, &ns->nav.names_by_page, &ns->names, &ns->name_count,
                          &ns->name_cap)) {
        ns->name_count = 0;
        return;
    }
    // The dictionary's names first, then the tree's strings, each in key
    // order.
    const nav_name *all = ns->nav.names;
    std::sort(ns->names, ns->names + ns->name_count, [all](int32_t a, int32_t b) {
        return all[a].is_name != all[b].is_name ? all[a].is_name > all[b].is_name : a < b;
    });
    ns->dict_count = 0;
    while (ns->dict_count < ns->name_count && all[ns->names[ns->dict_count]].is_name)
        ns->dict_count++;
}

}  // namespace

void nav_state_free(nav_state *ns)
{
    nav_free(&ns->nav);
    std::free(ns->item_kept);
    std::free(ns->item_pos);
    std::free(ns->kept);
    std::free(ns->links);
    std::free(ns->names);
    *ns = nav_state{};
}

int nav_plan(extract_ctx *ctx, int count)
{
    nav_state *ns = &ctx->nav;
    if (!ns->read) {
        nav_read(ctx->doc, &ns->nav);
        ns->read = 1;
        if (!outline_tables(ns))
            ns->nav.item_count = 0;  // the outline is left out
    }
    ns->outline_num = ns->dests_num = ns->tree_num = ns->labels_num = ns->open_page = -1;
    ns->tree_nodes = 0;
    plan_outline(ctx, count);
    plan_names(ctx, count);
    ns->tree_nodes = tree_node_count(ns->name_count - ns->dict_count);
    int32_t n = (ns->kept_count > 0 ? 1 + ns->kept_count : 0) + (ns->dict_count > 0 ? 1 : 0) +
                ns->tree_nodes + (ns->nav.has_labels ? 1 : 0);
    int32_t next = number_new_objects(ctx, n);
    if (next < 0)
        return -1;
    if (ns->kept_count > 0) {
        ns->outline_num = next;
        next += 1 + ns->kept_count;
    }
    if (ns->dict_count > 0)
        ns->dests_num = next++;
    if (ns->tree_nodes > 0) {
        ns->tree_num = next;
        next += ns->tree_nodes;
    }
    if (ns->nav.has_labels)
        ns->labels_num = next++;
    for (int32_t j = 0; j < ns->kept_count; j++) {
        const nav_dest &d = ns->nav.items[ns->kept[j]].dest;
        if (page_chosen(ctx, d))
            queue_dest_refs(ctx, d);
    }
    for (int32_t k = 0; k < ns->name_count; k++)
        queue_dest_refs(ctx, ns->nav.names[ns->names[k]].dest);
    if (page_chosen(ctx, ns->nav.open_action)) {
        ns->open_page = ns->nav.open_action.page;
        queue_dest_refs(ctx, ns->nav.open_action);
    }
    return 0;
}

void nav_reset(extract_ctx *ctx)
{
    nav_state *ns = &ctx->nav;
    for (int32_t j = 0; j < ns->kept_count; j++)
        ns->item_kept[ns->kept[j]] = 0;
    ns->kept_count = 0;
    ns->name_count = 0;
    ns->dict_count = 0;
}

bool nav_page_mode_applies(const extract_ctx *ctx)
{
    const unsigned char *mode = ctx->carry.value[CARRY_PAGEMODE];
    int32_t len = ctx->carry.len[CARRY_PAGEMODE];
    auto mode_is = [mode, len](const char *name) {
        return static_cast<size_t>(len) == std::strlen(name) &&
               std::memcmp(mode, name, static_cast<size_t>(len)) == 0;
    };
    // Attachments are not carried, and an outline only where the file has
    // one.
    return mode && !mode_is("/UseAttachments") &&
           (ctx->nav.outline_num >= 0 || !mode_is("/UseOutlines"));
}

void nav_catalog_entries(extract_ctx *ctx, out_buf *out)
{
    const nav_state *ns = &ctx->nav;
    int32_t catalog = ctx->doc->max_num + 1;
    if (ns->outline_num >= 0)
        out_new_ref(out, " /Outlines ", ns->outline_num);
    if (ns->dests_num >= 0)
        out_new_ref(out, " /Dests ", ns->dests_num);
    if (ns->tree_num >= 0) {
        out_new_ref(out, " /Names << /Dests ", ns->tree_num);
        out_text(out, " >>");
    }
    if (ns->labels_num >= 0)
        out_new_ref(out, " /PageLabels ", ns->labels_num);
    if (ns->open_page > 0) {
        out_text(out, " /OpenAction ");
        out_dest(ctx, out, ns->nav.open_action, catalog);
    }
}

int nav_write_objects(extract_ctx *ctx, const int *pages, int count)
{
    const nav_state *ns = &ctx->nav;
    out_buf *out = &ctx->out;
    auto begin = [ctx, out](int32_t num) {
        if (mark_tail_object(ctx, num) < 0)
            return false;
        buf_int(out, num);
        out_text(out, " 0 obj\n");
        return true;
    };
    const char *end = "\nendobj\n";
    if (ns->outline_num >= 0) {
        if (!begin(ns->outline_num))
            return -1;
        write_outline_root(ctx, out);
        out_text(out, end);
        for (int32_t j = 0; j < ns->kept_count; j++) {
            if (!begin(ns->outline_num + 1 + j))
                return -1;
            write_outline_item(ctx, out, j);
            out_text(out, end);
        }
    }
    if (ns->dests_num >= 0) {
        if (!begin(ns->dests_num))
            return -1;
        write_dests_dict(ctx, out);
        out_text(out, end);
    }
    if (ns->tree_nodes > 0) {
        int32_t sizes[NAME_TREE_LEVELS];
        int32_t first[NAME_TREE_LEVELS];
        int levels = tree_levels(ns->name_count - ns->dict_count, sizes);
        // The root first, then each level down to the leaves.
        int32_t num = ns->tree_num;
        for (int h = levels - 1; h >= 0; h--) {
            first[h] = num;
            num += sizes[h];
        }
        for (int h = levels - 1; h >= 0; h--)
            for (int32_t j = 0; j < sizes[h]; j++) {
                if (!begin(first[h] + j))
                    return -1;
                write_tree_node(ctx, out, h, j, levels, sizes, first, first[h] + j);
                out_text(out, end);
            }
    }
    if (ns->labels_num >= 0) {
        if (!begin(ns->labels_num))
            return -1;
        write_labels(ctx, out, pages, count);
        out_text(out, end);
    }
    return 0;
}
