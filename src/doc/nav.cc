// Reading the document's navigation (see nav.h): the parts in their order,
// then the indices by page that let each output find what leads to its
// pages without going through everything.
#include "doc/nav.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Each tree walk marks only its own bit in the shared byte per object, so names, outline and
// labels can each visit the same object once without blocking one another.
enum seen_bits : unsigned char { SEEN_NAMES = 1, SEEN_OUTLINE = 2, SEEN_LABELS = 4 };

// Builds the index of entries 0..n-1 whose destination leads to a page,
// page[i] being entry i's page object or -1. The index stays empty without
// memory.
void index_by_page(page_index *index, const int32_t *page, int32_t n)
{
    *index = page_index{};
    // Counting first sizes both arrays exactly; entries whose page is 0 or below, such as -1, are
    // left out.
    int32_t count = 0;
    for (int32_t i = 0; i < n; i++)
        if (page[i] > 0)
            count++;
    if (count == 0)
        return;
    index->order = static_cast<int32_t *>(std::malloc(static_cast<size_t>(count) * sizeof(int32_t)));
    index->pages = static_cast<int32_t *>(std::malloc(static_cast<size_t>(count) * sizeof(int32_t)));
    if (!index->order || !index->pages) {
        std::free(index->order);
        std::free(index->pages);
        *index = page_index{};
        return;
    }
    int32_t k = 0;
    for (int32_t i = 0; i < n; i++)
        if (page[i] > 0)
            index->order[k++] = i;
    // Outlines and name trees often run in page order already.
    bool in_order = true;
    // The order is built by ascending entry index, so it already holds ties by index, and the sort
    // is skipped when the pages never decrease.
    for (int32_t j = 1; j < count && in_order; j++)
        in_order = page[index->order[j - 1]] <= page[index->order[j]];
    if (!in_order)
        std::sort(index->order, index->order + count, [page](int32_t a, int32_t b) {
            return page[a] != page[b] ? page[a] < page[b] : a < b;
        });
    for (int32_t j = 0; j < count; j++)
        index->pages[j] = page[index->order[j]];
    index->count = count;
}

// index_by_page over the destinations of the names and of the items.
void index_nav(doc_nav *nav)
{
    // One scratch buffer, sized to the larger count, serves both passes in turn.
    int32_t n = nav->name_count > nav->item_count ? nav->name_count : nav->item_count;
    if (n == 0)
        return;
    int32_t *page = static_cast<int32_t *>(std::malloc(static_cast<size_t>(n) * sizeof(int32_t)));
    // Without memory, both indices stay as nav_read zeroed them, that is, empty.
    if (!page)
        return;
    for (int32_t i = 0; i < nav->name_count; i++)
        page[i] = nav->names[i].dest.page;
    index_by_page(&nav->names_by_page, page, nav->name_count);
    for (int32_t i = 0; i < nav->item_count; i++)
        page[i] = nav->items[i].dest.page;
    index_by_page(&nav->items_by_page, page, nav->item_count);
    std::free(page);
}

void read_open_action(val_reader *rd, doc_nav *nav, const pdf_val &v)
{
    // This is set before resolving, so an absent or unreadable open action leads to no page.
    nav->open_action.page = -1;
    pdf_val a;
    if (!val_resolve(rd, v, &a))
        return;
    // A dictionary is read as an action, through its /D; anything else is read as a destination.
    if (a.kind == VALUE_DICT)
        nav_read_action(rd, nav, a, &nav->open_action);
    else
        nav_read_dest(rd, nav, a, &nav->open_action);
}

}  // namespace

void nav_read(const pdf_doc *doc, doc_nav *nav)
{
    *nav = doc_nav{};
    // This is set before the early returns, so a document without a usable catalog still reports
    // no open action.
    nav->open_action.page = -1;
    if (doc->catalog_idx < 0 || doc->catalog_idx >= doc->objs.count)
        return;
    val_reader rd = val_reader_begin(doc);
    pdf_val catalog;
    if (!val_object(&rd, doc->objs.items[doc->catalog_idx].num, &catalog) ||
        catalog.kind != VALUE_DICT)
        return;
    // There is one zeroed byte for each object number from 0 to max_num, with no tree bit set yet.
    unsigned char *seen =
        static_cast<unsigned char *>(std::calloc(static_cast<size_t>(doc->max_num) + 1, 1));
    if (!seen)
        return;
    enum { DESTS, NAMES, OUTLINES, LABELS, OPEN_ACTION, ENTRIES };
    const char *const keys[ENTRIES] = {"Dests", "Names", "Outlines", "PageLabels", "OpenAction"};
    pdf_val entry[ENTRIES];
    val_dict_pick(&rd, catalog, keys, ENTRIES, entry);
    // This holds even when no range of the tree could be read.
    nav->has_labels = entry[LABELS].kind != VALUE_NONE;
    // The names are read first, because the outline and the open action look names up.
    nav_read_names(&rd, nav, entry[DESTS], entry[NAMES], seen, SEEN_NAMES);
    nav_read_outline(&rd, nav, entry[OUTLINES], seen, SEEN_OUTLINE);
    nav_read_labels(&rd, nav, entry[LABELS], seen, SEEN_LABELS);
    read_open_action(&rd, nav, entry[OPEN_ACTION]);
    std::free(seen);
    // A fresh reader's allowance less what remains gives the bytes this reading examined.
    nav->work = val_reader_begin(doc).allowance - rd.allowance;
    // Indexing comes last, as it stores the positions of names and items that are already read.
    index_nav(nav);
}

void nav_free(doc_nav *nav)
{
    // The struct is zeroed afterwards, so a second call frees only null pointers.
    byte_pool_free(&nav->pool);
    std::free(nav->names);
    std::free(nav->names_by_page.order);
    std::free(nav->names_by_page.pages);
    std::free(nav->items);
    std::free(nav->items_by_page.order);
    std::free(nav->items_by_page.pages);
    std::free(nav->labels);
    *nav = doc_nav{};
}

const int32_t *page_index_find(const page_index *index, int32_t num, int32_t *count)
{
    *count = 0;
    if (index->count == 0)
        return nullptr;
    // Binary search brackets the run of equal pages, and the matching entries sit at the same
    // offset in order. For example, pages {3, 7, 7} with num 7 give a count of 2 from order + 1.
    const int32_t *lo = std::lower_bound(index->pages, index->pages + index->count, num);
    const int32_t *hi = std::upper_bound(lo, static_cast<const int32_t *>(index->pages + index->count), num);
    *count = static_cast<int32_t>(hi - lo);
    return index->order + (lo - index->pages);
}
