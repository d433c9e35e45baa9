// Values of the input's objects, read where they stand (see value.h).
#include "doc/value.h"

#include <cstdlib>
#include <cstring>

#include "doc/security.h"

namespace {

// First room of a byte pool; it doubles from there.
constexpr int32_t POOL_FIRST = 4096;

// Takes the bytes [from, to) a read examined from the allowance; false
// once it is spent.
bool spend(val_reader *rd, int32_t from, int32_t to)
{
    // The allowance belongs to the reader and is shared by all its reads. A backward or empty
    // range costs nothing. Once one read takes it below zero, every later val_object,
    // val_dict_next and val_array_next call on this reader refuses.
    if (to > from)
        rd->allowance -= to - from;
    return rd->allowance >= 0;
}

// Where the body of a plain object without a dictionary starts: after its
// header and the white space and comments that follow it.
int32_t plain_body_start(const pdf_doc *doc, const obj_entry &e)
{
    // The header is skipped from the entry's obj_off, and then any white space and comments, so
    // the value's own first byte is returned.
    int32_t after = obj_header_skip(doc->data, e.obj_off, doc->size, SPACE_C);
    return skip_space_comments(doc->data, after, doc->size);
}

// The value at [pos, span.end) of a text that ends at limit.
pdf_val make_val(const unsigned char *buf, int32_t pos, const value_span &span, int32_t limit,
                 const string_source &src)
{
    pdf_val v{};
    v.buf = buf;
    v.start = pos;
    v.end = span.end;
    v.limit = limit;
    v.src = src;
    // A span that does not reach past pos gives VALUE_NONE, so callers can test kind alone to see
    // whether a value is there.
    v.kind = span.end > pos ? span.kind : VALUE_NONE;
    v.ref_num = span.ref_num;
    // A negative generation from the span is stored as 0.
    v.ref_gen = span.ref_gen < 0 ? 0 : span.ref_gen;
    return v;
}

bool pool_reserve(byte_pool *pool, int32_t n)
{
    // Capping len at INT32_MAX / 2 keeps len + n and the doubling below within int32. For example,
    // with len at 1,000,000,000 and n at 100,000,000 the request fails instead of wrapping. Each
    // failure sets lost.
    if (n < 0 || pool->len > INT32_MAX / 2 - n) {
        pool->lost = 1;
        return false;
    }
    if (pool->len + n <= pool->cap)
        return true;
    // Room starts at POOL_FIRST and doubles until the request fits: a pool of 4096 holding 4000
    // bytes and asked for 200 more grows to 8192.
    int32_t cap = pool->cap > 0 ? pool->cap : POOL_FIRST;
    while (cap < pool->len + n)
        cap *= 2;
    // When realloc fails the old data stays in place and is still the pool's.
    void *grown = std::realloc(pool->data, static_cast<size_t>(cap));
    if (!grown) {
        pool->lost = 1;
        return false;
    }
    pool->data = static_cast<unsigned char *>(grown);
    pool->cap = cap;
    return true;
}

// Whether the name token at [slash, end) is `name`, escapes decoded.
bool name_token_is(const unsigned char *buf, int32_t slash, int32_t end, const char *name)
{
    int32_t n = static_cast<int32_t>(std::strlen(name));
    int32_t raw = end - slash - 1;
    // The common case needs no decoding: the raw bytes after the slash are the name itself.
    if (raw == n && std::memcmp(buf + slash + 1, name, static_cast<size_t>(n)) == 0)
        return true;
    // Only a name holding '#' can stand for the same bytes in fewer.
    if (raw <= n || !std::memchr(buf + slash + 1, '#', static_cast<size_t>(raw)))
        return false;
    // Names longer than this buffer never match through escapes. Giving decode_name one byte more
    // room than name means a longer decoding cannot come out as exactly n bytes.
    unsigned char decoded[64];
    if (n > static_cast<int32_t>(sizeof decoded))
        return false;
    int32_t len = 0;
    return decode_name(buf, slash, end, decoded, n + 1, &len) >= 0 && len == n &&
           std::memcmp(decoded, name, static_cast<size_t>(n)) == 0;
}

// The bytes the string v stands for, into out (room bytes).
int32_t decode_string_value(const pdf_val &v, unsigned char *out, int32_t room)
{
    int32_t n = 0;
    if (v.kind == VALUE_STRING)
        decode_literal_string(v.buf, v.start, v.end, out, room, &n);
    else
        decode_hex_string(v.buf, v.start, v.end, out, room, &n);
    // The count is clamped to room, so the caller never takes more bytes than out holds.
    return n < room ? n : room;
}

}  // namespace

val_reader val_reader_begin(const pdf_doc *doc)
{
    // The allowance grows with the file plus the text of its object streams. A 1000-byte file with
    // 500 bytes in object streams gets VAL_BUDGET_BASE + 1500 × VAL_BUDGET_FACTOR.
    int64_t measure = static_cast<int64_t>(doc->size) + doc->objstm_bytes;
    return val_reader{doc, VAL_BUDGET_BASE + VAL_BUDGET_FACTOR * measure};
}

bool val_object(val_reader *rd, int32_t num, pdf_val *out)
{
    *out = pdf_val{};
    const pdf_doc *doc = rd->doc;
    int32_t idx = doc_find(doc, num);
    if (idx < 0 || rd->allowance < 0)
        return false;
    const obj_entry &e = doc->objs.items[idx];
    string_source src{e.num, e.gen, e.compressed};
    const unsigned char *buf;
    int32_t start;
    int32_t limit;
    // An object from an object stream is read from its own text, after leading white space and
    // comments, with that whole text as the limit.
    if (e.compressed) {
        if (!e.text)
            return false;
        buf = e.text;
        limit = e.text_len;
        start = skip_space_comments(buf, 0, limit);
    } else {
        buf = doc->data;
        // In the file, the limit is endobj_off when it lies inside the file, else the file's end.
        // A stream object is cut further at dict_end.
        limit = e.endobj_off > 0 && e.endobj_off < doc->size ? e.endobj_off : doc->size;
        if (e.has_stream && e.dict_end > 0 && e.dict_end < limit)
            limit = e.dict_end;
        start = e.dict_off >= 0 ? e.dict_off : plain_body_start(doc, e);
    }
    if (start < 0 || start >= limit)
        return false;
    value_span span = value_read(buf, start, limit, VALUE_IN_DICT);
    // The bytes examined are charged even when parsing fails, up to limit when no end was found,
    // so malformed objects still use up the allowance.
    if (!spend(rd, start, span.end < 0 ? limit : span.end) || span.end <= start)
        return false;
    *out = make_val(buf, start, span, limit, src);
    return out->kind != VALUE_NONE;
}

bool val_resolve(val_reader *rd, const pdf_val &v, pdf_val *out)
{
    pdf_val cur = v;
    // At most VAL_REF_CHAIN_LIMIT + 1 objects are looked up. A loop, such as an object whose value
    // is a reference to itself, fails at the limit instead of running on.
    for (int hop = 0; hop <= VAL_REF_CHAIN_LIMIT; hop++) {
        if (cur.kind != VALUE_REF) {
            *out = cur;
            return cur.kind != VALUE_NONE;
        }
        if (!val_object(rd, cur.ref_num, &cur))
            break;
    }
    *out = pdf_val{};
    return false;
}

bool val_dict_next(val_reader *rd, const pdf_val &dict, int32_t *cursor, pdf_val *key,
                   pdf_val *value)
{
    *key = pdf_val{};
    *value = pdf_val{};
    if (dict.kind != VALUE_DICT || rd->allowance < 0)
        return false;
    // A cursor at or before dict.start means the first entry, read from two bytes in, past the
    // '<<'. Each call stores where it stopped, so the next call resumes there.
    int32_t pos = *cursor > dict.start ? *cursor : dict.start + 2;
    int32_t from = pos;
    dict_entry entry;
    int more = dict_next_entry(dict.buf, &pos, dict.end, &entry);
    *cursor = pos;
    // The scan is charged before more is checked, so the last scan that finds no entry is paid for
    // too.
    if (!spend(rd, from, pos) || !more)
        return false;
    *key = make_val(dict.buf, entry.key, value_span{VALUE_NAME, entry.key_end, -1, -1},
                    dict.limit, dict.src);
    *value = make_val(dict.buf, entry.value, entry.span, dict.limit, dict.src);
    return true;
}

bool val_dict_get(val_reader *rd, const pdf_val &dict, const char *name, pdf_val *out)
{
    int32_t cursor = 0;
    pdf_val key;
    // The first matching key wins and a later duplicate is never reached. An absent key and one
    // whose value is empty both give false.
    while (val_dict_next(rd, dict, &cursor, &key, out))
        if (name_token_is(key.buf, key.start, key.end, name))
            return out->kind != VALUE_NONE;
    *out = pdf_val{};
    return false;
}

void val_dict_pick(val_reader *rd, const pdf_val &dict, const char *const *names, int count,
                   pdf_val *out)
{
    for (int k = 0; k < count; k++)
        out[k] = pdf_val{};
    int32_t cursor = 0;
    pdf_val key;
    pdf_val value;
    // One pass fills every wanted name. A slot takes only the first key that matches it, and the
    // break keeps one key from filling two slots.
    while (val_dict_next(rd, dict, &cursor, &key, &value))
        for (int k = 0; k < count; k++)
            if (out[k].kind == VALUE_NONE && name_token_is(key.buf, key.start, key.end, names[k])) {
                out[k] = value;
                break;
            }
}

bool val_dict_lookup(val_reader *rd, const pdf_val &dict, const char *name, pdf_val *out)
{
    pdf_val v;
    if (!val_dict_get(rd, dict, name, &v))
        return false;
    return val_resolve(rd, v, out);
}

bool val_array_next(val_reader *rd, const pdf_val &array, int32_t *cursor, pdf_val *item)
{
    *item = pdf_val{};
    if (array.kind != VALUE_ARRAY || rd->allowance < 0)
        return false;
    // On the first call reading starts past the '[', as val_dict_next does past '<<'.
    int32_t pos = *cursor > array.start ? *cursor : array.start + 1;
    int32_t from = pos;
    int32_t start = 0;
    value_span span;
    int more = array_next_item(array.buf, &pos, array.end, &start, &span);
    *cursor = pos;
    if (!spend(rd, from, pos) || !more)
        return false;
    *item = make_val(array.buf, start, span, array.limit, array.src);
    return true;
}

bool val_is_name(const pdf_val &v, const char *name)
{
    return v.kind == VALUE_NAME && name_token_is(v.buf, v.start, v.end, name);
}

bool val_int(const pdf_val &v, int32_t *out)
{
    if (v.kind != VALUE_NUMBER)
        return false;
    int32_t cur = v.start;
    // cur left at v.start means nothing was parsed.
    int32_t n = parse_int_at(v.buf, v.end, &cur);
    // "3.5" is no integer; "3." is read as 3, as readers do.
    if (cur == v.start || (cur < v.end && v.buf[cur] != '.'))
        return false;
    *out = n;
    return true;
}

int32_t byte_pool_append(byte_pool *pool, const unsigned char *bytes, int32_t n)
{
    // An offset is returned, not a pointer: data may move when the pool grows, so holders such as
    // used_name keep offsets.
    if (!pool_reserve(pool, n))
        return -1;
    int32_t off = pool->len;
    if (n > 0)
        std::memcpy(pool->data + off, bytes, static_cast<size_t>(n));
    pool->len += n;
    return off;
}

void byte_pool_free(byte_pool *pool)
{
    std::free(pool->data);
    *pool = byte_pool{};
}

int32_t val_text(const pdf_doc *doc, const pdf_val &v, byte_pool *pool, int32_t *len)
{
    *len = 0;
    int32_t room = v.end - v.start;
    if (v.kind != VALUE_NAME && v.kind != VALUE_STRING && v.kind != VALUE_HEX_STRING)
        return -1;
    // Room is the token's length. Decoding writes straight into the pool's free end, and len
    // advances only after success, so a failed decode adds no bytes.
    if (!pool_reserve(pool, room))
        return -1;
    unsigned char *out = pool->data + pool->len;
    int32_t n = 0;
    if (v.kind == VALUE_NAME) {
        if (decode_name(v.buf, v.start, v.end, out, room, &n) < 0)
            return -1;  // a '#' without two hex digits: readers disagree on it
        n = n < room ? n : room;
    } else {
        n = decode_string_value(v, out, room);
        objcrypt_key key;
        // Only strings read from the file itself are decrypted. Strings from object streams, and
        // all names, are taken as decoded.
        if (!v.src.compressed && doc_strings_encrypted(doc) &&
            doc_string_key(doc, v.src.num, v.src.gen, &key) == 0) {
            size_t plain = 0;
            // A string that does not decrypt is read as it stands.
            if (objcrypt_decrypt(&key, out, static_cast<size_t>(n), out, &plain) == 0)
                n = static_cast<int32_t>(plain);
            else
                n = decode_string_value(v, out, room);
        }
    }
    int32_t off = pool->len;
    pool->len += n;
    *len = n;
    return off;
}
