// The content reader: one pass over the tokens, operands kept until their
// operator comes, names of Tf and Do recorded.
#include "content/content.h"

#include <cstdlib>
#include <cstring>

#include "base/grow.h"
#include "content/inline_image.h"

namespace {

constexpr int32_t NAMES_FIRST_CAP = 16;
constexpr int32_t ARENA_FIRST_CAP = 256;

// The last two operands since the previous operator, which is all that Tf
// and Do look at. An array or dictionary operand stands as one token,
// TOKEN_ARRAY_OPEN for both.
struct operand_window {
    pdf_token before_last;
    pdf_token last;
    int32_t count;  // operands since the previous operator, at most 2
};

struct content_reader {
    const unsigned char *data;
    int32_t len;
    content_names *names;
    operand_window operands;
    int32_t last_of_use[2];  // the name recorded last for each use, or -1
    int64_t allowance;       // for the checks of inline images' ends
};

void operand_push(operand_window *w, const pdf_token &t)
{
    w->before_last = w->last;
    w->last = t;
    if (w->count < 2)
        w->count++;
}

// Room for more bytes (at least one) at the end of the arena.
bool arena_room(content_names *n, int32_t more)
{
    if (more < 1)
        more = 1;
    while (n->arena_cap - n->arena_len < more) {
        // array_grow grows a full array only: the arena is handed over as
        // full until the room suffices.
        if (!array_grow(&n->arena, n->arena_cap, &n->arena_cap, ARENA_FIRST_CAP))
            return false;
    }
    return true;
}

// Whether the name just decoded at the arena's end repeats the one
// recorded last for the same use.
bool repeats_last(const content_reader *r, content_use use, int32_t len)
{
    const content_names *n = r->names;
    int32_t prev = r->last_of_use[use];
    return prev >= 0 && n->items[prev].len == len &&
           std::memcmp(n->arena + n->items[prev].off, n->arena + n->arena_len,
                       static_cast<size_t>(len)) == 0;
}

// Records the name token t for use: 0, or -1 for a name with a bad escape
// or no memory.
int record_name(content_reader *r, content_use use, const pdf_token &t)
{
    content_names *n = r->names;
    int32_t text = t.end - t.start - 1;  // a name decodes to no more bytes than its text
    if (!arena_room(n, text))
        return -1;
    int32_t len;
    if (decode_name(r->data, t.start, t.end, n->arena + n->arena_len, text, &len) < 0)
        return -1;
    if (repeats_last(r, use, len))
        return 0;
    if (!array_grow(&n->items, n->count, &n->cap, NAMES_FIRST_CAP))
        return -1;
    n->items[n->count] = content_name{use, n->arena_len, len};
    r->last_of_use[use] = n->count++;
    n->arena_len += len;
    return 0;
}

// Runs the operator t at depth 0: the position to read on from (past the
// EI of an inline image), or -1. Tf takes its name from the operand before
// the last, which must be a number (the size); Do from the last operand.
int32_t run_operator(content_reader *r, const pdf_token &t)
{
    const unsigned char *data = r->data;
    operand_window *w = &r->operands;
    int32_t next = t.end;
    if (keyword_is(data, t, "Tf")) {
        if (w->count < 2 || w->before_last.kind != TOKEN_NAME || w->last.kind != TOKEN_NUMBER ||
            record_name(r, USE_FONT, w->before_last) < 0)
            return -1;
    } else if (keyword_is(data, t, "Do")) {
        if (w->count < 1 || w->last.kind != TOKEN_NAME || record_name(r, USE_XOBJECT, w->last) < 0)
            return -1;
    } else if (keyword_is(data, t, "BI")) {
        next = inline_image_skip(data, r->len, t.end, &r->allowance);
    } else if (keyword_is(data, t, "ID") || keyword_is(data, t, "EI")) {
        return -1;  // an inline image's end was taken wrongly, or the content is damaged
    }
    w->count = 0;
    return next;
}

// The keywords that open or end inline images: inside an array or a
// dictionary, readers disagree on whether they start an image there.
bool inline_image_keyword(const unsigned char *data, const pdf_token &t)
{
    return keyword_is(data, t, "BI") || keyword_is(data, t, "ID") || keyword_is(data, t, "EI");
}

}  // namespace

int content_scan(const unsigned char *data, size_t len, content_names *names)
{
    if (len > CONTENT_MAX_LENGTH)
        return -1;
    content_reader r;
    r.data = data;
    r.len = static_cast<int32_t>(len);
    r.names = names;
    r.operands.count = 0;
    r.last_of_use[USE_FONT] = -1;
    r.last_of_use[USE_XOBJECT] = -1;
    r.allowance = INLINE_CHECK_FACTOR * r.len + INLINE_CHECK_BASE;

    // Arrays and dictionaries open at depth 0 become one operand when
    // they close; bit d of dicts tells whether level d is a dictionary.
    int32_t depth = 0;
    uint64_t dicts = 0;
    int32_t outer_start = 0;
    for (int32_t pos = 0;;) {
        pdf_token t = token_next(data, pos, r.len);
        pos = t.end;
        switch (t.kind) {
        case TOKEN_END:
            return depth == 0 ? 0 : -1;
        case TOKEN_BAD:
            return -1;
        case TOKEN_ARRAY_OPEN:
        case TOKEN_DICT_OPEN:
            if (depth == CONTENT_MAX_NESTING)
                return -1;
            if (depth == 0)
                outer_start = t.start;
            if (t.kind == TOKEN_DICT_OPEN)
                dicts |= uint64_t(1) << depth;
            else
                dicts &= ~(uint64_t(1) << depth);
            depth++;
            break;
        case TOKEN_ARRAY_CLOSE:
        case TOKEN_DICT_CLOSE:
            if (depth == 0)
                return -1;
            depth--;
            if (((dicts >> depth) & 1) != (t.kind == TOKEN_DICT_CLOSE ? 1u : 0u))
                return -1;  // "[ >>" or "<< ]"
            if (depth == 0)
                operand_push(&r.operands, pdf_token{TOKEN_ARRAY_OPEN, outer_start, t.end});
            break;
        case TOKEN_KEYWORD:
            if (!token_printable(data, t))
                return -1;
            if (depth > 0) {
                if (inline_image_keyword(data, t))
                    return -1;
            } else if (keyword_is_value(data, t)) {
                operand_push(&r.operands, t);
            } else {
                pos = run_operator(&r, t);
                if (pos < 0)
                    return -1;
            }
            break;
        default:  // names, numbers, strings
            if (depth == 0)
                operand_push(&r.operands, t);
            break;
        }
    }
}

void content_names_free(content_names *names)
{
    std::free(names->items);
    std::free(names->arena);
    *names = content_names{};
}
