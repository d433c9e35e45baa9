// Rewriting a chosen page's dictionary so that it hangs under the output
// file's new pages node and states its inherited attributes itself. The
// top level of the dictionary is walked once; every entry but /Parent is
// copied byte for byte, so whatever the producer wrote inside a value
// (comments, line breaks, odd spacing) survives unchanged.
#include <cstring>

#include "doc/doc.h"
#include "scan/scan.h"
#include "write/extract.h"

namespace {

// The own keys that stop an inherited attribute from being added.
enum own_key { OWN_MEDIA_BOX = 1, OWN_CROP_BOX = 2, OWN_ROTATE = 4, OWN_RESOURCES = 8 };

bool key_is(const unsigned char *key, int32_t len, const char *name)
{
    return static_cast<size_t>(len) == std::strlen(name) &&
           std::memcmp(key, name, static_cast<size_t>(len)) == 0;
}

// The own-key flag a key sets, 0 for keys that set none.
int own_key_flag(const unsigned char *key, int32_t len)
{
    if (key_is(key, len, "/MediaBox"))
        return OWN_MEDIA_BOX;
    if (key_is(key, len, "/CropBox"))
        return OWN_CROP_BOX;
    if (key_is(key, len, "/Rotate"))
        return OWN_ROTATE;
    if (key_is(key, len, "/Resources"))
        return OWN_RESOURCES;
    return 0;
}

void buf_text(out_buf *buf, const char *s)
{
    buf_bytes(buf, s, std::strlen(s));
}

void buf_box(out_buf *buf, const char *key, const double box[4])
{
    buf_text(buf, key);
    for (int k = 0; k < 4; k++) {
        if (k > 0)
            buf_text(buf, " ");
        buf_real(buf, box[k]);
    }
    buf_text(buf, "] ");
}

// Copies every top-level entry of text[pos, end) except /Parent, each
// followed by one space, its strings passed through keys; returns the
// own-key flags seen. Comments are white space: between entries they are
// dropped whole, so that a key written in one ("% was /Rotate 90") is no
// entry; between a key and its value they are stepped over and copied with
// the entry.
int copy_own_entries(out_buf *buf, const unsigned char *text, int32_t pos, int32_t end,
                     const string_keys *keys, bool drop_resources)
{
    int own = 0;
    dict_entry entry;
    while (dict_next_entry(text, &pos, end, &entry)) {
        int32_t key_len = entry.key_end - entry.key;
        int flag = own_key_flag(text + entry.key, key_len);
        if (key_is(text + entry.key, key_len, "/Parent") ||
            (drop_resources && flag == OWN_RESOURCES))
            continue;
        own |= flag;
        recrypt_append(buf, text + entry.key, entry.value_end - entry.key, keys);
        buf_text(buf, " ");
    }
    return own;
}

}  // namespace

unsigned char *rebuild_page_dict(out_buf *buf, const unsigned char *text, int32_t start,
                                 int32_t end, int32_t parent_num, const page_entry &page,
                                 int32_t resources_gen, const string_keys *own_keys,
                                 const string_keys *resources_keys, const out_buf *pruned)
{
    buf_text(buf, "<< ");
    if (dict_opens_at(text, start, end))
        start += 2;
    int own = copy_own_entries(buf, text, start, end, own_keys, pruned != nullptr);
    buf_text(buf, "/Parent ");
    buf_int(buf, parent_num);
    buf_text(buf, " 0 R ");
    if (!(own & OWN_MEDIA_BOX) && page.has_media_box)
        buf_box(buf, "/MediaBox [", page.media_box);
    if (!(own & OWN_CROP_BOX) && page.has_crop_box)
        buf_box(buf, "/CropBox [", page.crop_box);
    if (!(own & OWN_ROTATE) && page.rotate != 0) {
        buf_text(buf, "/Rotate ");
        buf_int(buf, page.rotate);
        buf_text(buf, " ");
    }
    if (pruned) {
        buf_text(buf, "/Resources ");
        buf_bytes(buf, pruned->data, pruned->len);
        buf_text(buf, " ");
    } else if (!(own & OWN_RESOURCES) && page.has_resources) {
        if (page.resources_num > 0) {
            buf_text(buf, "/Resources ");
            buf_int(buf, page.resources_num);
            buf_text(buf, " ");
            buf_int(buf, resources_gen);
            buf_text(buf, " R ");
        } else if (page.resources_text) {
            // The inherited text may hold NUL bytes inside strings: its
            // length is the recorded one, never the terminator's position.
            buf_text(buf, "/Resources ");
            recrypt_append(buf, reinterpret_cast<const unsigned char *>(page.resources_text),
                           page.resources_len, resources_keys);
            buf_text(buf, " ");
        }
    }
    return buf_bytes(buf, ">>", 2);
}
