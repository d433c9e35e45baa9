// The trailer chain. Only these facts are taken from the trailers: the /Root
// object number, for choosing the catalog, the /Info number of the same
// trailer, which outputs carry, whether any trailer or cross-reference
// stream declares /Encrypt, and where the /Encrypt value and the /ID array
// of the trailer that gave /Root stand. Cross-reference entries are never
// read: objects are located by the object scan.
//
// The sections are walked from startxref back through /Prev, newest first,
// and the first one that yields /Root decides: an editor's update (a new
// information dictionary, a new catalog) is read as the document now is,
// not as it was before the edit. After the walk every classic trailer of
// the file is read once more in file order, and the last one in the file
// with a usable /Root decides, because files with broken startxref offsets
// are common and their trailers still name the right catalog.
#include <cstring>

#include "doc/stages.h"
#include "scan/occur.h"
#include "scan/scan.h"

namespace {

// Sections visited through startxref and /Prev; /Prev chains that loop end
// here.
constexpr int SECTION_BUDGET = 64;
// How far a cross-reference stream's dictionary is read as plain text.
constexpr int32_t XREF_STREAM_WINDOW = 512;
constexpr int32_t STARTXREF_TAIL = 2048;
// How far a cross-reference stream's dictionary is followed to its close
// when it names /Encrypt, for the values of /Encrypt and /ID.
constexpr int32_t XREF_DICT_LIMIT = 1 << 20;

// What walk_classic_section returns, in place of a /Prev offset, when the
// section at hand holds no trailer and is read as a cross-reference stream
// instead. (A /Prev stating this very number reads the same way; any other
// negative one ends the walk.)
constexpr int32_t SECTION_NOT_CLASSIC = -2;

// The first occurrence of a four-letter name (/Root, /Info) in a window
// that a number follows, and its number. Trailers without "startxref"
// between them share one window end, and each trailer's window holds the
// windows of the trailers after it: in file order the answer for one is
// the answer for the one before, unless that lies before its start. So an
// occurrence is tried once per window end, not once per trailer; thousands
// of trailers whose names no number follows would otherwise each try every
// later occurrence in the file.
struct number_search {
    occ_search names;
    int32_t window_end;  // the window end the values below hold for, or -1
    int32_t start;       // the start of the last window asked about
    // Every occurrence from start up to here has been tried: none before
    // hit (when there is one) is followed by a number, and hit is.
    int32_t tried_to;
    int32_t hit;    // -1 when none was found up to tried_to
    int32_t value;  // the number after hit
    int64_t tried;  // occurrences tried, in all
};

// Searches repeated for every trailer of the file; files with thousands of
// trailers must not cost thousands of passes.
struct trailer_ctx {
    occ_search startxref;
    number_search root;
    number_search info;
    occ_search encrypt;
    // Bytes of comments the trailers may still step over: the windows of
    // trailers without "startxref" overlap, and one comment may hold
    // thousands of them.
    int64_t comments;
    // Set once a section of the /Prev walk has given /Root: older sections
    // no longer change it.
    bool walk_decided;
};

// Position of the last "startxref" lying wholly within the final 2,048
// bytes, compared as plain bytes; -1 when there is none.
int32_t find_last_startxref(const unsigned char *data, int32_t size)
{
    int32_t low = (size > STARTXREF_TAIL ? size : STARTXREF_TAIL) - STARTXREF_TAIL;
    for (int32_t p = size - 9; p >= low; p--)
        if (std::memcmp(data + p, "startxref", 9) == 0)
            return p;
    return -1;
}

// The next "startxref" at or after from, or the file size.
int32_t window_end(trailer_ctx *ctx, int32_t size, int32_t from)
{
    int32_t b = occ_find_kw(&ctx->startxref, from);
    return b <= 0 ? size : b;
}

// The /Encrypt value at pos: a reference "N G R" or a dictionary.
void read_encrypt_value(const unsigned char *data, int32_t pos, int32_t limit, doc_crypt *c)
{
    int32_t p = skip_space_comments(data, pos, limit);
    if (dict_opens_at(data, p, limit)) {
        int32_t close = find_dict_close(data, limit, p, limit);
        if (close > 0) {
            c->dict_off = p;
            c->dict_end = close + 2;
        }
        return;
    }
    ref_parts parts;
    if (p < limit && is_digit(data[p]) && ref_at(data, p, limit, REF_VALUE, &parts) >= 0) {
        int32_t g = parts.num_end;
        c->dict_num = parts.num;
        c->dict_gen = parse_int_at(data, limit, &g);
    }
}

// Notes where the encryption values of the dictionary opening at s (a
// trailer's or a cross-reference stream's, which gave /Root) stand, before
// the limit: its own /Encrypt and /ID. Only a dictionary found to name
// /Encrypt is walked for them, so that files with thousands of trailers do
// not cost thousands of walks; the values of another trailer are dropped.
void note_crypt(const unsigned char *data, int32_t s, int32_t limit, bool names_encrypt,
                pdf_doc *doc)
{
    doc_crypt *c = &doc->crypt;
    c->dict_num = c->dict_gen = c->dict_off = c->dict_end = c->id_off = c->id_end = -1;
    if (!names_encrypt)
        return;
    int32_t key = find_key_own(data, limit, s, limit, "Encrypt");
    if (key >= 0)
        read_encrypt_value(data, key + 8, limit, c);
    int32_t id = find_key_own(data, limit, s, limit, "ID");
    int32_t p = id < 0 ? limit : skip_space_comments(data, id + 3, limit);
    if (p < limit && data[p] == '[') {
        int32_t end = skip_array(data, p, limit);
        if (end > 0) {
            c->id_off = p;
            c->id_end = end;
        }
    }
}

void number_search_init(number_search *ns, const unsigned char *data, int32_t size,
                        const char *name)
{
    occ_init_name(&ns->names, data, size, name);
    ns->window_end = -1;
    ns->start = ns->tried_to = ns->hit = ns->value = -1;
    ns->tried = 0;
}

// The number after the first occurrence in data[s, b) of the four-letter
// name that ns looks for (/Root, /Info) that a number follows, comments
// stepped over while the allowance lasts; -1 when there is none. Asked
// with the same window end and a start at or after the last one, it goes
// on from what it tried before.
int32_t trailer_number(number_search *ns, const unsigned char *data, int32_t size, int32_t s,
                       int32_t b, int64_t *comments)
{
    if (b != ns->window_end || s < ns->start) {
        ns->window_end = b;
        ns->tried_to = s;
        ns->hit = -1;
    }
    ns->start = s;
    if (ns->hit >= s)
        return ns->value;
    int32_t from = s > ns->tried_to ? s : ns->tried_to;
    for (int32_t n = occ_find_name(&ns->names, from, b); n >= 0;
         n = occ_find_name(&ns->names, n + 1, b)) {
        ns->tried++;
        int32_t v = int_after(data, n + 5, b, size, comments);
        if (v >= 0) {
            ns->hit = n;
            ns->value = v;
            ns->tried_to = n + 1;
            return v;
        }
    }
    ns->hit = -1;
    ns->tried_to = b;
    return -1;
}

// Reads the trailer dictionary after the "trailer" keyword at pos. Its window
// runs from the first '<' to the next "startxref", not to the matching
// ">>": damaged trailers are read as far as their names can be found. In
// the /Prev walk (in_walk) a /Root it yields is taken only when no newer
// section gave one; in the pass over every trailer it always is.
void parse_trailer_dict(trailer_ctx *ctx, const unsigned char *data, int32_t size,
                        int32_t pos, bool in_walk, pdf_doc *doc)
{
    int32_t s = skip_space_comments(data, pos + 7, size, SPACE_PDF, &ctx->comments);
    if (s >= size)
        return;
    int32_t b = window_end(ctx, size, s);
    if (b <= s || data[s] != '<')
        return;
    bool names_encrypt = occ_find_name(&ctx->encrypt, s, b) >= 0;
    int32_t root = in_walk && ctx->walk_decided
                       ? -1
                       : trailer_number(&ctx->root, data, size, s, b, &ctx->comments);
    if (root >= 0) {
        ctx->walk_decided = ctx->walk_decided || in_walk;
        doc->root_num = root;
        doc->info_num = trailer_number(&ctx->info, data, size, s, b, &ctx->comments);
        note_crypt(data, s, b, names_encrypt, doc);
    }
    if (names_encrypt)
        doc->encrypted = 1;
}

// First position at or after x where "trailer" stands (no delimiter is
// required before it), or -1.
int32_t find_trailer_from(const unsigned char *data, int32_t size, int32_t x)
{
    for (int32_t p = x; p < size; p++) {
        const void *hit = std::memchr(data + p, 't', static_cast<size_t>(size - p));
        if (!hit)
            return -1;
        p = static_cast<int32_t>(static_cast<const unsigned char *>(hit) - data);
        if (kw_at(data, p, size, "trailer"))
            return p;
    }
    return -1;
}

// A classic section at x: reads its trailer and returns the /Prev offset,
// -1 when the walk ends here, or SECTION_NOT_CLASSIC when x holds no
// trailer after all and must be read as a cross-reference stream.
int32_t walk_classic_section(trailer_ctx *ctx, const unsigned char *data, int32_t size,
                             int32_t x, pdf_doc *doc)
{
    int32_t t = find_trailer_from(data, size, x);
    if (t < 0)
        return SECTION_NOT_CLASSIC;
    parse_trailer_dict(ctx, data, size, t, true, doc);
    int32_t u = skip_space_comments(data, t + 7, size, SPACE_PDF, &ctx->comments);
    int32_t b = window_end(ctx, size, u);
    int32_t prev = find_name(data, size, u, b, "Prev");
    if (prev < 0)
        return -1;
    return int_after(data, prev + 5, size, size, &ctx->comments);
}

// note_crypt for the dictionary of the cross-reference stream at x, which
// opens within the window [x, w) and is followed to its close, never into
// the stream data.
void note_crypt_xref_stream(const unsigned char *data, int32_t size, int32_t x, int32_t w,
                            bool names_encrypt, pdf_doc *doc)
{
    int32_t s = x;
    while (s < w && !dict_opens_at(data, s, size))
        s++;
    int32_t limit = static_cast<int64_t>(s) + XREF_DICT_LIMIT < size ? s + XREF_DICT_LIMIT : size;
    int32_t close = s < w ? find_dict_close(data, limit, s, limit) : -1;
    note_crypt(data, s, close > 0 ? close + 2 : s, names_encrypt && close > 0, doc);
}

// A cross-reference stream at x, its dictionary read as plain text in the
// 512 bytes from x. Returns the /Prev offset or -1.
int32_t walk_xref_stream(trailer_ctx *ctx, const unsigned char *data, int32_t size, int32_t x,
                         pdf_doc *doc)
{
    int32_t w = static_cast<int64_t>(x) + XREF_STREAM_WINDOW < size ? x + XREF_STREAM_WINDOW : size;
    if (find_name(data, size, x, w, "XRef") < 0)
        return -1;
    bool names_encrypt = find_name(data, size, x, w, "Encrypt") >= 0;
    int32_t r = ctx->walk_decided ? -1 : find_name(data, size, x, w, "Root");
    if (r >= 0) {
        int32_t v = int_after(data, r + 5, w, size);
        if (v > 0) {
            ctx->walk_decided = true;
            doc->root_num = v;
            doc->info_num = trailer_number(&ctx->info, data, size, x, w, &ctx->comments);
            note_crypt_xref_stream(data, size, x, w, names_encrypt, doc);
        }
    }
    if (names_encrypt)
        doc->encrypted = 1;
    int32_t prev = find_name(data, size, x, w, "Prev");
    if (prev < 0)
        return -1;
    return int_after(data, prev + 5, w, size);
}

void walk_sections(trailer_ctx *ctx, const unsigned char *data, int32_t size,
                   int32_t x, pdf_doc *doc)
{
    for (int budget = SECTION_BUDGET; budget > 0; budget--) {
        if (x < 0 || x >= size)
            return;
        int32_t next = SECTION_NOT_CLASSIC;
        if (kw_at(data, x, size, "xref"))
            next = walk_classic_section(ctx, data, size, x, doc);
        if (next == SECTION_NOT_CLASSIC)
            next = walk_xref_stream(ctx, data, size, x, doc);
        x = next;
    }
}

// Every classic trailer of the file, in file order, until one declares
// /Encrypt: those the object scan listed, or those a search finds.
void read_all_trailers(trailer_ctx *ctx, const unsigned char *data, int32_t size,
                       const object_scan *listed, pdf_doc *doc)
{
    if (listed && !listed->trailers_lost) {
        for (int32_t k = 0; k < listed->trailer_count && !doc->encrypted; k++)
            parse_trailer_dict(ctx, data, size, listed->trailers[k], false, doc);
        return;
    }
    for (int32_t t = find_kw(data, size, 0, "trailer"); t >= 0 && !doc->encrypted;
         t = find_kw(data, size, t + 7, "trailer"))
        parse_trailer_dict(ctx, data, size, t, false, doc);
}

}  // namespace

void trailer_read_chain(pdf_doc *doc, const object_scan *listed)
{
    const unsigned char *data = doc->data;
    int32_t size = doc->size;
    int32_t sx = find_last_startxref(data, size);
    if (sx < 0)
        return;
    trailer_ctx ctx;
    ctx.comments = size;
    ctx.walk_decided = false;
    occ_init_kw(&ctx.startxref, data, size, "startxref");
    number_search_init(&ctx.root, data, size, "Root");
    number_search_init(&ctx.info, data, size, "Info");
    occ_init_name(&ctx.encrypt, data, size, "Encrypt");
    int32_t first = int_after(data, sx + 9, size, size);
    if (first >= 0 && first < size)
        walk_sections(&ctx, data, size, first, doc);
    if (!doc->encrypted)
        read_all_trailers(&ctx, data, size, listed, doc);
    doc->trailer_work = ctx.startxref.examined + ctx.root.names.examined +
                        ctx.info.names.examined + ctx.encrypt.examined + ctx.root.tried +
                        ctx.info.tried;
    occ_free(&ctx.startxref);
    occ_free(&ctx.root.names);
    occ_free(&ctx.info.names);
    occ_free(&ctx.encrypt);
}
