// The form an output keeps: the fields whose widgets sit on its pages. A
// page's widgets are the /Widget annotations of its /Annots; each, and
// every field on its /Parent chain, is kept. Every other object of the
// input's field tree stays out, like a page left out, so that a removed
// page takes its fields, their values and their appearances with it.
//
// The output's /AcroForm is the input's narrowed: every entry byte for
// byte but /Fields and /CO, which list only what is kept, and /XFA, which
// holds the whole form's data and is dropped (readers fall back to the
// fields). A kept field whose /Kids hold fields or widgets left out is
// written anew without them. Both are rewrites (extract.h): the closure
// scans their new text, so nothing left out is reached through them.
#include <cstdlib>
#include <cstring>

#include "base/grow.h"
#include "doc/doc.h"
#include "write/extract.h"

namespace {

// The writer's mark, in the field tree's table, of an object kept for the
// current file.
constexpr unsigned char FORM_KEPT = 0x80;

bool is_kept(const form_state *fs, int32_t num)
{
    return num >= 0 && num < fs->form.tree_size && (fs->form.tree[num] & FORM_KEPT);
}

void mark_kept(extract_ctx *ctx, int32_t num)
{
    form_state *fs = &ctx->form;
    if (!array_grow(&fs->kept, fs->kept_count, &fs->kept_cap, 64))
        return;
    fs->form.tree[num] |= FORM_KEPT;
    fs->kept[fs->kept_count++] = num;
    queue_seed(ctx, num);
}

// Whether the object is a field a kept widget or field may hang from.
bool parent_is_field(extract_ctx *ctx, int32_t num)
{
    const pdf_doc *doc = ctx->doc;
    if (doc->tree_nodes && doc->tree_nodes[num] != NODE_OTHER)
        return false;
    if (ctx->form.form.tree[num] == FORM_FIELD)
        return true;
    pdf_val dict;
    return val_object(&ctx->form.rd, num, &dict) && dict.kind == VALUE_DICT &&
           form_is_field(&ctx->form.rd, dict);
}

// Keeps a widget and the fields above it. The chain ends at a parent that
// is no field, at one already kept (another widget's chain, or a /Parent
// cycle) and after FORM_CHAIN_LIMIT objects.
void keep_chain(extract_ctx *ctx, int32_t num)
{
    form_state *fs = &ctx->form;
    for (int32_t depth = 0; depth < FORM_CHAIN_LIMIT; depth++) {
        if (num < 1 || num >= fs->form.tree_size || is_kept(fs, num))
            return;
        mark_kept(ctx, num);
        pdf_val dict;
        pdf_val parent;
        if (!val_object(&fs->rd, num, &dict) || !val_dict_get(&fs->rd, dict, "Parent", &parent) ||
            parent.kind != VALUE_REF || parent.ref_num < 1 ||
            parent.ref_num >= fs->form.tree_size || !parent_is_field(ctx, parent.ref_num))
            return;
        num = parent.ref_num;
    }
}

// Keeps the widgets of page object num.
void keep_page_widgets(extract_ctx *ctx, int32_t num)
{
    val_reader *rd = &ctx->form.rd;
    pdf_val page;
    pdf_val annots;
    if (!val_object(rd, num, &page) || !val_dict_lookup(rd, page, "Annots", &annots))
        return;
    int32_t cursor = 0;
    pdf_val item;
    while (val_array_next(rd, annots, &cursor, &item)) {
        pdf_val annot;
        pdf_val subtype;
        if (item.kind == VALUE_REF && val_resolve(rd, item, &annot) && annot.kind == VALUE_DICT &&
            val_dict_lookup(rd, annot, "Subtype", &subtype) && val_is_name(subtype, "Widget"))
            keep_chain(ctx, item.ref_num);
    }
}

// Appends "[" and the kept items of list, space-separated, and "]".
// Returns how many were kept.
int32_t append_kept_items(extract_ctx *ctx, out_buf *out, const form_list &list)
{
    int32_t kept = 0;
    buf_bytes(out, "[", 1);
    for (int32_t i = 0; i < list.count; i++) {
        const form_item &it = list.items[i];
        if (!is_kept(&ctx->form, it.num))
            continue;
        if (kept++ > 0)
            buf_bytes(out, " ", 1);
        buf_bytes(out, it.text, static_cast<uint64_t>(it.len));
    }
    buf_bytes(out, "]", 1);
    return kept;
}

// Starts a rewrite of object num (-1: text of the new catalog) from a
// dictionary: "<< " and every entry but those named in skip, each followed
// by a space. The caller appends the rest and ends it with rewrite_end.
void rewrite_begin(extract_ctx *ctx, const pdf_val &dict, const char *const *skip, int nskip)
{
    out_buf *out = &ctx->rewrites.text;
    buf_bytes(out, "<< ", 3);
    int32_t cursor = 0;
    pdf_val key;
    pdf_val value;
    while (val_dict_next(&ctx->form.rd, dict, &cursor, &key, &value)) {
        bool skipped = false;
        for (int k = 0; k < nskip && !skipped; k++)
            skipped = val_is_name(key, skip[k]);
        if (skipped)
            continue;
        int32_t end = value.kind != VALUE_NONE ? value.end : key.end;
        buf_bytes(out, dict.buf + key.start, static_cast<uint64_t>(end - key.start));
        buf_bytes(out, " ", 1);
    }
}

// Ends the rewrite started at off and records it. False without memory.
bool rewrite_end(extract_ctx *ctx, int32_t num, uint64_t off, const string_source &src)
{
    buf_bytes(&ctx->rewrites.text, ">>", 2);
    return rewrite_add(ctx, num, off, src) >= 0;
}

// Whether a plain object may be written with a text of its own: one the
// index holds, not a stream (its data would be lost) and not yet
// rewritten.
bool rewritable(const extract_ctx *ctx, int32_t num)
{
    int32_t idx = doc_find(ctx->doc, num);
    return idx >= 0 && !ctx->doc->objs.items[idx].has_stream && rewrite_find(ctx, num) < 0;
}

// A kept field whose /Kids hold something left out is rewritten without it.
bool narrow_kids(extract_ctx *ctx, int32_t num)
{
    val_reader *rd = &ctx->form.rd;
    pdf_val dict;
    pdf_val kids;
    if (!val_object(rd, num, &dict) || dict.kind != VALUE_DICT ||
        !val_dict_lookup(rd, dict, "Kids", &kids) || kids.kind != VALUE_ARRAY)
        return true;
    int32_t cursor = 0;
    pdf_val kid;
    bool all = true;
    while (all && val_array_next(rd, kids, &cursor, &kid))
        all = kid.kind == VALUE_REF && is_kept(&ctx->form, kid.ref_num);
    if (all || !rewritable(ctx, num))
        return true;
    const char *const skip[] = {"Kids"};
    uint64_t off = ctx->rewrites.text.len;
    rewrite_begin(ctx, dict, skip, 1);
    out_buf *out = &ctx->rewrites.text;
    buf_bytes(out, "/Kids [", 7);
    cursor = 0;
    int32_t written = 0;
    while (val_array_next(rd, kids, &cursor, &kid)) {
        if (kid.kind != VALUE_REF || !is_kept(&ctx->form, kid.ref_num))
            continue;
        if (written++ > 0)
            buf_bytes(out, " ", 1);
        buf_bytes(out, kid.buf + kid.start, static_cast<uint64_t>(kid.end - kid.start));
    }
    buf_bytes(out, "] ", 2);
    return rewrite_end(ctx, num, off, dict.src);
}

// The input's /AcroForm narrowed to what is kept: under its own object's
// number when the catalog refers to it, else as text of the new catalog.
bool narrow_acroform(extract_ctx *ctx)
{
    form_state *fs = &ctx->form;
    const pdf_val &dict = fs->form.acroform;
    int32_t num = fs->form.acroform_num >= 0 ? dict.src.num : -1;
    if (num >= 0 && !rewritable(ctx, num))
        return true;
    const char *const skip[] = {"Fields", "CO", "XFA"};
    uint64_t off = ctx->rewrites.text.len;
    rewrite_begin(ctx, dict, skip, 3);
    out_buf *out = &ctx->rewrites.text;
    buf_bytes(out, "/Fields ", 8);
    append_kept_items(ctx, out, fs->form.fields);
    buf_bytes(out, " ", 1);
    uint64_t co = out->len;
    buf_bytes(out, "/CO ", 4);
    if (append_kept_items(ctx, out, fs->form.co) > 0)
        buf_bytes(out, " ", 1);
    else
        out->len = co;  // no calculation order is kept
    int32_t k = ctx->rewrites.count;
    if (!rewrite_end(ctx, num, off, dict.src))
        return false;
    if (num < 0)
        fs->catalog_text = k;
    return true;
}

}  // namespace

void form_state_init(form_state *fs, const pdf_doc *doc)
{
    *fs = form_state{};
    fs->catalog_text = -1;
    form_read(doc, &fs->form);
    fs->rd = val_reader_begin(doc);
}

void form_state_free(form_state *fs)
{
    form_free(&fs->form);
    std::free(fs->kept);
    *fs = form_state{};
}

bool form_blocks(const form_state *fs, int32_t num)
{
    return fs->form.tree && num >= 0 && num < fs->form.tree_size &&
           (fs->form.tree[num] & ~FORM_KEPT) == FORM_FIELD;
}

int form_plan(extract_ctx *ctx, int count)
{
    form_state *fs = &ctx->form;
    if (!fs->form.present)
        return 0;
    const pdf_doc *doc = ctx->doc;
    for (int k = 0; k < count; k++) {
        // Copies of a repeated page share the first one's annotations.
        int32_t num = ctx->kids[k];
        if (num <= doc->max_num)
            keep_page_widgets(ctx, num);
    }
    int32_t widgets_and_fields = fs->kept_count;
    for (int32_t i = 0; i < widgets_and_fields; i++)
        if (!narrow_kids(ctx, fs->kept[i]))
            return -1;
    if (!narrow_acroform(ctx))
        return -1;
    fs->in_catalog = fs->kept_count > 0;
    if (fs->in_catalog && fs->catalog_text >= 0) {
        const rewrite_entry &w = ctx->rewrites.items[fs->catalog_text];
        scan_refs(ctx->rewrites.text.data + w.off, w.len, doc->max_num, ctx->needed,
                  ctx->worklist, &ctx->wcount);
    } else if (fs->in_catalog) {
        queue_seed(ctx, fs->form.acroform.src.num);
    }
    return 0;
}

void form_reset(extract_ctx *ctx)
{
    form_state *fs = &ctx->form;
    for (int32_t i = 0; i < fs->kept_count; i++)
        fs->form.tree[fs->kept[i]] &= static_cast<unsigned char>(~FORM_KEPT);
    fs->kept_count = 0;
    fs->catalog_text = -1;
    fs->in_catalog = 0;
}

void form_catalog_entry(extract_ctx *ctx, out_buf *out, int32_t catalog_num)
{
    const form_state *fs = &ctx->form;
    if (!fs->in_catalog)
        return;
    buf_bytes(out, " /AcroForm ", 11);
    if (fs->catalog_text >= 0) {
        const rewrite_entry &w = ctx->rewrites.items[fs->catalog_text];
        out_recrypted(ctx, out, ctx->rewrites.text.data + w.off, w.len, w.src, catalog_num, 0);
    } else {
        out_ref(ctx, out, fs->form.acroform.src.num);
    }
}
