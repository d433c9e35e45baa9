// The stages of doc_load, in the order it runs them. The index-building
// stages never fail: what they cannot read they skip, and the final checks
// and the page-tree stage report what is then missing.
#ifndef ROREZIDE_DOC_STAGES_H
#define ROREZIDE_DOC_STAGES_H

#include "doc/doc.h"

// The object scan, run while the file is read so that each part of the
// file is searched while its bytes are still in the processor's cache: it
// appends one plain entry for each "N G obj" header, locates each entry's
// dictionary and stream keyword, and lists the "trailer" keywords, which
// the trailer stage would otherwise search the whole file for.
struct object_scan {
    int32_t obj_from;      // first position not yet searched for "obj"
    int32_t trailer_from;  // and for "trailer"
    int32_t bodies_done;   // entries whose dictionary has been located
    int64_t dict_budget;   // what the dictionary searches may still cover
    int64_t retried;       // bytes examined by searches that had to wait
    int32_t *trailers;     // each "trailer" find_kw would find, ascending
    int32_t trailer_count;
    int32_t trailer_cap;
    // The list was given up (too long, or no memory): the trailer stage
    // searches for itself.
    int32_t trailers_lost;
    // Per entry appended, 1 for a stream whose dictionary names /ObjStm,
    // noted while the dictionary was at hand; given up without memory.
    unsigned char *named_objstm;
    int32_t marks_count;
    int32_t marks_cap;
    int32_t marks_lost;
};

// Which entries are streams whose dictionary names /ObjStm (the object
// streams and duplicate resolution ask it of every stream), as an object
// scan noted them: a byte for each of the first `count` entries, or none.
struct objstm_marks {
    const unsigned char *named;
    int32_t count;
};

object_scan object_scan_begin(int32_t size);

// Scans what the first `ready` bytes of the file image decide. Called with
// growing values up to the file size.
void object_scan_feed(pdf_doc *doc, object_scan *os, int32_t ready);

// Completes the scan once the whole file is in (after a feed of its size).
void object_scan_finish(pdf_doc *doc, object_scan *os);

void object_scan_free(object_scan *os);

// The marks of a finished scan, valid until it is freed.
objstm_marks object_scan_marks(const object_scan *os);

// Whether entry i is a plain stream whose dictionary names /ObjStm: from
// the marks when they hold it, else by a search of the dictionary.
bool entry_names_objstm(const pdf_doc *doc, const objstm_marks &marks, int32_t i);

// The whole object scan over the file image at once.
void index_scan_objects(pdf_doc *doc);

// Sets root_num, info_num and encrypted from the trailers and
// cross-reference streams, and where the /Encrypt and /ID of the one that
// gave /Root stand. The trailers listed by a finished object scan are read
// in place of a search, when it has them.
void trailer_read_chain(pdf_doc *doc, const object_scan *listed = nullptr);

// Sets data_off and data_end of every stream entry.
void index_stream_extents(pdf_doc *doc);

// Sets endobj_off of every entry.
void index_object_ends(pdf_doc *doc);

// Opens an encrypted document whose user password is empty (security.cc):
// sets crypt.opened and the file key. Needs the object ends.
void security_open(pdf_doc *doc);

// Decompresses every /ObjStm stream into objstm_bufs, after decrypting it
// in an opened encrypted document, and appends one compressed entry per
// object it holds.
void objstm_expand_all(pdf_doc *doc, const objstm_marks &marks = objstm_marks{});

// Keeps one definition per object number, sets max_num and builds by_num.
void index_resolve_duplicates(pdf_doc *doc, const objstm_marks &marks = objstm_marks{});

// Chooses the catalog and flattens the page tree into doc->pages. 0 on
// success; -1 with one message naming path.
int pages_load_tree(pdf_doc *doc, const char *path);

#endif
