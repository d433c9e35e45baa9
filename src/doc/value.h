// Reading values of the input's objects: an object's dictionary or array,
// a key of a dictionary, the items of an array, what a reference leads to,
// the bytes a string or a name stands for. The readers of the document's
// navigation and form (outline, named destinations, page labels, fields)
// are built on these, so that each walks the input's structures the same
// way and within one bound.
//
// Everything read from a hostile file is bounded: each reader spends bytes
// of one allowance, and once it is spent every further read finds nothing,
// so a structure too costly to read is cut where the allowance ran out.
#ifndef ROREZIDE_DOC_VALUE_H
#define ROREZIDE_DOC_VALUE_H

#include <cstdint>

#include "doc/doc.h"
#include "scan/scan.h"

// A value as it stands in the input: its kind, its bytes, and the object
// whose text holds it (in an encrypted document its strings are encrypted
// with that object's key).
struct pdf_val {
    value_kind kind;
    const unsigned char *buf;
    int32_t start;
    int32_t end;
    int32_t limit;    // the end of the text the value stands in
    int32_t ref_num;  // VALUE_REF: the object it names, and its generation
    int32_t ref_gen;
    string_source src;
};

// A reader of one document's values and what it may still spend.
struct val_reader {
    const pdf_doc *doc;
    int64_t allowance;
};

// The allowance of a reader: VAL_BUDGET_BASE plus VAL_BUDGET_FACTOR times
// the file size and the decompressed object streams together, far more than
// intact files need to read their outline, names and form, while a file
// whose objects overlap or point at each other in circles is read in time
// linear in its size.
constexpr int64_t VAL_BUDGET_BASE = int64_t(64) << 20;
constexpr int64_t VAL_BUDGET_FACTOR = 8;

// References to references are followed this many times at most.
constexpr int VAL_REF_CHAIN_LIMIT = 16;

val_reader val_reader_begin(const pdf_doc *doc);

// The value object num holds: its dictionary (a stream's dictionary without
// its data), array or other value. False, with out->kind VALUE_NONE, when
// the index has no such object or nothing can be read there.
bool val_object(val_reader *rd, int32_t num, pdf_val *out);

// v itself, or what it leads to when it is a reference. False when a
// reference leads to nothing.
bool val_resolve(val_reader *rd, const pdf_val &v, pdf_val *out);

// The value of the dictionary's own key `name` (without its slash) as it
// stands. False when dict is no dictionary or has no such key.
bool val_dict_get(val_reader *rd, const pdf_val &dict, const char *name, pdf_val *out);

// The next entry of a dictionary, from *cursor (0 to start): its key (a
// name) and its value as they stand. False at the end.
bool val_dict_next(val_reader *rd, const pdf_val &dict, int32_t *cursor, pdf_val *key,
                   pdf_val *value);

// The values of several own keys of a dictionary, from one pass over it:
// out[k] is the value of names[k] as it stands (the first such key), or
// VALUE_NONE.
void val_dict_pick(val_reader *rd, const pdf_val &dict, const char *const *names, int count,
                   pdf_val *out);

// val_dict_get, then val_resolve.
bool val_dict_lookup(val_reader *rd, const pdf_val &dict, const char *name, pdf_val *out);

// The next item of an array, from *cursor (0 to start). False at the end.
bool val_array_next(val_reader *rd, const pdf_val &array, int32_t *cursor, pdf_val *item);

// Whether v is the name `name` (without its slash; "#xx" escapes decoded).
bool val_is_name(const pdf_val &v, const char *name);

// The integer v stands for. False when v is no integer.
bool val_int(const pdf_val &v, int32_t *out);

// Bytes held for readers: decoded names and strings.
struct byte_pool {
    unsigned char *data;
    int32_t len;
    int32_t cap;
    int32_t lost;  // an append found no memory
};

void byte_pool_free(byte_pool *pool);

// Appends n bytes; their offset, or -1 (and lost set) without memory.
int32_t byte_pool_append(byte_pool *pool, const unsigned char *bytes, int32_t n);

// Appends the bytes a string value stands for, decrypted in an encrypted
// document, or those of a name. Returns their offset in the pool with their
// length in *len; -1 when v is neither or memory ran out.
int32_t val_text(const pdf_doc *doc, const pdf_val &v, byte_pool *pool, int32_t *len);

#endif
