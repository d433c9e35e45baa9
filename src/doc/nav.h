// The document's navigation, read once per call from the input's catalog:
// its outline (bookmarks), its named destinations (the /Dests dictionary
// and the /Dests name tree that links by name look into), its page labels
// and its open action. Each destination is resolved to the page object it
// leads to, so that a writer can keep what leads to the pages it holds
// without reading the trees again for every file.
//
// The trees come from the input and may be hostile: items whose /Next or
// /First lead back, /Kids cycles, millions of entries, nesting thousands
// deep. They are walked without recursion, every node object at most once,
// within a value reader's allowance; what cannot be read is left out.
#ifndef ROREZIDE_DOC_NAV_H
#define ROREZIDE_DOC_NAV_H

#include <cstdint>

#include "doc/tree.h"
#include "doc/value.h"

// A destination: the page object an explicit destination array names as
// its first item, and the array's other items as they stand.
struct nav_dest {
    int32_t page;  // a page of the document's page list, else -1
    const unsigned char *rest;  // the items after the page, up to the ']'
    int32_t rest_len;
    string_source src;  // the object the array stands in
    int32_t has_refs;   // the rest holds a reference (it seldom does)
};

// One named destination. Keys are compared by the bytes they stand for
// (names with their escapes decoded, strings decrypted).
struct nav_name {
    int32_t key_off;  // the key's bytes in the names' pool
    int32_t key_len;
    int32_t is_name;  // from the /Dests dictionary (a name), else from the name tree (a string)
    pdf_val key;      // the key as written
    nav_dest dest;
};

// One outline item, in document order (depth first: an item, then its
// descendants, then its next sibling).
struct outline_item {
    int32_t num;     // the item's object
    int32_t parent;  // index of its parent item, -1 at the top level
    int32_t level;   // 1 at the top level
    int32_t open;    // its /Count is above 0
    pdf_val title;   // VALUE_NONE where absent
    pdf_val color;   // /C
    pdf_val flags;   // /F
    nav_dest dest;   // where /Dest or a GoTo action leads
};

// One page label range of the /PageLabels number tree.
struct label_range {
    int32_t start;  // page index where it begins
    pdf_val style;  // /S, a name, or VALUE_NONE
    pdf_val prefix; // /P, a string, or VALUE_NONE
    int32_t first;  // /St: the number of the range's first page, at least 1
};

// Indices of the items or names that lead to a page, sorted by the page
// object: order[k] leads to pages[k].
struct page_index {
    int32_t *order;
    int32_t *pages;
    int32_t count;
};

struct doc_nav {
    byte_pool pool;  // decoded keys and strings

    nav_name *names;  // sorted by key bytes, one entry per key: the first met
    int32_t name_count;
    int32_t name_cap;
    page_index names_by_page;

    outline_item *items;
    int32_t item_count;
    int32_t item_cap;
    page_index items_by_page;

    int32_t has_labels;  // the catalog names /PageLabels
    label_range *labels;  // sorted by start, the first met for each start
    int32_t label_count;
    int32_t label_cap;

    nav_dest open_action;  // page -1 when the open action leads to no page
    int64_t work;  // bytes the reading examined
};

// Reads the navigation of the catalog the load chose. Never fails: what
// cannot be read (a broken tree, the allowance spent, memory short) is
// left out.
void nav_read(const pdf_doc *doc, doc_nav *nav);

void nav_free(doc_nav *nav);

// The named destination with the key's bytes, or null.
const nav_name *nav_find_name(const doc_nav *nav, const unsigned char *key, int32_t len);

// The indices that lead to page object num, in ascending order: *count of
// them from the returned position of index->order.
const int32_t *page_index_find(const page_index *index, int32_t num, int32_t *count);

// Resolves a destination value: an explicit array, a name or string looked
// up among the named destinations, or a dictionary holding one under /D.
// False when it leads to no page of the document.
bool nav_read_dest(val_reader *rd, const doc_nav *nav, const pdf_val &v, nav_dest *dest);

// Where a link or bookmark action leads: a GoTo action's /D.
bool nav_read_action(val_reader *rd, const doc_nav *nav, const pdf_val &action, nav_dest *dest);

// The parts of nav_read, each reading the value of a catalog entry (as it
// stands, VALUE_NONE where absent) into nav; seen holds a byte per object
// number, of which each tree marks its own bit. The names are read first:
// the outline and the open action look names up.
void nav_read_names(val_reader *rd, doc_nav *nav, const pdf_val &dests, const pdf_val &names,
                    unsigned char *seen, unsigned char seen_bit);
void nav_read_outline(val_reader *rd, doc_nav *nav, const pdf_val &outlines, unsigned char *seen,
                      unsigned char seen_bit);
void nav_read_labels(val_reader *rd, doc_nav *nav, const pdf_val &labels, unsigned char *seen,
                     unsigned char seen_bit);

#endif
