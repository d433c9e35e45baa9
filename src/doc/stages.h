// The stages of doc_load, in the order it runs them. The index-building
// stages never fail: what they cannot read they skip, and the final checks
// and the page-tree stage report what is then missing.
#ifndef ROREZIDE_DOC_STAGES_H
#define ROREZIDE_DOC_STAGES_H

#include "doc/doc.h"

// The first part of the object scan, run while the file is read so that
// each part of the file is searched while its bytes are still in the
// processor's cache: it appends one plain entry for each "N G obj" header,
// and lists the "trailer" keywords, which the trailer stage would otherwise
// search the whole file for.
struct header_scan {
    int32_t obj_from;      // first position not yet searched for "obj"
    int32_t trailer_from;  // and for "trailer"
    int32_t *trailers;     // each "trailer" find_kw would find, ascending
    int32_t trailer_count;
    int32_t trailer_cap;
    // The list was given up (too long, or no memory): the trailer stage
    // searches for itself.
    int32_t trailers_lost;
};

// Searches the positions whose keywords lie within the first `ready` bytes
// of the file image (and the bytes after them, unless the file ends there).
// Called with growing values up to the file size.
void header_scan_feed(pdf_doc *doc, header_scan *hs, int32_t ready);
void header_scan_free(header_scan *hs);

// Sets root_num, info_num and encrypted from the trailers and
// cross-reference streams, and where the /Encrypt and /ID of the one that
// gave /Root stand. The trailers listed by a finished header scan are read
// in place of a search, when it has them.
void trailer_read_chain(pdf_doc *doc, const header_scan *listed = nullptr);

// The second part of the object scan: locates the dictionary and stream
// keyword of every entry the header scan appended.
void index_scan_bodies(pdf_doc *doc);

// The whole object scan over the file image: appends one plain entry for
// each "N G obj" header.
void index_scan_objects(pdf_doc *doc);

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
void objstm_expand_all(pdf_doc *doc);

// Keeps one definition per object number, sets max_num and builds by_num.
void index_resolve_duplicates(pdf_doc *doc);

// Chooses the catalog and flattens the page tree into doc->pages. 0 on
// success; -1 with one message naming path.
int pages_load_tree(pdf_doc *doc, const char *path);

#endif
