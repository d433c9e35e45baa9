// What a page draws with: the fonts and XObjects its content names, for
// pruning the resources of pages that share one resource dictionary with
// the rest of the document (LibreOffice, FOP and font-specimen tools give
// every page one dictionary naming every font and image of the document,
// or put it on the root pages node for every page to inherit).
//
// A page's resources are pruned only when they are shared: its resource
// dictionary (own or inherited, inline or indirect), or that dictionary's
// /Font or /XObject subdictionary, is also that of another page, or comes
// from a pages node. Its content streams are then decoded and read
// (content/content.h) for the names of their Tf and Do operands, together
// with what draws with the page's resources too: form XObjects and Type 3
// fonts without resources of their own, and appearance streams of its
// annotations without resources of their own. A form XObject drawn that
// has the shared dictionary for its own resources is read the same way,
// for its own dictionary to be pruned.
//
// When in doubt, everything is kept: a page is left whole when anything
// stands in the way of knowing its names for certain (a filter the
// library cannot decode, a content that cannot be read to its end, a name
// its dictionary lacks, a Type 3 font or appearance stream whose own
// resources are the shared dictionary, the decoding allowance spent).
//
// Each page and each form is read at most once per call; what is read is
// bounded by PRUNE_DECODE_BUDGET and PRUNE_DEPTH_LIMIT.
#ifndef ROREZIDE_DOC_USAGE_H
#define ROREZIDE_DOC_USAGE_H

#include <cstdint>

#include "doc/value.h"

// Decoded content bytes one call may read: far above what real files
// draw with, while a decompression bomb or a thousand pages drawing one
// huge form cost the allowance and no more.
constexpr int64_t PRUNE_DECODE_BASE = int64_t(256) << 20;
constexpr int64_t PRUNE_DECODE_FACTOR = 16;

// A content, decoded, longer than this is not read (the drawing keeps
// everything): real pages draw with a few megabytes at most.
constexpr int64_t PRUNE_CONTENT_LIMIT = int64_t(32) << 20;

// Forms drawing forms (or Type 3 glyphs, or appearance streams) are
// followed this deep; deeper, or in a cycle, the drawing keeps everything.
constexpr int32_t PRUNE_DEPTH_LIMIT = 16;

// The kinds of names pruned.
enum prune_kind { PRUNE_FONT = 0, PRUNE_XOBJECT = 1, PRUNE_KINDS = 2 };

// One resource name a drawing uses, decoded, in doc_usage::pool.
struct used_name {
    int32_t kind;  // prune_kind
    int32_t off;
    int32_t len;
};

// What a page, or a form whose own resources are shared, needs of its
// resources.
enum drawing_state : int8_t {
    DRAW_UNREAD = 0,
    DRAW_BUSY = 1,  // being read (a form met again is a cycle)
    DRAW_ALL = 2,   // kept whole: not shared, or not read with certainty
    DRAW_SOME = 3,  // pruned to its names
};

struct drawing {
    int8_t state;
    // Why a shared page stays whole: it keeps a Type 3 font, an annotation
    // appearance or a form of the shared resources that were not read.
    int8_t blocked_by_child;
    int32_t first;  // its names: doc_usage::names[first, first + count)
    int32_t count;
    int32_t forms_first;  // forms to prune with it: doc_usage::form_list[...]
    int32_t forms_count;
};

// A resource dictionary as a drawing reads it: the dictionary and its
// /Font and /XObject subdictionaries (VALUE_NONE where absent), each as it
// stands or as its reference leads, with the reference numbers (-1 for a
// direct value).
struct resource_view {
    pdf_val dict;
    int32_t dict_num;
    pdf_val sub[PRUNE_KINDS];
    int32_t sub_num[PRUNE_KINDS];
};

struct doc_usage {
    const pdf_doc *doc;
    val_reader rd;
    // Per object number: how many pages name it as their resource
    // dictionary or its /Font or /XObject subdictionary, up to 2.
    unsigned char *named;
    drawing *pages;  // per page-list entry
    // Forms whose own resources are shared: per object number, an index in
    // forms, or -1. Null until a page needs it.
    int32_t *form_of;
    drawing *forms;
    int32_t form_count;
    int32_t form_cap;
    used_name *names;
    int32_t name_count;
    int32_t name_cap;
    int32_t *form_list;
    int32_t form_list_count;
    int32_t form_list_cap;
    byte_pool pool;
    int64_t decoded;  // content bytes decoded, against the allowance
    int64_t allowance;
    int32_t unusable;  // 1 when the tables could not be had: nothing is pruned
};

// Counts which resource dictionaries the pages share. Never fails: without
// memory nothing is pruned.
void usage_init(doc_usage *u, const pdf_doc *doc);
void usage_free(doc_usage *u);

// What page-list entry i draws with, read the first time it is asked
// for. DRAW_ALL for a page whose resources are not shared.
const drawing *usage_page(doc_usage *u, int32_t i);

// The drawing of form XObject num, as a page's drawing lists it.
const drawing *usage_form(doc_usage *u, int32_t num);

// The resources of page-list entry i, or of form XObject num.
bool usage_page_resources(doc_usage *u, int32_t i, resource_view *view);
bool usage_form_resources(doc_usage *u, int32_t num, pdf_val *form, resource_view *view);

// Whether the decoded key of a resource subdictionary is one of a
// drawing's names of that kind.
bool usage_names_key(const doc_usage *u, const drawing *d, int32_t kind, const pdf_val &key);

#endif
