// Stream data decrypted and decoded (see streamdata.h).
#include "doc/streamdata.h"

#include <cstdlib>
#include <cstring>

#include "doc/security.h"
#include "filter/filter.h"

namespace {

// The filter a name value stands for.
filter_kind kind_of(const pdf_doc *doc, const pdf_val &name)
{
    // A value that is not a name yields FILTER_UNSUPPORTED instead of failing, so the chain still
    // reads and the stream is rejected only when it is decoded.
    if (name.kind != VALUE_NAME)
        return FILTER_UNSUPPORTED;
    byte_pool pool{};
    int32_t len = 0;
    // A negative offset means the name's text could not be read. The pool is freed on both paths
    // once filter_kind_named has looked at the text.
    int32_t off = val_text(doc, name, &pool, &len);
    filter_kind k = off < 0 ? FILTER_UNSUPPORTED : filter_kind_named(pool.data + off, len);
    byte_pool_free(&pool);
    return k;
}

// The parameters a /DecodeParms dictionary gives (null or absent: the
// defaults). False when a value is not an integer.
bool read_params(val_reader *rd, const pdf_val &v, filter_params *p)
{
    *p = FILTER_PARAMS_DEFAULT;
    pdf_val dict;
    // A null value resolves to a keyword. Null, an absent value and a reference that fails to
    // resolve all keep the defaults.
    if (v.kind == VALUE_NONE || !val_resolve(rd, v, &dict) || dict.kind == VALUE_KEYWORD)
        return true;  // absent, or null
    if (dict.kind != VALUE_DICT)
        return false;
    const char *const keys[] = {"Predictor", "Colors", "BitsPerComponent", "Columns",
                                "EarlyChange"};
    int32_t *fields[] = {&p->predictor, &p->colors, &p->bits_per_component, &p->columns,
                         &p->early_change};
    // found[k] lines up with keys[k] and fields[k]. A key the dictionary lacks leaves its field at
    // the default.
    pdf_val found[5];
    val_dict_pick(rd, dict, keys, 5, found);
    for (int k = 0; k < 5; k++) {
        pdf_val n;
        if (found[k].kind == VALUE_NONE)
            continue;
        // One present value that is not an integer fails the whole chain, not just that parameter.
        if (!val_resolve(rd, found[k], &n) || !val_int(n, fields[k]))
            return false;
    }
    return true;
}

// The filter chain of a stream dictionary, into steps: its number of
// steps, or -1 when the chain cannot be read.
int32_t read_chain(val_reader *rd, const pdf_val &dict, filter_step *steps)
{
    const char *const keys[] = {"Filter", "DecodeParms"};
    pdf_val found[2];
    val_dict_pick(rd, dict, keys, 2, found);
    pdf_val filter;
    pdf_val parms{};
    if (found[0].kind == VALUE_NONE)
        return 0;
    if (!val_resolve(rd, found[0], &filter))
        return -1;
    if (found[1].kind != VALUE_NONE && !val_resolve(rd, found[1], &parms))
        return -1;
    if (filter.kind == VALUE_NAME) {
        steps[0].kind = kind_of(rd->doc, filter);
        // A single filter paired with a /DecodeParms array ignores the array and takes the
        // defaults.
        return read_params(rd, parms.kind == VALUE_ARRAY ? pdf_val{} : parms, &steps[0].params)
                   ? 1
                   : -1;
    }
    if (filter.kind != VALUE_ARRAY)
        return -1;
    int32_t n = 0;
    int32_t fc = 0;
    int32_t pc = 0;
    pdf_val f;
    while (val_array_next(rd, filter, &fc, &f)) {
        // A chain longer than steps can hold fails instead of being cut short.
        if (n == FILTER_MAX_STEPS)
            return -1;
        pdf_val name;
        if (!val_resolve(rd, f, &name))
            return -1;
        steps[n].kind = kind_of(rd->doc, name);
        pdf_val p{};
        // The parameter array is read in step with the filter array. With /Filter [/A /B] and a
        // one-item /DecodeParms, /B finds no item and gets the defaults.
        if (parms.kind == VALUE_ARRAY)
            val_array_next(rd, parms, &pc, &p);
        if (!read_params(rd, p, &steps[n].params))
            return -1;
        n++;
    }
    return n;
}

}  // namespace

int stream_decode(val_reader *rd, int32_t num, const pdf_val &dict, size_t max_out,
                  unsigned char **out, size_t *len, uint64_t *work)
{
    *out = nullptr;
    *len = 0;
    const pdf_doc *doc = rd->doc;
    int32_t idx = doc_find(doc, num);
    if (idx < 0 || dict.kind != VALUE_DICT)
        return -1;
    const obj_entry &e = doc->objs.items[idx];
    // A compressed object has no data range of its own here. The range must also lie within the
    // file before it is read.
    if (!e.has_stream || e.compressed || e.data_off < 0 || e.data_end < e.data_off ||
        e.data_end > doc->size)
        return -1;
    filter_step steps[FILTER_MAX_STEPS];
    int32_t n = read_chain(rd, dict, steps);
    if (n < 0)
        return -1;
    const unsigned char *src = doc->data + e.data_off;
    size_t src_len = static_cast<size_t>(e.data_end - e.data_off);
    unsigned char *plain = nullptr;
    if (doc->crypt.opened && doc->crypt.streams != OBJCRYPT_IDENTITY) {
        objcrypt_key key;
        // At least one byte is allocated, so empty data still gets a buffer and a null result can
        // only mean allocation failed.
        plain = static_cast<unsigned char *>(std::malloc(src_len > 0 ? src_len : 1));
        size_t plain_len = 0;
        if (!plain || doc_stream_key(doc, e.num, e.gen, &key) < 0 ||
            objcrypt_decrypt(&key, src, src_len, plain, &plain_len) < 0) {
            std::free(plain);
            return -1;
        }
        // Decryption adds the bytes it read to the work count, just as decoding does.
        if (work)
            *work += src_len;
        src = plain;
        src_len = plain_len;
    }
    int rc = filter_decode(steps, n, src, src_len, max_out, out, len, work);
    // plain is freed on every path after decoding. In an unencrypted document it is null.
    std::free(plain);
    return rc;
}
