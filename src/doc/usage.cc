// What a page draws with (see usage.h).
#include "doc/usage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/grow.h"
#include "content/content.h"
#include "doc/streamdata.h"

namespace {

// A drawing being read: the page or form it is, its names and forms so
// far. Names are gathered here and moved to the usage's tables once the
// drawing is done, so each drawing's names stand together there.
struct reading {
    used_name *names;
    int32_t count;
    int32_t cap;
    int32_t *forms;
    int32_t form_count;
    int32_t form_cap;
    int32_t *seen_forms;  // forms without resources read already for it
    int32_t seen_count;
    int32_t seen_cap;
    int32_t *active;  // forms without resources being read, outermost first
    int32_t active_count;
    int32_t active_cap;
    bool blocked_by_child;
};

void reading_free(reading *r)
{
    std::free(r->names);
    std::free(r->forms);
    std::free(r->seen_forms);
    std::free(r->active);
    *r = reading{};
}

bool in_range(const pdf_doc *doc, int32_t num)
{
    return num >= 1 && num <= doc->max_num;
}

bool is_stream_object(const pdf_doc *doc, int32_t num)
{
    int32_t idx = doc_find(doc, num);
    return idx >= 0 && doc->objs.items[idx].has_stream && !doc->objs.items[idx].compressed;
}

// A resource dictionary and its /Font and /XObject subdictionaries as v
// gives them. False when v or a subdictionary present cannot be read.
bool read_view(val_reader *rd, const pdf_val &v, resource_view *view)
{
    *view = resource_view{};
    view->dict_num = v.kind == VALUE_REF ? v.ref_num : -1;
    if (!val_resolve(rd, v, &view->dict) || view->dict.kind != VALUE_DICT)
        return false;
    const char *const keys[PRUNE_KINDS] = {"Font", "XObject"};
    pdf_val found[PRUNE_KINDS];
    val_dict_pick(rd, view->dict, keys, PRUNE_KINDS, found);
    for (int k = 0; k < PRUNE_KINDS; k++) {
        view->sub_num[k] = found[k].kind == VALUE_REF ? found[k].ref_num : -1;
        if (found[k].kind == VALUE_NONE)
            continue;
        if (!val_resolve(rd, found[k], &view->sub[k]) || view->sub[k].kind != VALUE_DICT)
            return false;
    }
    return true;
}

// Whether a form's, font's or appearance's own resources are those some
// page draws with: its dictionary, or its /Font or /XObject, named by a
// page.
bool view_is_shared(const doc_usage *u, const resource_view &view)
{
    if (in_range(u->doc, view.dict_num) && u->named[view.dict_num] > 0)
        return true;
    for (int k = 0; k < PRUNE_KINDS; k++)
        if (in_range(u->doc, view.sub_num[k]) && u->named[view.sub_num[k]] > 0)
            return true;
    return false;
}

// The page's resources as a value: a reference, or its inline text.
pdf_val page_resources_value(const page_entry &pe)
{
    pdf_val v{};
    if (!pe.has_resources)
        return v;
    if (pe.resources_num > 0) {
        v.kind = VALUE_REF;
        v.ref_num = pe.resources_num;
        return v;
    }
    if (!pe.resources_text || pe.resources_len < 4)
        return v;
    v.buf = reinterpret_cast<const unsigned char *>(pe.resources_text);
    v.start = 0;
    v.end = pe.resources_len;
    v.limit = pe.resources_len;
    v.src = string_source{pe.resources_from_num, pe.resources_from_gen, pe.resources_from_compressed};
    v.kind = dict_opens_at(v.buf, 0, v.end) ? VALUE_DICT : VALUE_NONE;
    return v;
}

void count_named(doc_usage *u, int32_t num)
{
    if (in_range(u->doc, num) && u->named[num] < 2)
        u->named[num]++;
}

// The value of the key whose decoded bytes are name, in a subdictionary.
bool find_key(doc_usage *u, const pdf_val &dict, const unsigned char *name, int32_t len,
              pdf_val *value)
{
    int32_t cursor = 0;
    pdf_val key;
    while (val_dict_next(&u->rd, dict, &cursor, &key, value)) {
        unsigned char buf[256];
        int32_t n = key.end - key.start - 1;
        if (n < len || n > static_cast<int32_t>(sizeof buf))
            continue;
        int32_t decoded = 0;
        if (decode_name(key.buf, key.start, key.end, buf, static_cast<int32_t>(sizeof buf),
                        &decoded) >= 0 &&
            decoded == len && std::memcmp(buf, name, static_cast<size_t>(len)) == 0)
            return value->kind != VALUE_NONE;
    }
    return false;
}

// How many keys a subdictionary has.
int32_t key_count(doc_usage *u, const pdf_val &dict)
{
    int32_t n = 0;
    int32_t cursor = 0;
    pdf_val key;
    pdf_val value;
    while (val_dict_next(&u->rd, dict, &cursor, &key, &value))
        n++;
    return n;
}

// Decodes stream object num for reading, within the allowance.
int decode_for_reading(doc_usage *u, int32_t num, const pdf_val &dict, unsigned char **data,
                       size_t *len)
{
    int64_t left = u->allowance - u->decoded;
    if (left <= 0)
        return -1;
    if (left > PRUNE_CONTENT_LIMIT)
        left = PRUNE_CONTENT_LIMIT;
    uint64_t work = 0;
    int rc = stream_decode(&u->rd, num, dict, static_cast<size_t>(left), data, len, &work);
    u->decoded += static_cast<int64_t>(work);
    return rc;
}

bool add_name(reading *r, int32_t kind, int32_t off, int32_t len)
{
    if (!array_grow(&r->names, r->count, &r->cap, 16))
        return false;
    r->names[r->count++] = used_name{kind, off, len};
    return true;
}

bool add_unique(int32_t **list, int32_t *count, int32_t *cap, int32_t num)
{
    for (int32_t i = 0; i < *count; i++)
        if ((*list)[i] == num)
            return true;
    if (!array_grow(list, *count, cap, 8))
        return false;
    (*list)[(*count)++] = num;
    return true;
}

bool read_content(doc_usage *u, const unsigned char *data, size_t len, const resource_view &view,
                  reading *r, int32_t depth);

int32_t read_form_drawing(doc_usage *u, int32_t num, int32_t depth);

// Reads the content of stream object num with the drawing's resources:
// a form or glyph or appearance without resources of its own.
bool read_stream_with(doc_usage *u, int32_t num, const resource_view &view, reading *r,
                      int32_t depth)
{
    pdf_val dict;
    if (depth >= PRUNE_DEPTH_LIMIT || !is_stream_object(u->doc, num) ||
        !val_object(&u->rd, num, &dict))
        return false;
    unsigned char *data = nullptr;
    size_t len = 0;
    if (decode_for_reading(u, num, dict, &data, &len) < 0)
        return false;
    bool ok = read_content(u, data, len, view, r, depth + 1);
    std::free(data);
    return ok;
}

// A stream drawn with the page's resources unless it has its own: read
// with them, or, with resources of its own, checked not to be the shared
// ones (which it would bring back whole).
bool read_child(doc_usage *u, int32_t num, const resource_view &view, reading *r, int32_t depth)
{
    pdf_val dict;
    pdf_val res;
    if (!is_stream_object(u->doc, num) || !val_object(&u->rd, num, &dict))
        return false;
    if (!val_dict_get(&u->rd, dict, "Resources", &res))
        return read_stream_with(u, num, view, r, depth);
    resource_view own;
    if (!read_view(&u->rd, res, &own) || view_is_shared(u, own)) {
        r->blocked_by_child = true;
        return false;
    }
    return true;
}

// A form XObject the drawing draws: read with the drawing's resources
// when it has none of its own (each once per drawing); pruned by its own
// content when its own resources are shared; else nothing to do.
bool read_form(doc_usage *u, int32_t num, const pdf_val &dict, const resource_view &view,
               reading *r, int32_t depth)
{
    pdf_val res;
    if (!val_dict_get(&u->rd, dict, "Resources", &res)) {
        // A form drawing itself, through others or not, draws without end:
        // no drawing of it is certain.
        for (int32_t i = 0; i < r->active_count; i++)
            if (r->active[i] == num)
                return false;
        for (int32_t i = 0; i < r->seen_count; i++)
            if (r->seen_forms[i] == num)
                return true;
        if (!array_grow(&r->active, r->active_count, &r->active_cap, 8))
            return false;
        r->active[r->active_count++] = num;
        bool ok = read_stream_with(u, num, view, r, depth);
        r->active_count--;
        return ok && add_unique(&r->seen_forms, &r->seen_count, &r->seen_cap, num);
    }
    resource_view own;
    if (!read_view(&u->rd, res, &own))
        return false;
    if (!view_is_shared(u, own))
        return true;
    int32_t f = read_form_drawing(u, num, depth + 1);
    if (f < 0 || u->forms[f].state != DRAW_SOME)
        return false;
    return add_unique(&r->forms, &r->form_count, &r->form_cap, num);
}

// A font the drawing uses: a Type 3 font draws its glyphs with the
// drawing's resources unless it has its own.
bool read_font(doc_usage *u, const pdf_val &value, const resource_view &view, reading *r,
               int32_t depth)
{
    pdf_val font;
    pdf_val subtype;
    if (!val_resolve(&u->rd, value, &font) || font.kind != VALUE_DICT)
        return true;  // nothing drawn with the resources: copied as it stands
    if (!val_dict_lookup(&u->rd, font, "Subtype", &subtype) || !val_is_name(subtype, "Type3"))
        return true;
    pdf_val res;
    if (val_dict_get(&u->rd, font, "Resources", &res)) {
        resource_view own;
        if (!read_view(&u->rd, res, &own) || view_is_shared(u, own)) {
            r->blocked_by_child = true;
            return false;
        }
        return true;
    }
    pdf_val procs;
    if (!val_dict_lookup(&u->rd, font, "CharProcs", &procs) || procs.kind != VALUE_DICT)
        return false;
    int32_t cursor = 0;
    pdf_val key;
    pdf_val glyph;
    while (val_dict_next(&u->rd, procs, &cursor, &key, &glyph))
        if (glyph.kind != VALUE_REF || !read_stream_with(u, glyph.ref_num, view, r, depth))
            return false;
    return true;
}

// The content's names each once, by (use, bytes): a page names its font
// in every Tf. Returns their indices in order, or null without memory.
int32_t *unique_names(const content_names *cn, int32_t *count)
{
    *count = 0;
    int32_t *order = static_cast<int32_t *>(std::malloc(static_cast<size_t>(cn->count + 1) * sizeof(int32_t)));
    if (!order)
        return nullptr;
    for (int32_t i = 0; i < cn->count; i++)
        order[i] = i;
    auto less = [cn](int32_t a, int32_t b) {
        const content_name &x = cn->items[a];
        const content_name &y = cn->items[b];
        if (x.use != y.use)
            return x.use < y.use;
        int32_t n = x.len < y.len ? x.len : y.len;
        int c = n > 0 ? std::memcmp(cn->arena + x.off, cn->arena + y.off, static_cast<size_t>(n)) : 0;
        return c != 0 ? c < 0 : x.len < y.len;
    };
    std::sort(order, order + cn->count, less);
    int32_t kept = 0;
    for (int32_t i = 0; i < cn->count; i++)
        if (kept == 0 || less(order[kept - 1], order[i]))
            order[kept++] = order[i];
    *count = kept;
    return order;
}

// Reads a content with the drawing's resources: every Tf and Do name must
// be a key of its subdictionary, and what it names is followed.
bool read_content(doc_usage *u, const unsigned char *data, size_t len, const resource_view &view,
                  reading *r, int32_t depth)
{
    content_names cn{};
    int32_t count = 0;
    int32_t *order = nullptr;
    bool ok = content_scan(data, len, &cn) == 0 && (order = unique_names(&cn, &count)) != nullptr;
    for (int32_t i = 0; ok && i < count; i++) {
        const content_name &c = cn.items[order[i]];
        int32_t kind = c.use == USE_FONT ? PRUNE_FONT : PRUNE_XOBJECT;
        const unsigned char *name = content_name_bytes(&cn, order[i]);
        pdf_val value;
        // A name the dictionary lacks cannot be resolved: keep everything.
        if (view.sub[kind].kind != VALUE_DICT || !find_key(u, view.sub[kind], name, c.len, &value)) {
            ok = false;
            break;
        }
        int32_t off = byte_pool_append(&u->pool, name, c.len);
        if (off < 0 || !add_name(r, kind, off, c.len)) {
            ok = false;
            break;
        }
        if (kind == PRUNE_FONT) {
            ok = read_font(u, value, view, r, depth);
            continue;
        }
        pdf_val xobj;
        pdf_val subtype;
        if (value.kind != VALUE_REF || !val_resolve(&u->rd, value, &xobj) || xobj.kind != VALUE_DICT)
            continue;  // no stream: copied as it stands, drawing nothing
        if (val_dict_lookup(&u->rd, xobj, "Subtype", &subtype) && val_is_name(subtype, "Form"))
            ok = read_form(u, value.ref_num, xobj, view, r, depth);
    }
    std::free(order);
    content_names_free(&cn);
    return ok;
}

bool name_less(const doc_usage *u, const used_name &a, const used_name &b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind;
    int32_t n = a.len < b.len ? a.len : b.len;
    int c = n > 0 ? std::memcmp(u->pool.data + a.off, u->pool.data + b.off, static_cast<size_t>(n)) : 0;
    return c != 0 ? c < 0 : a.len < b.len;
}

bool name_equal(const doc_usage *u, const used_name &a, const used_name &b)
{
    return a.kind == b.kind && a.len == b.len &&
           (a.len == 0 ||
            std::memcmp(u->pool.data + a.off, u->pool.data + b.off, static_cast<size_t>(a.len)) == 0);
}

// Moves a reading's names (sorted, each once) and forms into the usage's
// tables as drawing d's. False without memory.
bool settle(doc_usage *u, reading *r, drawing *d)
{
    std::sort(r->names, r->names + r->count,
              [u](const used_name &a, const used_name &b) { return name_less(u, a, b); });
    int32_t kept = 0;
    for (int32_t i = 0; i < r->count; i++)
        if (kept == 0 || !name_equal(u, r->names[kept - 1], r->names[i]))
            r->names[kept++] = r->names[i];
    d->first = u->name_count;
    d->count = kept;
    for (int32_t i = 0; i < kept; i++) {
        if (!array_grow(&u->names, u->name_count, &u->name_cap, 64))
            return false;
        u->names[u->name_count++] = r->names[i];
    }
    d->forms_first = u->form_list_count;
    d->forms_count = r->form_count;
    for (int32_t i = 0; i < r->form_count; i++) {
        if (!array_grow(&u->form_list, u->form_list_count, &u->form_list_cap, 16))
            return false;
        u->form_list[u->form_list_count++] = r->forms[i];
    }
    return true;
}

// Whether the names leave something of the resources out: a drawing that
// uses every font and XObject of its resources, and prunes no form, is
// written as it is.
bool prunes_something(doc_usage *u, const drawing &d, const resource_view &view)
{
    if (d.forms_count > 0)
        return true;
    int32_t used[PRUNE_KINDS] = {0, 0};
    for (int32_t i = d.first; i < d.first + d.count; i++)
        used[u->names[i].kind]++;
    for (int k = 0; k < PRUNE_KINDS; k++)
        if (view.sub[k].kind == VALUE_DICT && key_count(u, view.sub[k]) > used[k])
            return true;
    return false;
}

// The page's content streams, read as one.
bool read_page_contents(doc_usage *u, const pdf_val &page, const resource_view &view, reading *r)
{
    pdf_val contents;
    if (!val_dict_get(&u->rd, page, "Contents", &contents))
        return true;  // no content draws nothing
    int32_t streams[1];
    int32_t count = 0;
    pdf_val list;
    if (contents.kind == VALUE_REF && is_stream_object(u->doc, contents.ref_num)) {
        streams[0] = contents.ref_num;
        count = 1;
    } else if (!val_resolve(&u->rd, contents, &list) || list.kind != VALUE_ARRAY) {
        return false;
    }
    // The streams joined by line feeds, decoded one by one.
    unsigned char *joined = nullptr;
    size_t joined_len = 0;
    bool ok = true;
    int32_t cursor = 0;
    for (int32_t k = 0; ok; k++) {
        int32_t num;
        if (count == 1) {
            if (k > 0)
                break;
            num = streams[0];
        } else {
            pdf_val item;
            if (!val_array_next(&u->rd, list, &cursor, &item))
                break;
            if (item.kind != VALUE_REF || !is_stream_object(u->doc, item.ref_num)) {
                ok = false;
                break;
            }
            num = item.ref_num;
        }
        pdf_val dict;
        unsigned char *data = nullptr;
        size_t len = 0;
        if (!val_object(&u->rd, num, &dict) || decode_for_reading(u, num, dict, &data, &len) < 0) {
            ok = false;
            break;
        }
        unsigned char *grown = nullptr;
        if (joined_len + len + 1 <= static_cast<size_t>(PRUNE_CONTENT_LIMIT))
            grown = static_cast<unsigned char *>(std::realloc(joined, joined_len + len + 1));
        if (!grown) {
            std::free(data);
            ok = false;
            break;
        }
        joined = grown;
        if (len > 0)
            std::memcpy(joined + joined_len, data, len);
        joined[joined_len + len] = '\n';
        joined_len += len + 1;
        std::free(data);
    }
    if (ok && joined)
        ok = read_content(u, joined, joined_len, view, r, 0);
    std::free(joined);
    return ok;
}

// The appearance streams of the page's annotations: each without
// resources of its own is read with the page's.
bool read_page_appearances(doc_usage *u, const pdf_val &page, const resource_view &view,
                           reading *r)
{
    pdf_val annots;
    if (!val_dict_lookup(&u->rd, page, "Annots", &annots))
        return true;
    if (annots.kind != VALUE_ARRAY)
        return false;
    int32_t cursor = 0;
    pdf_val item;
    while (val_array_next(&u->rd, annots, &cursor, &item)) {
        pdf_val annot;
        pdf_val ap;
        if (!val_resolve(&u->rd, item, &annot) || annot.kind != VALUE_DICT ||
            !val_dict_lookup(&u->rd, annot, "AP", &ap) || ap.kind != VALUE_DICT)
            continue;
        const char *const keys[] = {"N", "R", "D"};
        pdf_val found[3];
        val_dict_pick(&u->rd, ap, keys, 3, found);
        for (int k = 0; k < 3; k++) {
            if (found[k].kind == VALUE_NONE)
                continue;
            if (found[k].kind == VALUE_REF && is_stream_object(u->doc, found[k].ref_num)) {
                if (!read_child(u, found[k].ref_num, view, r, 0))
                    return false;
                continue;
            }
            pdf_val states;
            if (!val_resolve(&u->rd, found[k], &states) || states.kind != VALUE_DICT)
                return false;
            int32_t sc = 0;
            pdf_val key;
            pdf_val stream;
            while (val_dict_next(&u->rd, states, &sc, &key, &stream))
                if (stream.kind != VALUE_REF || !read_child(u, stream.ref_num, view, r, 0))
                    return false;
        }
    }
    return true;
}

// Whether page-list entry i shares its resources: inherited from a pages
// node, or its dictionary or /Font or /XObject named by another page too.
bool page_shares(doc_usage *u, int32_t i, const resource_view &view, const pdf_val &page)
{
    pdf_val own;
    if (!val_dict_get(&u->rd, page, "Resources", &own))
        return true;
    const page_entry &pe = u->doc->pages.items[i];
    if (pe.resources_num <= 0 && pe.resources_from_num != pe.num)
        return true;
    if (in_range(u->doc, view.dict_num) && u->named[view.dict_num] > 1)
        return true;
    for (int k = 0; k < PRUNE_KINDS; k++)
        if (in_range(u->doc, view.sub_num[k]) && u->named[view.sub_num[k]] > 1)
            return true;
    return false;
}

int32_t read_form_drawing(doc_usage *u, int32_t num, int32_t depth)
{
    if (!u->form_of) {
        size_t n = static_cast<size_t>(u->doc->max_num) + 1;
        u->form_of = static_cast<int32_t *>(std::malloc(n * sizeof(int32_t)));
        if (!u->form_of)
            return -1;
        for (size_t k = 0; k < n; k++)
            u->form_of[k] = -1;
    }
    if (!in_range(u->doc, num))
        return -1;
    if (u->form_of[num] >= 0)
        return u->form_of[num];  // done, or DRAW_BUSY in a cycle
    if (depth >= PRUNE_DEPTH_LIMIT || !array_grow(&u->forms, u->form_count, &u->form_cap, 16))
        return -1;
    int32_t f = u->form_count++;
    u->forms[f] = drawing{};
    u->forms[f].state = DRAW_BUSY;
    u->form_of[num] = f;
    pdf_val form;
    resource_view view;
    reading r{};
    bool ok = usage_form_resources(u, num, &form, &view);
    unsigned char *data = nullptr;
    size_t len = 0;
    if (ok)
        ok = decode_for_reading(u, num, form, &data, &len) == 0;
    if (ok)
        ok = read_content(u, data, len, view, &r, depth);
    std::free(data);
    drawing d{};
    d.state = ok && settle(u, &r, &d) ? DRAW_SOME : DRAW_ALL;
    if (d.state == DRAW_SOME && !prunes_something(u, d, view))
        d.state = DRAW_ALL;
    reading_free(&r);
    u->forms[f] = d;
    return f;
}

}  // namespace

void usage_init(doc_usage *u, const pdf_doc *doc)
{
    *u = doc_usage{};
    u->doc = doc;
    u->rd = val_reader_begin(doc);
    u->allowance = PRUNE_DECODE_BASE + PRUNE_DECODE_FACTOR * static_cast<int64_t>(doc->size);
    size_t n = static_cast<size_t>(doc->max_num) + 1;
    u->named = static_cast<unsigned char *>(std::calloc(n, 1));
    unsigned char *seen = static_cast<unsigned char *>(std::calloc(n, 1));
    u->pages = static_cast<drawing *>(
        std::calloc(static_cast<size_t>(doc->pages.count) + 1, sizeof(drawing)));
    if (!u->named || !seen || !u->pages) {
        std::free(seen);
        u->unusable = 1;
        return;
    }
    for (int32_t i = 0; i < doc->pages.count; i++) {
        const page_entry &pe = doc->pages.items[i];
        if (!in_range(doc, pe.num) || seen[pe.num])
            continue;
        seen[pe.num] = 1;
        resource_view view;
        if (!read_view(&u->rd, page_resources_value(pe), &view))
            continue;
        count_named(u, view.dict_num);
        for (int k = 0; k < PRUNE_KINDS; k++)
            count_named(u, view.sub_num[k]);
    }
    std::free(seen);
}

void usage_free(doc_usage *u)
{
    std::free(u->named);
    std::free(u->pages);
    std::free(u->form_of);
    std::free(u->forms);
    std::free(u->names);
    std::free(u->form_list);
    byte_pool_free(&u->pool);
    *u = doc_usage{};
}

bool usage_page_resources(doc_usage *u, int32_t i, resource_view *view)
{
    if (i < 0 || i >= u->doc->pages.count)
        return false;
    return read_view(&u->rd, page_resources_value(u->doc->pages.items[i]), view);
}

bool usage_form_resources(doc_usage *u, int32_t num, pdf_val *form, resource_view *view)
{
    pdf_val res;
    return is_stream_object(u->doc, num) && val_object(&u->rd, num, form) &&
           val_dict_get(&u->rd, *form, "Resources", &res) && read_view(&u->rd, res, view);
}

const drawing *usage_page(doc_usage *u, int32_t i)
{
    static const drawing whole = {DRAW_ALL, 0, 0, 0, 0, 0};
    if (u->unusable || i < 0 || i >= u->doc->pages.count)
        return &whole;
    drawing *d = &u->pages[i];
    if (d->state != DRAW_UNREAD)
        return d;
    d->state = DRAW_ALL;
    const page_entry &pe = u->doc->pages.items[i];
    pdf_val page;
    resource_view view;
    if (!pe.has_resources || !val_object(&u->rd, pe.num, &page) || page.kind != VALUE_DICT ||
        !usage_page_resources(u, i, &view) || !page_shares(u, i, view, page))
        return d;
    reading r{};
    bool ok = read_page_contents(u, page, view, &r) && read_page_appearances(u, page, view, &r);
    drawing done{};
    done.blocked_by_child = r.blocked_by_child;
    done.state = ok && settle(u, &r, &done) ? DRAW_SOME : DRAW_ALL;
    if (done.state == DRAW_SOME && !prunes_something(u, done, view))
        done.state = DRAW_ALL;
    reading_free(&r);
    u->pages[i] = done;
    return &u->pages[i];
}

const drawing *usage_form(doc_usage *u, int32_t num)
{
    static const drawing whole = {DRAW_ALL, 0, 0, 0, 0, 0};
    if (!u->form_of || !in_range(u->doc, num) || u->form_of[num] < 0)
        return &whole;
    return &u->forms[u->form_of[num]];
}

bool usage_names_key(const doc_usage *u, const drawing *d, int32_t kind, const pdf_val &key)
{
    if (key.kind != VALUE_NAME)
        return false;
    unsigned char buf[256];
    int32_t len = 0;
    if (decode_name(key.buf, key.start, key.end, buf, static_cast<int32_t>(sizeof buf), &len) < 0 ||
        len > static_cast<int32_t>(sizeof buf))
        return false;
    const used_name *lo = u->names + d->first;
    const used_name *hi = lo + d->count;
    // Binary search by (kind, bytes).
    while (lo < hi) {
        const used_name *mid = lo + (hi - lo) / 2;
        int c = mid->kind != kind ? (mid->kind < kind ? -1 : 1) : 0;
        if (c == 0) {
            int32_t n = mid->len < len ? mid->len : len;
            c = n > 0 ? std::memcmp(u->pool.data + mid->off, buf, static_cast<size_t>(n)) : 0;
            if (c == 0)
                c = mid->len < len ? -1 : mid->len > len ? 1 : 0;
        }
        if (c == 0)
            return true;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return false;
}
