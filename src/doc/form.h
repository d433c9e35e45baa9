// The document's interactive form, read once per call: the catalog's
// /AcroForm, the items of its /Fields and /CO arrays, and which objects
// make up its field tree (the fields under /Fields, through /Kids, down to
// their widget annotations). A writer keeps the fields whose widgets sit on
// the pages it writes and leaves every other field of the tree out.
#ifndef ROREZIDE_DOC_FORM_H
#define ROREZIDE_DOC_FORM_H

#include <cstdint>

#include "doc/value.h"

// An item of /Fields or /CO: the object it names (-1 when it is no
// reference) and its bytes, text[0, len).
struct form_item {
    int32_t num;
    const unsigned char *text;
    int32_t len;
};

struct form_list {
    form_item *items;
    int32_t count;
    int32_t cap;
};

// What an object is to the field tree.
enum form_node : unsigned char {
    FORM_OTHER = 0,
    FORM_FIELD = 1,    // a field or widget under /Fields
    FORM_VISITED = 2,  // reached from /Fields, but no field
};

struct doc_form {
    int32_t present;   // the catalog's /AcroForm leads to a dictionary
    pdf_val acroform;  // that dictionary
    int32_t acroform_num;  // the object holding it when the catalog refers to it, else -1
    form_list fields;      // the items of /Fields, in order
    form_list co;          // the items of /CO, in order
    // One byte per object number 0..max_num (a form_node); null when the
    // document has no form or the table could not be had. Bits above the
    // form_node values are the writer's to use.
    unsigned char *tree;
    int32_t tree_size;  // max_num + 1
    int64_t work;       // bytes the reading examined
};

// Field trees nest a few levels; a /Parent chain is followed this far at
// most (a chain that leads back ends where it meets itself first).
constexpr int32_t FORM_CHAIN_LIMIT = 256;

// Reads the form of the catalog the load chose. Never fails: what cannot be
// read is left out, and a form whose tree cannot be marked is no form.
void form_read(const pdf_doc *doc, doc_form *form);

void form_free(doc_form *form);

// Whether the dictionary is a field or a widget: it has /FT, /T or /Kids,
// or /Subtype /Widget.
bool form_is_field(val_reader *rd, const pdf_val &dict);

#endif
