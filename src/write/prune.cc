// Pages written with the fonts and images they draw, not every one the
// document shares among its pages (doc/usage.h says which pages and how
// their names are found). A pruned page's dictionary states /Resources
// inline: every entry of its resources byte for byte but /Font and
// /XObject, each an inline dictionary of the names the page draws with,
// their values byte for byte. A form XObject it draws whose own resources
// are the shared dictionary is written anew the same way, under its own
// number, its stream data byte for byte.
//
// Both are rewrites (extract.h): the closure scans their new text, never
// the shared dictionary. Should anything else the file holds still reach
// that dictionary (a pattern or a soft mask drawing with it), pruning
// gained nothing and its inline copies would only add bytes: the file is
// then written again, unpruned.
#include <cstdlib>
#include <cstring>

#include "base/grow.h"
#include "doc/doc.h"
#include "scan/scan.h"
#include "write/extract.h"

namespace {

void out_text(out_buf *out, const char *s)
{
    buf_bytes(out, s, std::strlen(s));
}

void add_guard(prune_state *ps, int32_t num)
{
    if (num > 0 && array_grow(&ps->guards, ps->guard_count, &ps->guard_cap, 16))
        ps->guards[ps->guard_count++] = num;
}

// Appends an entry (its key through its value) whose strings come from
// src, as text of object to_num, to_gen.
void out_entry(extract_ctx *ctx, out_buf *out, const pdf_val &key, const pdf_val &value,
               int32_t to_num, int32_t to_gen)
{
    int32_t end = value.kind != VALUE_NONE ? value.end : key.end;
    out_text(out, " ");
    out_recrypted(ctx, out, key.buf + key.start, end - key.start, key.src, to_num, to_gen);
}

// The pruned resource dictionary of a drawing, into out, its strings those
// of object to_num, to_gen.
void build_pruned(extract_ctx *ctx, const drawing *d, const resource_view &view, int32_t to_num,
                  int32_t to_gen, out_buf *out)
{
    doc_usage *u = &ctx->prune.usage;
    val_reader *rd = &u->rd;
    out->len = 0;
    out->lost = 0;
    out_text(out, "<<");
    int32_t cursor = 0;
    pdf_val key;
    pdf_val value;
    while (val_dict_next(rd, view.dict, &cursor, &key, &value))
        if (!val_is_name(key, "Font") && !val_is_name(key, "XObject"))
            out_entry(ctx, out, key, value, to_num, to_gen);
    const char *const names[PRUNE_KINDS] = {" /Font <<", " /XObject <<"};
    for (int k = 0; k < PRUNE_KINDS; k++) {
        if (view.sub[k].kind != VALUE_DICT)
            continue;
        out_text(out, names[k]);
        cursor = 0;
        while (val_dict_next(rd, view.sub[k], &cursor, &key, &value))
            if (usage_names_key(u, d, k, key))
                out_entry(ctx, out, key, value, to_num, to_gen);
        out_text(out, " >>");
    }
    out_text(out, " >>");
}

// Records the text written from off on as the rewrite of object num,
// whose strings are already its own.
bool record(extract_ctx *ctx, int32_t num, int32_t gen, uint64_t off)
{
    return rewrite_add(ctx, num, off, string_source{num, gen, 0}) >= 0;
}

bool push_pending(prune_state *ps, int32_t num)
{
    if (!array_grow(&ps->pending, ps->pending_count, &ps->pending_cap, 16))
        return false;
    ps->pending[ps->pending_count++] = num;
    return true;
}

// Writes form XObject num anew with its pruned resources. 0, or -1
// without memory.
int prune_form(extract_ctx *ctx, int32_t num)
{
    prune_state *ps = &ctx->prune;
    const drawing *d = usage_form(&ps->usage, num);
    pdf_val form;
    resource_view view;
    if (d->state != DRAW_SOME || !usage_form_resources(&ps->usage, num, &form, &view))
        return 0;
    int32_t gen = doc_written_gen(ctx->doc, num);
    build_pruned(ctx, d, view, num, gen, &ps->scratch);
    if (ps->scratch.lost)
        return -1;
    out_buf *out = &ctx->rewrites.text;
    uint64_t off = out->len;
    out_text(out, "<<");
    int32_t cursor = 0;
    pdf_val key;
    pdf_val value;
    while (val_dict_next(&ps->usage.rd, form, &cursor, &key, &value))
        if (!val_is_name(key, "Resources"))
            out_entry(ctx, out, key, value, num, gen);
    out_text(out, " /Resources ");
    buf_bytes(out, ps->scratch.data, ps->scratch.len);
    out_text(out, " >>");
    if (!record(ctx, num, gen, off))
        return -1;
    add_guard(ps, view.dict_num);
    for (int k = 0; k < PRUNE_KINDS; k++)
        add_guard(ps, view.sub_num[k]);
    return 0;
}

}  // namespace

void prune_state_free(prune_state *ps)
{
    if (ps->ready)
        usage_free(&ps->usage);
    buf_release(&ps->scratch);
    std::free(ps->guards);
    std::free(ps->pending);
    *ps = prune_state{};
}

int prune_page(extract_ctx *ctx, int32_t i, const obj_entry &e)
{
    prune_state *ps = &ctx->prune;
    if (ps->disabled)
        return 0;
    if (!ps->ready) {
        usage_init(&ps->usage, ctx->doc);
        ps->ready = 1;
    }
    const drawing *d = usage_page(&ps->usage, i);
    resource_view view;
    if (d->state != DRAW_SOME || !usage_page_resources(&ps->usage, i, &view))
        return 0;
    const pdf_doc *doc = ctx->doc;
    const page_entry &pe = doc->pages.items[i];
    text_range r = obj_text_range(doc->data, doc->size, e);
    if (!e.compressed && e.dict_off < 0)
        return 0;
    int32_t close = find_dict_close(r.buf, r.end, r.start, r.end);
    if (close < 0)
        return 0;
    int32_t gen = obj_written_gen(e);
    build_pruned(ctx, d, view, pe.num, gen, &ps->scratch);
    if (ps->scratch.lost)
        return -1;
    string_keys own = string_keys_for(doc, string_source{e.num, e.gen, e.compressed}, pe.num, gen);
    out_buf *out = &ctx->rewrites.text;
    uint64_t off = out->len;
    rebuild_page_dict(out, r.buf, r.start, close + 2, doc->max_num + 2, pe, 0, &own, nullptr,
                      &ps->scratch);
    if (!record(ctx, pe.num, gen, off))
        return -1;
    add_guard(ps, view.dict_num);
    for (int k = 0; k < PRUNE_KINDS; k++)
        add_guard(ps, view.sub_num[k]);
    // Its forms, and theirs: each drawing lists the forms it prunes, and a
    // form already written anew is not listed again.
    ps->pending_count = 0;
    for (int32_t f = 0; f < d->forms_count; f++)
        if (!push_pending(ps, ps->usage.form_list[d->forms_first + f]))
            return -1;
    while (ps->pending_count > 0) {
        int32_t num = ps->pending[--ps->pending_count];
        if (num < 1 || num > doc->max_num || rewrite_find(ctx, num) >= 0)
            continue;
        if (prune_form(ctx, num) < 0)
            return -1;
        const drawing *fd = usage_form(&ps->usage, num);
        for (int32_t g = 0; g < fd->forms_count; g++)
            if (!push_pending(ps, ps->usage.form_list[fd->forms_first + g]))
                return -1;
    }
    return 1;
}

bool prune_guard_hit(const extract_ctx *ctx)
{
    const prune_state *ps = &ctx->prune;
    for (int32_t k = 0; k < ps->guard_count; k++) {
        int32_t num = ps->guards[k];
        if (num < ctx->table_size && ctx->needed[num] == NEED_QUEUED)
            return true;
    }
    return false;
}

void prune_reset(extract_ctx *ctx)
{
    ctx->prune.guard_count = 0;
}
