// The object index: every "N G obj" header of the file image becomes an
// entry, found by scanning the bytes rather than by trusting the
// cross-reference table, so that damaged, truncated and hand-edited files
// still load. Stream extents and object ends are fixed afterwards, and
// duplicate resolution keeps one definition per object number.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/grow.h"
#include "doc/stages.h"
#include "scan/bytes.h"
#include "scan/occur.h"
#include "scan/scan.h"

namespace {

// A dictionary that never closes makes its search run to the end of the
// file; a file holding thousands of such headers would cost thousands of
// passes over its tail, and so would thousands of headers on one line, each
// followed by a comment running to its end. The searches and the comments
// stepped over of one object scan may cover this many times the file size
// in all, which no intact or merely truncated file comes near; past that, a
// search stops at the next "obj" keyword, since no dictionary of a real file
// holds an object header, and comments are no longer stepped over.
constexpr int64_t DICT_SCAN_BUDGET_FACTOR = 16;

// What endobj_off holds between the object scan and the object-end pass for
// an object whose dictionary did not close (see entry_find_dict).
constexpr int32_t CLOSE_UNKNOWN = -1;
constexpr int32_t CLOSE_NONE = -2;

// "trailer" keywords the scan lists for the trailer stage, at most: files
// with thousands of incremental updates stay far below. A file of more is
// read by the trailer stage's own searches.
constexpr int32_t TRAILER_LIST_LIMIT = 1 << 16;

// True when the "obj" at q has no letter or digit touching it.
bool obj_keyword_at(const unsigned char *data, int32_t size, int32_t q)
{
    if (q < 1 || is_alnum(data[q - 1]))
        return false;
    return q + 3 == size || !is_alnum(data[q + 3]);
}

// True when the "trailer" at p stands as find_kw reads a keyword: no name
// character on either side.
bool trailer_keyword_at(const unsigned char *data, int32_t size, int32_t p)
{
    if (p > 0 && is_name_char(data[p - 1]))
        return false;
    return p + 7 == size || !is_name_char(data[p + 7]);
}

// Whether find_kw would take the keyword at pos: it stands there with no
// name character on either side (or the end of the data after it).
bool keyword_stands_at(const unsigned char *data, int32_t size, int32_t pos, const char *kw)
{
    return pos >= 0 && (pos == 0 || !is_name_char(data[pos - 1])) && kw_at(data, pos, size, kw);
}

// Most objects end with white space and "endobj" right where the search
// for it starts, streams with "endstream" between: the keyword's position
// then, which nothing before it can hold ("endstream" holds no "endobj");
// -1 otherwise, for the search to tell, and also when the first `ready`
// bytes of the file (the bytes read so far) do not decide it.
int32_t endobj_right_after(const unsigned char *data, int32_t size, int32_t ready, int32_t start)
{
    if (start < 0)
        return -1;
    int32_t g = skip_pdf_space(data, start, ready);
    if (static_cast<int64_t>(g) + 9 <= ready && std::memcmp(data + g, "endstream", 9) == 0)
        g = skip_pdf_space(data, g + 9, ready);
    // A keyword cut by what has been read is read again with the rest.
    if (ready < size && static_cast<int64_t>(g) + 6 >= ready)
        return -1;
    return keyword_stands_at(data, size, g, "endobj") ? g : -1;
}

// First byte of stream data: after "stream" and its CR LF, lone CR or LF.
int32_t stream_data_start(const unsigned char *data, int32_t size, int32_t dict_end)
{
    int32_t p = dict_end + 6;
    if (p < size) {
        if (data[p] == '\r') {
            p = dict_end + 7;
            if (dict_end + 7 < size && data[dict_end + 7] == '\n')
                p = dict_end + 8;
        } else if (data[p] == '\n') {
            p = dict_end + 7;
        }
    }
    return p;
}

// A stream's extent taken while its dictionary is still in the processor's
// cache, as the stream-extent pass would take it (index_stream_extents):
// when the first /Length of the dictionary states the length itself, with
// no comment before it, and "endstream" stands after that many bytes of
// data within the bytes read so far. Every other stream is left to that
// pass, in index order: what is decided here spends none of its allowances.
// The "endobj" after the data is noted too, when it stands right there.
void stream_extent_early(const unsigned char *data, int32_t size, int32_t ready, obj_entry *e)
{
    int32_t end = e->dict_end;
    int32_t pos = find_name(data, size, e->dict_off, end, "Length");
    if (pos < 0)
        return;
    int32_t p = skip_pdf_space(data, pos + 7, end);
    if (p >= end || (!is_digit(data[p]) && data[p] != '-'))
        return;
    ref_parts parts;
    if (ref_at(data, p, end, REF_LENGTH, &parts) >= 0 || parts.num_end == p || parts.num < 0)
        return;
    // stream_data_start reads no byte past the start it gives, and the data
    // must end before the bytes read so far: it reads none of the others.
    int32_t data_off = stream_data_start(data, size, end);
    int64_t e_data = static_cast<int64_t>(data_off) + parts.num;
    if (e_data >= ready)
        return;
    int32_t g = skip_space(data, static_cast<int32_t>(e_data), ready, SPACE_GAP);
    if (static_cast<int64_t>(g) + 9 > ready || std::memcmp(data + g, "endstream", 9) != 0)
        return;
    e->data_off = data_off;
    e->data_end = static_cast<int32_t>(e_data);
    e->endobj_off = endobj_right_after(data, size, ready, e->data_end);
}

// Locates the dictionary that opens the body after the "obj" at q and,
// when the dictionary is followed by "stream", marks the entry as a stream.
// For any other object whose dictionary closes, the position of its ">>" is
// kept in endobj_off (CLOSE_UNKNOWN or CLOSE_NONE when it was not found), for
// the object-end pass, which would otherwise walk the dictionary again, and
// in data_end the "endobj" right after it (endobj_right_after), or 0; the
// object-end pass sets both as they are meant to be. A stream's extent is
// taken right away where it can be (stream_extent_early).
//
// Only the first `ready` bytes of the file may have been read. Every read
// of this search is bounded by them, and a read that stops before them
// reads what it would read in the whole file; one that reaches them leaves
// the entry undecided: false, with the entry and the budget as they were.
// With the whole file read, the entry is always decided.
bool entry_find_dict(const unsigned char *data, int32_t size, int32_t ready, int32_t q,
                     obj_entry *e, int64_t *budget)
{
    bool whole = ready == size;
    int64_t left = *budget;
    // Producers write comments after the header ("1 0 obj % entry point").
    int32_t s = skip_space_comments(data, q + 3, ready, SPACE_PDF, &left);
    // (s may be the file size itself, which for the largest inputs leaves
    // no room for s + 1 in 32 bits; before the end of the file it has.)
    if (!whole && s + 1 >= ready)
        return false;
    if (!dict_opens_at(data, s, size)) {
        *budget = left;
        return true;
    }
    bool searches_whole = left > 0;
    int32_t end = size;
    if (!searches_whole) {
        int32_t k = bytes_find(data, q + 3, ready - 3, "obj", 3);
        if (k < 0 && !whole)
            return false;
        end = k < 0 ? size : k + 3;
    }
    int32_t close = find_dict_close(data, size, s, end < ready ? end : ready);
    if (close <= 0 && end > ready)
        return false;
    left -= (close > 0 ? close : end) - s;
    e->dict_off = s;
    if (close <= 0) {
        // Not closing before the end of the file, it closes before no
        // header either; a search cut short by the budget tells nothing.
        e->endobj_off = searches_whole ? CLOSE_NONE : CLOSE_UNKNOWN;
        *budget = left;
        return true;
    }
    int32_t t = skip_space_comments(data, close + 2, ready, SPACE_PDF, &left);
    if (!whole && static_cast<int64_t>(t) + 6 >= ready) {
        e->dict_off = -1;
        return false;
    }
    if (kw_at(data, t, size, "stream")) {
        e->has_stream = 1;
        e->dict_end = t;
        stream_extent_early(data, size, ready, e);
    } else {
        e->endobj_off = close;
        int32_t k = endobj_right_after(data, size, ready, close + 2);
        e->data_end = k > 0 ? k : 0;
    }
    *budget = left;
    return true;
}

// Whether the body search may run within the first `ready` bytes read:
// once searches that had to wait have examined the file size in bytes, the
// remaining entries wait for the whole file, so that a dictionary running
// on over many parts is not walked again for each.
bool bodies_may_run(const pdf_doc *doc, const object_scan *os, int32_t ready)
{
    return ready == doc->size || os->retried <= doc->size;
}

// Locates the dictionary of entry i, unless the bytes read so far leave it
// undecided; the bytes such a try examined count against the retries. A
// stream's dictionary is searched for /ObjStm while it is at hand.
bool entry_locate_body(pdf_doc *doc, object_scan *os, int32_t ready, int32_t q, int32_t i)
{
    obj_entry *e = &doc->objs.items[i];
    if (!entry_find_dict(doc->data, doc->size, ready, q, e, &os->dict_budget)) {
        os->retried += ready - q;
        return false;
    }
    if (e->has_stream && !os->marks_lost)
        os->named_objstm[i] = find_name(doc->data, doc->size, e->dict_off, e->dict_end, "ObjStm") >= 0;
    return true;
}

// Room for entry i's mark; the marks are given up without memory.
void object_scan_add_mark(object_scan *os, int32_t i)
{
    if (os->marks_lost)
        return;
    if (os->marks_count != i ||
        !array_grow(&os->named_objstm, os->marks_count, &os->marks_cap, 256)) {
        std::free(os->named_objstm);
        os->named_objstm = nullptr;
        os->marks_count = os->marks_cap = 0;
        os->marks_lost = 1;
        return;
    }
    os->named_objstm[os->marks_count++] = 0;
}

// Appends the entry of the header whose "obj" stands at q, if one does,
// and locates its dictionary right away when every entry before it has
// its own.
void entry_add_header(pdf_doc *doc, object_scan *os, int32_t ready, int32_t q)
{
    if (!obj_keyword_at(doc->data, doc->size, q))
        return;
    int32_t num_start = 0, gen = 0;
    int32_t num = obj_header_before(doc->data, q, &num_start, &gen);
    if (num <= 0)
        return;
    obj_entry e{};
    e.num = num;
    e.gen = gen;
    e.obj_off = num_start;
    e.dict_off = -1;
    e.dict_end = -1;
    e.endobj_off = CLOSE_UNKNOWN;
    int32_t i = doc->objs.count;
    objvec_push(&doc->objs, e);
    if (doc->objs.count == i)
        return;  // lost; the load fails for want of memory
    object_scan_add_mark(os, i);
    if (os->bodies_done == i && bodies_may_run(doc, os, ready) &&
        entry_locate_body(doc, os, ready, q, i))
        os->bodies_done++;
}

// Notes a "trailer" keyword for the trailer stage; gives the list up once
// it is longer than any real file needs.
void object_scan_note_trailer(object_scan *os, int32_t p)
{
    if (os->trailers_lost)
        return;
    if (os->trailer_count >= TRAILER_LIST_LIMIT ||
        !array_grow(&os->trailers, os->trailer_count, &os->trailer_cap, 16)) {
        std::free(os->trailers);
        os->trailers = nullptr;
        os->trailer_count = os->trailer_cap = 0;
        os->trailers_lost = 1;
        return;
    }
    os->trailers[os->trailer_count++] = p;
}

// Looks for the headers whose keywords lie within the bytes read so far.
void object_scan_headers(pdf_doc *doc, object_scan *os, int32_t ready)
{
    const unsigned char *data = doc->data;
    int32_t size = doc->size;
    // A keyword is judged with the byte after it, so a position is searched
    // once that byte has been read, or when the file ends with the keyword.
    // Both words are looked for in one pass up to where "trailer" may
    // stand; "obj" alone in the few positions after, which the next pass
    // passes over.
    int32_t obj_last = ready == size ? size - 3 : ready - 4;
    int32_t trailer_last = ready == size ? size - 7 : ready - 8;
    int which = 0;
    for (int32_t p = bytes_find_either(data, os->trailer_from, trailer_last, "obj", 3,
                                       "trailer", 7, &which);
         p >= 0;
         p = bytes_find_either(data, p + 1, trailer_last, "obj", 3, "trailer", 7, &which)) {
        if (which == 0 && p >= os->obj_from)
            entry_add_header(doc, os, ready, p);
        else if (which == 1 && trailer_keyword_at(data, size, p))
            object_scan_note_trailer(os, p);
    }
    if (trailer_last + 1 > os->trailer_from)
        os->trailer_from = trailer_last + 1;
    int32_t from = os->obj_from > os->trailer_from ? os->obj_from : os->trailer_from;
    for (int32_t q = bytes_find(data, from, obj_last, "obj", 3); q >= 0;
         q = bytes_find(data, q + 3, obj_last, "obj", 3))
        entry_add_header(doc, os, ready, q);
    if (obj_last + 1 > os->obj_from)
        os->obj_from = obj_last + 1;
}

// Locates the dictionaries of the entries left waiting, in index order
// (the budget is spent in that order), as far as the bytes read so far
// decide them. An entry whose dictionary the bytes read do not decide waits
// for the next part of the file, and every entry after it with it.
void object_scan_bodies(pdf_doc *doc, object_scan *os, int32_t ready)
{
    if (!bodies_may_run(doc, os, ready))
        return;
    for (; os->bodies_done < doc->objs.count; os->bodies_done++) {
        const obj_entry &e = doc->objs.items[os->bodies_done];
        // Read forwards again, the header ends just past its "obj".
        int32_t q = obj_header_skip(doc->data, e.obj_off, doc->size, SPACE_C) - 3;
        if (!entry_locate_body(doc, os, ready, q, os->bodies_done))
            return;
    }
}

}  // namespace

object_scan object_scan_begin(int32_t size)
{
    object_scan os{};
    os.dict_budget = DICT_SCAN_BUDGET_FACTOR * static_cast<int64_t>(size);
    return os;
}

void object_scan_feed(pdf_doc *doc, object_scan *os, int32_t ready)
{
    // Entries left waiting by the last part first: the headers found now
    // are located as they are found when none waits before them.
    object_scan_bodies(doc, os, ready);
    object_scan_headers(doc, os, ready);
}

void object_scan_finish(pdf_doc *doc, object_scan *os)
{
    object_scan_bodies(doc, os, doc->size);
    doc->index_work = DICT_SCAN_BUDGET_FACTOR * static_cast<int64_t>(doc->size) - os->dict_budget;
}

void object_scan_free(object_scan *os)
{
    std::free(os->trailers);
    std::free(os->named_objstm);
    *os = object_scan{};
}

objstm_marks object_scan_marks(const object_scan *os)
{
    if (os->marks_lost)
        return objstm_marks{nullptr, 0};
    return objstm_marks{os->named_objstm, os->marks_count};
}

bool entry_names_objstm(const pdf_doc *doc, const objstm_marks &marks, int32_t i)
{
    const obj_entry &e = doc->objs.items[i];
    if (e.compressed || !e.has_stream)
        return false;
    if (marks.named && i < marks.count)
        return marks.named[i] != 0;
    return find_name(doc->data, doc->size, e.dict_off, e.dict_end, "ObjStm") >= 0;
}

void index_scan_objects(pdf_doc *doc)
{
    object_scan os = object_scan_begin(doc->size);
    object_scan_feed(doc, &os, doc->size);
    object_scan_finish(doc, &os);
    object_scan_free(&os);
}

namespace {

// Entry indices ordered by object number, then by index: finds the first
// definition of a number in index order without a pass over the index.
struct num_order {
    int32_t *idx;
    int32_t count;
};

// The highest object number a counting sort takes on, for a given number of
// entries: numbers are dense in real files (an index of n entries rarely
// goes far beyond n), and a table this size costs no more than twice the
// index of numbers it sorts.
int64_t counting_sort_span(int32_t count)
{
    return 2 * static_cast<int64_t>(count) + 1024;
}

// Sorts idx (the entry indices in order) by number when every number lies
// in 0..span: counts per number, then each entry to its place, in index
// order within a number. False, with idx untouched, when a number lies
// outside or the counts cannot be allocated.
bool num_order_count(const objvec *objs, int32_t *idx)
{
    const obj_entry *items = objs->items;
    int64_t span = counting_sort_span(objs->count);
    int32_t top = 0;
    for (int32_t i = 0; i < objs->count; i++) {
        if (items[i].num < 0 || items[i].num > span)
            return false;
        top = items[i].num > top ? items[i].num : top;
    }
    int32_t *start = static_cast<int32_t *>(std::calloc(static_cast<size_t>(top) + 2, sizeof(int32_t)));
    if (!start)
        return false;
    for (int32_t i = 0; i < objs->count; i++)
        start[items[i].num + 1]++;
    for (int32_t n = 1; n <= top + 1; n++)
        start[n] += start[n - 1];
    for (int32_t i = 0; i < objs->count; i++)
        idx[start[items[i].num]++] = i;
    std::free(start);
    return true;
}

// Sorts the indices of the entries. Leaves idx null when memory runs out.
num_order num_order_build(const objvec *objs)
{
    num_order o{nullptr, objs->count};
    o.idx = static_cast<int32_t *>(std::malloc(sizeof(int32_t) * (objs->count ? objs->count : 1)));
    if (!o.idx || num_order_count(objs, o.idx))
        return o;
    for (int32_t i = 0; i < objs->count; i++)
        o.idx[i] = i;
    const obj_entry *items = objs->items;
    std::sort(o.idx, o.idx + o.count, [items](int32_t a, int32_t b) {
        return items[a].num != items[b].num ? items[a].num < items[b].num : a < b;
    });
    return o;
}

// Index of the first entry with the number, or -1.
int32_t num_order_first(const num_order *o, const objvec *objs, int32_t num)
{
    if (!o->idx) {
        for (int32_t i = 0; i < objs->count; i++)
            if (objs->items[i].num == num)
                return i;
        return -1;
    }
    int32_t lo = 0, hi = o->count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (objs->items[o->idx[mid]].num < num)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < o->count && objs->items[o->idx[lo]].num == num ? o->idx[lo] : -1;
}

// The lookups and searches that stream extents repeat for every stream.
struct extent_ctx {
    num_order order;
    int32_t order_built;
    occ_search endstream;
    // Bytes of comments the length readers may still step over: every
    // stream naming one length object reads its header again, and one
    // dictionary may hold thousands of /Length keys inside one comment.
    int64_t comments;
};

// The length an indirect /Length names: the integer that is the whole body
// of the first definition of object v in the file. -1 when there is none.
int32_t length_object_value(pdf_doc *doc, extent_ctx *ctx, int32_t v)
{
    if (v == 0)
        return -1;
    if (!ctx->order_built) {
        ctx->order = num_order_build(&doc->objs);
        ctx->order_built = 1;
    }
    int32_t i = num_order_first(&ctx->order, &doc->objs, v);
    if (i < 0 || doc->objs.items[i].dict_off >= 0)
        return -1;
    // The header is read with PDF white space between its parts here;
    // comments may stand between it and the value.
    int32_t c = obj_header_skip(doc->data, doc->objs.items[i].obj_off, doc->size, SPACE_PDF);
    c = skip_space_comments(doc->data, c, doc->size, SPACE_PDF, &ctx->comments);
    int32_t len = parse_int_at(doc->data, doc->size, &c);
    return len < 0 ? -1 : len;
}

// The stream's length from its dictionary, or -1 when it has none that can
// be read. Only a direct integer or a reference "V G R" counts.
int32_t stream_length(pdf_doc *doc, extent_ctx *ctx, const obj_entry &e)
{
    const unsigned char *data = doc->data;
    int32_t size = doc->size;
    int32_t end = e.dict_end;
    for (int32_t pos = find_name(data, size, e.dict_off, end, "Length"); pos >= 0;
         pos = find_name(data, size, pos + 1, end, "Length")) {
        int32_t p = skip_space_comments(data, pos + 7, end, SPACE_PDF, &ctx->comments);
        if (p >= end)
            return -1;
        if (!is_digit(data[p]) && data[p] != '-')
            continue;
        ref_parts parts;
        int32_t ref = ref_at(data, p, end, REF_LENGTH, &parts);
        if (parts.num_end == p || parts.num < 0)
            continue;
        return ref >= 0 ? length_object_value(doc, ctx, parts.num) : parts.num;
    }
    return -1;
}

// Where the stream data ends: data_off plus the length when "endstream"
// follows there (after line-end white space), else the "endstream" keyword
// itself, else the end of the file.
int32_t stream_data_end(pdf_doc *doc, extent_ctx *ctx, int32_t data_off, int32_t len)
{
    const unsigned char *data = doc->data;
    int32_t size = doc->size;
    if (len >= 0) {
        int64_t e = static_cast<int64_t>(data_off) + len;
        if (e < size) {
            int32_t g = skip_space(data, static_cast<int32_t>(e), size, SPACE_GAP);
            if (static_cast<int64_t>(g) + 9 <= size && std::memcmp(data + g, "endstream", 9) == 0)
                return static_cast<int32_t>(e);
        }
    }
    int32_t k = occ_find_kw(&ctx->endstream, data_off);
    return k < 0 ? size : k;
}

}  // namespace

void index_stream_extents(pdf_doc *doc)
{
    extent_ctx ctx{};
    ctx.comments = doc->size;
    occ_init_kw(&ctx.endstream, doc->data, doc->size, "endstream");
    for (int32_t i = 0; i < doc->objs.count; i++) {
        obj_entry *e = &doc->objs.items[i];
        if (!e->has_stream || e->data_end > 0)  // none, or taken by the object scan
            continue;
        e->data_off = stream_data_start(doc->data, doc->size, e->dict_end);
        int32_t len = stream_length(doc, &ctx, *e);
        e->data_end = stream_data_end(doc, &ctx, e->data_off, len);
        // While the end of the data is at hand: the "endobj" the object-end
        // pass would find right after it, or -1 for that pass to search.
        e->endobj_off = endobj_right_after(doc->data, doc->size, doc->size, e->data_end);
    }
    std::free(ctx.order.idx);
    occ_free(&ctx.endstream);
}

namespace {

// Where the search for an object's "endobj" starts: past its stream data,
// else past its dictionary, else at its header. A dictionary is skipped
// whole (strings included: an annotation's text may well say "endobj")
// when it closes before the next object's header; a damaged one that does
// not is searched from its "<<", which finds the nearest keyword.
int32_t endobj_search_start(const pdf_doc *doc, int32_t i)
{
    const obj_entry &e = doc->objs.items[i];
    if (e.has_stream)
        return e.data_end;
    if (e.dict_off < 0)
        return e.obj_off;
    int32_t next = i + 1 < doc->objs.count ? doc->objs.items[i + 1].obj_off : doc->size;
    // Bounded by the next header, the search costs no more than the bytes
    // up to it, and finds the same close whenever it lies before it. The
    // object scan's search, bounded by the end of the file, ran the same
    // course up to any close it found: so its close is this one when it
    // lies before the next header, and there is none otherwise.
    int32_t close = e.endobj_off;
    if (close == CLOSE_UNKNOWN)
        close = find_dict_close(doc->data, doc->size, e.dict_off, next);
    return close > 0 && static_cast<int64_t>(close) + 2 <= next ? close + 2 : e.dict_off;
}

}  // namespace

void index_object_ends(pdf_doc *doc)
{
    occ_search endobj;
    occ_init_kw(&endobj, doc->data, doc->size, "endobj");
    for (int32_t i = 0; i < doc->objs.count; i++) {
        obj_entry *e = &doc->objs.items[i];
        int32_t start = endobj_search_start(doc, i);
        // What the object scan or the stream extents found, when the
        // search starts where they looked.
        int32_t k = -1;
        if (e->has_stream) {
            k = e->endobj_off;
        } else {
            if (e->endobj_off > 0 && start == e->endobj_off + 2 && e->data_end > 0)
                k = e->data_end;
            e->data_end = 0;
            if (k < 0)
                k = endobj_right_after(doc->data, doc->size, doc->size, start);
        }
        if (k < 0)
            k = occ_find_kw(&endobj, start);
        e->endobj_off = k < 0 ? doc->size : k;
    }
    occ_free(&endobj);
}

namespace {


bool num_in_range(int32_t num)
{
    return num >= 0 && num <= MAX_OBJ_NUM;
}

// keep[i] = 1 for the definitions that survive: among plain definitions of a
// number the last in the file; a plain definition over every compressed one;
// among compressed ones the last in index order. Works on the entries sorted
// by number, so it needs memory in proportion to the index, not to the
// highest object number. Returns false when memory runs out.
bool dedup_mark(const pdf_doc *doc, const unsigned char *container, unsigned char *keep)
{
    const objvec *objs = &doc->objs;
    num_order o = num_order_build(objs);
    if (!o.idx)
        return false;
    for (int32_t g = 0; g < o.count;) {
        int32_t num = objs->items[o.idx[g]].num;
        int32_t h = g;
        int32_t last_plain = -1, last_comp = -1;
        for (; h < o.count && objs->items[o.idx[h]].num == num; h++) {
            int32_t i = o.idx[h];
            if (objs->items[i].compressed)
                last_comp = i;
            else if (!container[i])
                last_plain = i;
        }
        if (num_in_range(num)) {
            if (last_plain >= 0)
                keep[last_plain] = 1;
            else if (last_comp >= 0)
                keep[last_comp] = 1;
        }
        g = h;
    }
    std::free(o.idx);
    return true;
}

// Without memory for the sort: every plain definition that is not a
// container stays, duplicates included, and a compressed one stays unless a
// plain entry (container or not) has its number.
void dedup_mark_reduced(const pdf_doc *doc, const unsigned char *container, unsigned char *keep)
{
    const objvec *objs = &doc->objs;
    for (int32_t i = 0; i < objs->count; i++) {
        const obj_entry &e = objs->items[i];
        if (!num_in_range(e.num) || container[i])
            continue;
        if (!e.compressed) {
            keep[i] = 1;
            continue;
        }
        bool shadowed = false;
        for (int32_t j = 0; j < objs->count && !shadowed; j++)
            shadowed = !objs->items[j].compressed && objs->items[j].num == e.num;
        keep[i] = shadowed ? 0 : 1;
    }
}

// Table of the first entry for each number; built only when the highest
// number is within the limit for the file's size, since a larger one fails
// the load anyway.
void index_build_lookup(pdf_doc *doc)
{
    if (doc->max_num > obj_num_limit(doc->size))
        return;
    size_t slots = static_cast<size_t>(doc->max_num) + 1;
    doc->by_num = static_cast<int32_t *>(std::malloc(slots * sizeof(int32_t)));
    if (!doc->by_num)
        return;
    for (size_t n = 0; n < slots; n++)
        doc->by_num[n] = -1;
    for (int32_t i = doc->objs.count - 1; i >= 0; i--)
        doc->by_num[doc->objs.items[i].num] = i;
}

}  // namespace

void index_resolve_duplicates(pdf_doc *doc, const objstm_marks &marks)
{
    // A container (a stream whose dictionary names /ObjStm): its objects
    // are represented by the compressed entries made from it, never by the
    // container itself.
    objvec *objs = &doc->objs;
    size_t n = static_cast<size_t>(objs->count);
    unsigned char *flags = static_cast<unsigned char *>(std::calloc(n ? 2 * n : 2, 1));
    unsigned char *container = flags;
    unsigned char *keep = flags ? flags + n : nullptr;
    if (flags) {
        for (int32_t i = 0; i < objs->count; i++)
            container[i] = entry_names_objstm(doc, marks, i);
        if (!dedup_mark(doc, container, keep))
            dedup_mark_reduced(doc, container, keep);
    }
    // Kept entries are a subsequence in index order, so the final index is
    // compacted in place and needs no second array.
    int32_t out = 0;
    doc->max_num = 0;
    for (int32_t i = 0; i < objs->count; i++) {
        bool kept;
        if (flags) {
            kept = keep[i];
        } else {
            // No memory even for the flags: keep every in-range plain
            // definition that is not a container.
            const obj_entry &e = objs->items[i];
            kept = num_in_range(e.num) && !e.compressed && !entry_names_objstm(doc, marks, i);
        }
        if (!kept)
            continue;
        if (objs->items[i].num > doc->max_num)
            doc->max_num = objs->items[i].num;
        objs->items[out++] = objs->items[i];
    }
    objs->count = out;
    std::free(flags);
    index_build_lookup(doc);
}
