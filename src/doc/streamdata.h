// The decoded data of a stream object of the input: its bytes decrypted
// with the object's key in an encrypted document, then decoded through the
// filters its dictionary names (/Filter and /DecodeParms, each a single
// value or an array, direct or referred to). Used by the readers of page
// contents, which need every byte for certain: a stream that cannot be
// decoded to its end is no stream to them.
#ifndef ROREZIDE_DOC_STREAMDATA_H
#define ROREZIDE_DOC_STREAMDATA_H

#include <cstddef>
#include <cstdint>

#include "doc/value.h"

// The data of stream object num, whose dictionary dict is, decoded into a
// malloc'd buffer the caller frees: 0 with it in *out and its length in
// *len; -1 (with nothing to free) when the object is no stream, when a
// filter is not one the library decodes or its parameters are unusable,
// when the data does not decrypt or decode to its end, when the output
// would pass max_out bytes, or when memory runs out. *work grows by the
// bytes decoding read and wrote.
int stream_decode(val_reader *rd, int32_t num, const pdf_val &dict, size_t max_out,
                  unsigned char **out, size_t *len, uint64_t *work);

#endif
