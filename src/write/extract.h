// The writer's own parts: the extraction's working record, page dictionary
// rewriting, the catalog's carried entries, the reference scan and the safe
// save. Only src/write/ (and the tests that reach inside it) use this; the
// rest of the library writes through write.h: doc_extract_pages for one
// file, a page_series for many.
#ifndef ROREZIDE_WRITE_EXTRACT_H
#define ROREZIDE_WRITE_EXTRACT_H

#include <cstdint>

#include "crypt/objcrypt.h"
#include "doc/doc.h"
#include "doc/form.h"
#include "doc/nav.h"
#include "doc/usage.h"
#include "write/buf.h"
#include "write/write.h"

struct page_entry;

// ---- Strings that change object (reencrypt.cc) ------------------------------

// How the strings of a text change on the way out. While active is 0 the
// text is copied unchanged: the document's strings are not encrypted, or
// the text stays in the object it came from.
struct string_keys {
    int32_t active;
    int32_t from_plain;  // the source strings are not encrypted
    objcrypt_key from;
    objcrypt_key to;
    int32_t to_num;  // the object the text now stands in
    int32_t to_gen;
};

// The keys for text from `from` written into object to_num, generation
// to_gen.
string_keys string_keys_for(const pdf_doc *doc, const string_source &from, int32_t to_num,
                            int32_t to_gen);

// Appends text[0, len), each literal or hex string in it decrypted with the
// source's key and encrypted with the target's, written as a hex string;
// the bytes around the strings are copied unchanged, and so is the whole
// text when keys is null or inactive. Sets out->lost when memory runs out.
void recrypt_append(out_buf *out, const unsigned char *text, int32_t len,
                    const string_keys *keys);

// ---- Page dictionaries (pagedict.cc) ----------------------------------------

// Writes the page dictionary text[start, end) (from its "<<" through its
// ">>") anew: every top-level entry but /Parent copied unchanged, then
// /Parent naming parent_num, then the inherited media box, crop box,
// rotation and resources the dictionary does not state itself (inherited
// indirect resources named with resources_gen). The page's own entries
// pass through recrypt_append with own_keys, inherited inline resources
// with resources_keys (either may be null). A page whose resources are
// pruned gets the pruned dictionary, whose strings are already those of
// the object written, in place of its own /Resources and inherited ones.
// Returns the result of the last append.
unsigned char *rebuild_page_dict(out_buf *buf, const unsigned char *text, int32_t start,
                                 int32_t end, int32_t parent_num, const page_entry &page,
                                 int32_t resources_gen = 0, const string_keys *own_keys = nullptr,
                                 const string_keys *resources_keys = nullptr,
                                 const out_buf *pruned = nullptr);

// What an output's new catalog carries over from the input's catalog, byte
// for byte: the values of /OCProperties when it is a reference, a
// dictionary or an array; of /Lang when it is a string, a hex string or a
// reference; of /PageLayout and /PageMode when they are names; of
// /ViewerPreferences when it is a dictionary or a reference; of /Metadata
// when it is a reference. A null value is absent. The form (/AcroForm) is
// narrowed to the pages of each file (form.cc), and the navigation is
// written anew (nav.cc).
enum {
    CARRY_OCPROPERTIES,
    CARRY_LANG,
    CARRY_PAGELAYOUT,
    CARRY_PAGEMODE,
    CARRY_VIEWERPREFERENCES,
    CARRY_METADATA,
    CARRY_COUNT
};
struct catalog_carry {
    const unsigned char *value[CARRY_COUNT];
    int32_t len[CARRY_COUNT];
};

// The key each carried value stands under: "/OCProperties", "/Lang", ...
extern const char *const CARRY_KEYS[CARRY_COUNT];

// Finds the carried values in the catalog the load chose (none when the
// page tree hangs directly from the trailer's root node).
void catalog_carry_find(const pdf_doc *doc, catalog_carry *carry);

// What the needed map holds for an object number. A pages node of the
// input, or a page of its page list, starts out blocked: references found
// in copied text never lead into the input's page tree, so an output holds
// its own pages and what they use, not the whole document. A blocked
// number that written text names becomes NEED_NAMED: it is never written,
// but the cross-reference table lists it as free, so that readers take the
// reference (a link's /Dest, an annotation's /P) for null without
// searching for it. The chosen pages are queued as seeds whatever their
// state.
enum need_state : unsigned char {
    NEED_NONE = 0,
    NEED_QUEUED = 1,
    NEED_BLOCKED = 2,
    NEED_NAMED = 3,
};

// Notes every object number N in 1..max_num referenced as "N G R" in
// text[0, length): one in state NEED_NONE becomes NEED_QUEUED and one in
// NEED_BLOCKED becomes NEED_NAMED, and either is appended to
// worklist[*count]. Strings, hex strings and comments hide what they hold.
void scan_refs(const unsigned char *text, int32_t length, int32_t max_num,
               unsigned char *needed, int32_t *worklist, int32_t *count);

// Writes the len bytes of an assembled file to path so that a failure
// leaves whatever stood at path unchanged (see save.cc for the targets
// written in place). 1 on success; 0 with one message set.
int save_output(const unsigned char *data, uint64_t len, const char *path);

// Positions in the output are 32-bit: a file whose objects or
// cross-reference table would start at 2 GiB or beyond is refused.
constexpr uint64_t OUTPUT_POS_LIMIT = UINT64_C(0x80000000);

// Lists of the object numbers each index entry references, recorded the
// first time the closure scans the entry, so that later files written
// from the same document replay them instead of scanning again.
struct ref_cache {
    int32_t *first;  // per index entry: start in nums, -1 while not scanned
    int32_t *count;  // per index entry: numbers recorded
    int32_t *nums;
    int32_t used;
    int32_t cap;
    int32_t off;  // 1 once memory ran out: entries are then scanned directly
};

// Texts a file writes in place of an input object's bytes (a form narrowed
// to the fields kept, a field without the kids left out): the closure scans
// them instead of the input's object, and the object is written with them.
// Their strings come from src and are made the strings of the object they
// are written as.
struct rewrite_entry {
    int32_t num;  // the object written with the text, or -1 for text of the new catalog
    uint64_t off;  // in rewrite_set::text
    int32_t len;
    string_source src;
};

struct rewrite_set {
    rewrite_entry *items;
    int32_t count;
    int32_t cap;
    // The entries of objects, by object number: a file rewrites a handful,
    // so a search costs less than a table the size of the document's.
    int32_t *by_num;
    int32_t by_num_count;
    int32_t by_num_cap;
    out_buf text;
};

// What the form writer keeps for the files of one call: the form as read,
// and the fields kept for the current file.
struct form_state {
    doc_form form;
    val_reader rd;  // the reads of every file of the call spend its allowance
    int32_t *kept;  // the objects kept for the current file, marked in form.tree
    int32_t kept_count;
    int32_t kept_cap;
    int32_t catalog_text;  // index in rewrites of a direct /AcroForm narrowed, or -1
    int32_t in_catalog;    // the new catalog names the form
};

// What the navigation writer keeps for the files of one call: the
// navigation as read, and what the current file writes of it.
struct nav_state {
    doc_nav nav;
    int32_t read;  // nav was read (on the first file)
    // Outline items kept, ascending (document order), with a per-item mark
    // and position, and per kept item its links in the new tree.
    unsigned char *item_kept;
    int32_t *item_pos;
    int32_t *kept;
    int32_t kept_count;
    int32_t kept_cap;
    int32_t *links;  // NAV_LINKS ints per kept item
    int32_t links_cap;
    int32_t top_visible;
    // Named destinations kept, ascending (key order), then split by form.
    int32_t *names;
    int32_t name_count;
    int32_t name_cap;
    int32_t dict_count;  // kept names from the /Dests dictionary
    // Numbers of the new objects, -1 where absent.
    int32_t outline_num;
    int32_t dests_num;
    int32_t tree_num;    // the root of the name tree; its other nodes follow
    int32_t tree_nodes;
    int32_t labels_num;
    int32_t open_page;   // the page the open action leads to, or -1
};

// What the pruning of shared resources keeps for the files of one call:
// what each page draws with (read once per call), the scratch text of a
// pruned dictionary, and per file the shared objects its pruned drawings
// leave out, which nothing else written may reach.
struct prune_state {
    doc_usage usage;
    int32_t ready;     // usage read (on the first file that asks)
    int32_t disabled;  // the current file is written unpruned
    out_buf scratch;
    int32_t *guards;
    int32_t guard_count;
    int32_t guard_cap;
    int32_t *pending;  // forms still to write anew
    int32_t pending_count;
    int32_t pending_cap;
};

// Ints per kept outline item in nav_state::links.
constexpr int NAV_LINKS = 6;

// What the files written from one loaded document share: the working
// tables indexed by object number, the reference lists (a series keeps
// them; a single file scans the objects it copies directly) and the output
// buffer's storage. Every file written through it is the file
// doc_extract_pages writes for the same arguments.
struct extract_ctx {
    const pdf_doc *doc;
    int32_t table_size;     // max_num + 3
    unsigned char *needed;  // a need_state per object number
    int32_t *worklist;
    int32_t wcount;
    int32_t *offsets;  // output position of each written object, or -1
    uint16_t *gens;    // generation each written object's header states
    int32_t *chosen;   // per chosen page object: index in doc->pages of the entry
                       // it is written with (the first listed), else -1
    // The entries to write, in index order; then the numbers the
    // cross-reference table lists, ascending.
    int32_t *order;
    int32_t order_count;
    // Per entry of the page list: the object number /Kids names it by, its
    // own for the first occurrence of a page object, a new one for a copy.
    int32_t *kids;
    int32_t kids_cap;
    int32_t copies;         // page copies in the current file
    // Output position of each object numbered from table_size on: the page
    // copies, then the new objects of the navigation.
    int32_t *tail_offsets;
    int32_t tail_cap;
    int32_t new_objects;  // new objects of the current file, after the copies
    int32_t use_cache;
    ref_cache refs;
    out_buf out;
    uint64_t pos_limit;  // OUTPUT_POS_LIMIT
    catalog_carry carry;
    int32_t info_num;  // the input's document information, carried; else -1
    rewrite_set rewrites;
    form_state form;
    nav_state nav;
    prune_state prune;
};

// ---- Forms (form.cc) ----------------------------------------------------------

// Reads the input's form for the files of a context.
void form_state_init(form_state *fs, const pdf_doc *doc);
void form_state_free(form_state *fs);

// Whether object num belongs to the input's field tree: like the page
// tree, it is written only when a file keeps it.
bool form_blocks(const form_state *fs, int32_t num);

// Keeps the fields whose widgets sit on the current file's chosen pages:
// queues them, and adds the narrowed form and the fields that lose kids to
// the rewrites. Returns 0, or -1 when memory ran out.
int form_plan(extract_ctx *ctx, int count);

// Undoes form_plan's marks.
void form_reset(extract_ctx *ctx);

// Appends the new catalog's /AcroForm entry, when the file keeps a field.
void form_catalog_entry(extract_ctx *ctx, out_buf *out, int32_t catalog_num);

// ---- Pruned resources (prune.cc) ------------------------------------------------

void prune_state_free(prune_state *ps);

// Page-list entry i, whose object is entry e, written with pruned
// resources when they are shared and its drawing is known for certain:
// adds the rewrites of the page and of the forms it prunes, and the
// shared objects they leave out. 1 when pruned, 0 when written as it is,
// -1 without memory.
int prune_page(extract_ctx *ctx, int32_t i, const obj_entry &e);

// Whether the closure reached a shared object the file's pruned drawings
// leave out: the file must then be written unpruned.
bool prune_guard_hit(const extract_ctx *ctx);

// Forgets the current file's shared objects.
void prune_reset(extract_ctx *ctx);

// ---- Navigation (nav.cc) -----------------------------------------------------

void nav_state_free(nav_state *ns);

// Chooses what the current file carries of the navigation (the outline
// items leading to its pages and their ancestors, the named destinations
// leading to them, its page labels, the open action), numbers the new
// objects from ctx->table_size + ctx->copies on and queues what their
// copied text references. Returns 0, or -1 when memory ran out.
int nav_plan(extract_ctx *ctx, int count);

// Undoes nav_plan's marks.
void nav_reset(extract_ctx *ctx);

// Whether the input's /PageMode, carried, still applies to the current file.
bool nav_page_mode_applies(const extract_ctx *ctx);

// Appends the new catalog's navigation entries: /Outlines, /Dests, /Names,
// /PageLabels and /OpenAction.
void nav_catalog_entries(extract_ctx *ctx, out_buf *out);

// Writes the new objects of the navigation. Returns 0, or -1 when assembly must stop (the buffer lost
// memory or passed the position limit).
int nav_write_objects(extract_ctx *ctx, const int *pages, int count);

// ---- Shared by the writer's parts (extract.cc) ----------------------------------

// Queues a seed: written even where the page tree or the form blocks it.
void queue_seed(extract_ctx *ctx, int32_t num);

// Appends "N G R" for object num of the input, with the generation it is
// written with.
void out_ref(extract_ctx *ctx, out_buf *out, int32_t num);

// Records the rewrite text written into ctx->rewrites.text from off on,
// for object num (-1: text of the new catalog), its strings from src.
// Returns its index, or -1 without memory.
int32_t rewrite_add(extract_ctx *ctx, int32_t num, uint64_t off, const string_source &src);

// The index in ctx->rewrites of the text object num is written with, or -1.
int32_t rewrite_find(const extract_ctx *ctx, int32_t num);

// Numbers n new objects after the current file's copies and those numbered
// before. Returns the first number, or -1 without memory.
int32_t number_new_objects(extract_ctx *ctx, int32_t n);

// Records the current output position as the start of a new object
// numbered from table_size on. 0, or -1 when assembly must stop.
int mark_tail_object(extract_ctx *ctx, int32_t num);

// Appends text, whose strings come from src, as text of object to_num
// (generation 0 for a new object).
void out_recrypted(extract_ctx *ctx, out_buf *out, const unsigned char *text, int32_t len,
                   const string_source &src, int32_t to_num, int32_t to_gen);

void extract_ctx_init(extract_ctx *ctx, const pdf_doc *doc, int use_cache);
// doc_extract_pages through a shared context.
int extract_pages_with(extract_ctx *ctx, const int *pages, int count, const char *path);
void extract_ctx_free(extract_ctx *ctx);

#endif
