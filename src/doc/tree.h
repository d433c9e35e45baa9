// Walking a name tree or a number tree of the input: the key and value
// pairs of its leaves (/Names or /Nums arrays), in the order the tree
// gives them, nodes reached through /Kids depth first. No recursion: the
// walk keeps its own stack, visits each node object once (a /Kids cycle
// ends there) and reads nothing deeper than NAV_DEPTH_LIMIT levels.
#ifndef ROREZIDE_DOC_TREE_H
#define ROREZIDE_DOC_TREE_H

#include <cstdint>

#include "doc/value.h"

// Nodes of a name or number tree, and outline items, deeper than this are
// not read: real trees are a few levels deep, and so are outlines.
constexpr int32_t NAV_DEPTH_LIMIT = 256;

struct tree_frame {
    pdf_val leaves;  // the node's /Names or /Nums array
    int32_t leaf_cursor;
    pdf_val kids;  // the node's /Kids array
    int32_t kid_cursor;
    int32_t depth;
};

struct tree_walk {
    const char *leaf_key;  // "Names" or "Nums"
    // One byte per object number of the document, shared by the walks of
    // one reading; a node whose byte holds seen_bit was visited.
    unsigned char *seen;
    unsigned char seen_bit;
    tree_frame *stack;
    int32_t count;
    int32_t cap;
};

// A walk from the tree's root node (a dictionary, or a reference to one).
void tree_walk_begin(val_reader *rd, tree_walk *walk, const pdf_val &root, const char *leaf_key,
                     unsigned char *seen, unsigned char seen_bit);

// The next pair: true with its key and value as they stand; false once the
// tree is done, cut or out of memory.
bool tree_walk_next(val_reader *rd, tree_walk *walk, pdf_val *key, pdf_val *value);

void tree_walk_end(tree_walk *walk);

#endif
