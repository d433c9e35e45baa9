// Steps the five split operations share, which the rorezide command's own
// splits (at the outline's chapters, by size) take the same way, so that
// they refuse the same documents with the same message and create their
// output directories alike. Not exported: the command is built from the
// library's code (see the build's rorezide_internal).
#ifndef ROREZIDE_API_SPLIT_H
#define ROREZIDE_API_SPLIT_H

struct pdf_doc;

// Loads the input of a split: doc_load, then the permission to assemble
// its pages into new documents, which an encrypted document may withhold
// (counting its pages needs none). 0, or -1 with one message set; doc is
// releasable with doc_free either way.
int load_for_split(const char *input_path, pdf_doc *doc);

// Creates the directory path and every missing parent, ignoring every
// failure: a directory still missing shows when an output file in it
// cannot be opened.
void make_dir_recursive(const char *path);

#endif
