#include "scan/scan.h"

#include <cstring>

#include "scan/bytes.h"

namespace {

int32_t min32(int32_t a, int32_t b)
{
    return a < b ? a : b;
}

// Names find_name looks for fit in a pattern of this many bytes with their
// slash; the library's own names are far shorter.
constexpr int32_t NAME_PATTERN_ROOM = 48;

int32_t kw_len(const char *kw)
{
    return static_cast<int32_t>(std::strlen(kw));
}

// Position of the first byte c in buf[from, limit), or -1.
int32_t find_byte(const unsigned char *buf, int32_t from, int32_t limit, unsigned char c)
{
    if (from >= limit)
        return -1;
    const void *hit = std::memchr(buf + from, c, static_cast<size_t>(limit - from));
    return hit ? static_cast<int32_t>(static_cast<const unsigned char *>(hit) - buf) : -1;
}

}  // namespace

// ---- Constructs ------------------------------------------------------------

int32_t skip_comment(const unsigned char *buf, int32_t open, int32_t limit)
{
    for (int32_t i = open + 1; i < limit; i++)
        if (buf[i] == '\n' || buf[i] == '\r')
            return i + 1;
    return -1;
}

int32_t skip_literal_string(const unsigned char *buf, int32_t open, int32_t limit)
{
    int nest = 1;
    for (int32_t i = open + 1; i < limit; i++) {
        // Text runs to the next byte that can nest, close or escape.
        while (i < limit && buf[i] != '(' && buf[i] != ')' && buf[i] != '\\')
            i++;
        if (i >= limit)
            break;
        unsigned char c = buf[i];
        if (c == '\\') {
            // A backslash in the last byte escapes nothing; stepping over
            // the limit could leave no room for the loop's own step.
            if (i >= limit - 1)
                break;
            i++;
        } else if (c == '(') {
            nest++;
        } else if (c == ')') {
            if (--nest == 0)
                return i + 1;
        }
    }
    return -1;
}

int32_t skip_hex_string(const unsigned char *buf, int32_t open, int32_t limit)
{
    int32_t close = find_byte(buf, open + 1, limit, '>');
    return close < 0 ? -1 : close + 1;
}

namespace {

// Writes byte c as the n-th decoded byte when it fits, and counts it.
inline void decoded_put(unsigned char *out, int32_t out_cap, int32_t *n, unsigned char c)
{
    if (*n < out_cap)
        out[*n] = c;
    (*n)++;
}

bool is_octal(unsigned char c)
{
    return c >= '0' && c <= '7';
}

// The byte an escape letter stands for, or the letter itself.
unsigned char escaped_byte(unsigned char c)
{
    switch (c) {
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    default:
        return c;
    }
}

}  // namespace

int32_t decode_literal_string(const unsigned char *buf, int32_t open, int32_t limit,
                              unsigned char *out, int32_t out_cap, int32_t *out_len)
{
    *out_len = 0;
    int32_t after = skip_literal_string(buf, open, limit);
    if (after < 0)
        return -1;
    // The text between the parentheses; its last byte is never a lone
    // backslash, which would have escaped the closing one.
    int32_t end = after - 1;
    int32_t n = 0;
    for (int32_t i = open + 1; i < end;) {
        unsigned char c = buf[i++];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i < end && buf[i] == '\n')
                i++;
            decoded_put(out, out_cap, &n, '\n');
            continue;
        }
        if (c != '\\' || i >= end) {
            decoded_put(out, out_cap, &n, c);
            continue;
        }
        c = buf[i++];
        if (is_octal(c)) {
            unsigned v = c - '0';
            for (int k = 0; k < 2 && i < end && is_octal(buf[i]); k++)
                v = v * 8 + (buf[i++] - '0');
            decoded_put(out, out_cap, &n, static_cast<unsigned char>(v));
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i < end && buf[i] == '\n')
                i++;
        } else {
            decoded_put(out, out_cap, &n, escaped_byte(c));
        }
    }
    *out_len = n;
    return after;
}

int32_t decode_hex_string(const unsigned char *buf, int32_t open, int32_t limit,
                          unsigned char *out, int32_t out_cap, int32_t *out_len)
{
    *out_len = 0;
    int32_t after = skip_hex_string(buf, open, limit);
    if (after < 0)
        return -1;
    int32_t n = 0;
    int high = -1;
    for (int32_t i = open + 1; i < after - 1; i++) {
        int v = hex_value(buf[i]);
        if (v < 0)
            continue;
        if (high < 0) {
            high = v;
        } else {
            decoded_put(out, out_cap, &n, static_cast<unsigned char>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0)
        decoded_put(out, out_cap, &n, static_cast<unsigned char>(high * 16));
    *out_len = n;
    return after;
}

namespace {

// A step over a construct whose reader gave end (-1: it ran to the limit).
lex_step lex_over(lex_kind kind, int32_t end, int32_t limit)
{
    return end < 0 ? lex_step{LEX_END, limit} : lex_step{kind, end};
}

}  // namespace

lex_step lex_construct(const unsigned char *buf, int32_t pos, int32_t limit)
{
    switch (buf[pos]) {
    case '%':
        return lex_over(LEX_COMMENT, skip_comment(buf, pos, limit), limit);
    case '(':
        return lex_over(LEX_STRING, skip_literal_string(buf, pos, limit), limit);
    case '<':
        if (pos + 1 < limit && buf[pos + 1] == '<')
            return {LEX_DICT_OPEN, pos + 2};
        return lex_over(LEX_HEX_STRING, skip_hex_string(buf, pos, limit), limit);
    default:  // '>'
        if (pos + 1 >= limit)
            return {LEX_END, limit};
        if (buf[pos + 1] == '>')
            return {LEX_DICT_CLOSE, pos + 2};
        return {LEX_BYTE, pos + 1};
    }
}

namespace {

// Bytes the walk over an array must stop at: those that may open or close
// a construct ('%', '(', '<', '>'), and the brackets ('[', ']'). Every
// other byte is passed over by a tight loop, as most of an array's text is.
struct stop_table {
    bool stop[256];
};

constexpr stop_table make_stop_table()
{
    stop_table t{};
    for (const char *p = "%(<>[]"; *p; p++)
        t.stop[static_cast<unsigned char>(*p)] = true;
    return t;
}

constexpr stop_table WALK_STOPS = make_stop_table();

// The bytes that open or close a construct.
constexpr byte_set CONSTRUCT_OPENERS = {{'%', '(', '<', '>', '>', '>'}};

// What starts a comment or ends a line.
constexpr byte_set LINE_MARKS = {{'%', '\n', '\r', '\r', '\r', '\r'}};

// The first position from i below limit holding a byte a walk stops at,
// or limit.
inline int32_t skip_to_stop(const unsigned char *buf, int32_t i, int32_t limit)
{
    while (i < limit && !WALK_STOPS.stop[buf[i]])
        i++;
    return i;
}

// 1 when the n bytes of name stand at pos and end at the limit or before a
// byte that is not a name character.
bool name_at(const unsigned char *buf, int32_t pos, int32_t limit, const char *name, int32_t n)
{
    return static_cast<int64_t>(pos) + n <= limit &&
           std::memcmp(buf + pos, name, static_cast<size_t>(n)) == 0 &&
           (pos + n == limit || !is_name_char(buf[pos + n]));
}

// What a key walk looks for.
enum key_goal {
    KEY_TOP,  // a /name at depth 0 or 1; ">>" never takes the depth below 0
    KEY_OWN,  // a /name at depth exactly 1
};

// The walk for a dictionary's close over buf[start, limit): "<<" and ">>"
// count, strings, hex strings and comments are stepped over; the depth may
// go below 0, and a walk started inside a dictionary finds nothing. Returns
// the position of the ">>" that brings the depth from 1 to 0, or -1.
int32_t close_walk(const unsigned char *buf, int32_t start, int32_t limit)
{
    if (start < 0 || start >= limit)
        return -1;
    int depth = 0;
    for (int32_t i = start; i < limit;) {
        // No other byte matters: the rest passes many bytes at a time
        // (every object's dictionary is walked so at load).
        i = bytes_find_set(buf, i, limit, CONSTRUCT_OPENERS);
        if (i >= limit)
            break;
        lex_step s = lex_next(buf, i, limit);
        if (s.kind == LEX_END)
            return -1;
        if (s.kind == LEX_DICT_OPEN)
            depth++;
        else if (s.kind == LEX_DICT_CLOSE && --depth == 0)
            return i;
        i = s.next;
    }
    return -1;
}

// The walk for a key over buf[start, limit), with the depth counted as
// close_walk counts it: the '/' of the first /name standing outside every
// string, hex string and comment at the depth the goal asks for, or -1
// (also when a construct runs to the limit before one is found). The
// places where /name stands are found by a search, and the walk steps only
// from construct to construct, deciding at what depth each place stands.
int32_t key_walk(const unsigned char *buf, int32_t start, int32_t limit, key_goal goal,
                 const char *name)
{
    if (start < 0 || start >= limit)
        return -1;
    int depth = 0;
    int32_t place = find_name(buf, limit, start, limit, name);
    for (int32_t i = start; i < limit;) {
        i = bytes_find_set(buf, i, limit, CONSTRUCT_OPENERS);
        // A place before the next construct stands at the current depth.
        if (place >= 0 && place < i) {
            if (depth == 1 || (depth == 0 && goal == KEY_TOP))
                return place;
            place = find_name(buf, limit, i, limit, name);
        }
        if (i >= limit)
            break;
        lex_step s = lex_next(buf, i, limit);
        if (s.kind == LEX_END)
            return -1;
        if (s.kind == LEX_DICT_OPEN)
            depth++;
        else if (s.kind == LEX_DICT_CLOSE && depth > 0)
            depth--;
        i = s.next;
        // A place inside the construct stepped over is none.
        if (place >= 0 && place < i)
            place = find_name(buf, limit, i, limit, name);
    }
    return -1;
}

}  // namespace

comment_walk comment_walk_begin(int32_t start, int32_t limit)
{
    return comment_walk{start, limit, false, 0};
}

int32_t comment_holding(const unsigned char *buf, comment_walk *w, int32_t target)
{
    // A target behind the walk lies in the construct it stepped over last,
    // the one that held an earlier target.
    if (target < w->pos)
        return w->in_comment ? w->pos : -1;
    int32_t p = bytes_find_set_back(buf, w->pos, target, LINE_MARKS) + 1;
    w->examined += target - p;
    if (p == w->pos || buf[p - 1] != '%')
        return -1;
    // A '%' stands on the line, perhaps inside a string: only a walk from a
    // place outside every construct tells.
    while (w->pos <= target) {
        int32_t from = w->pos;
        lex_step s = lex_next(buf, from, w->limit);
        w->examined += s.next - from;
        w->pos = s.next;
        w->in_comment = buf[from] == '%';
        if (s.next > target)
            return w->in_comment ? s.next : -1;
    }
    return -1;
}

int32_t find_dict_close(const unsigned char *buf, int32_t len, int32_t start, int32_t end)
{
    return close_walk(buf, start, min32(len, end));
}

int32_t skip_array(const unsigned char *buf, int32_t open, int32_t limit)
{
    int depth = 0;
    int dicts = 0;  // dictionaries open inside the array
    for (int32_t i = open; i < limit;) {
        i = skip_to_stop(buf, i, limit);
        if (i >= limit)
            break;
        lex_step s = lex_next(buf, i, limit);
        if (s.kind == LEX_END)
            return -1;
        if (s.kind == LEX_DICT_OPEN) {
            dicts++;
        } else if (s.kind == LEX_DICT_CLOSE) {
            if (dicts > 0)
                dicts--;
        } else if (s.kind == LEX_BYTE && dicts == 0) {
            if (buf[i] == '[')
                depth++;
            else if (buf[i] == ']' && --depth == 0)
                return i + 1;
        }
        i = s.next;
    }
    return -1;
}

int32_t skip_token(const unsigned char *buf, int32_t pos, int32_t end)
{
    while (pos < end && !is_token_delim(buf[pos]))
        pos++;
    return pos;
}

int32_t int_after(const unsigned char *buf, int32_t after, int32_t space_bound, int32_t end,
                  int64_t *allowance)
{
    int32_t c = skip_space_comments(buf, after, space_bound, SPACE_PDF, allowance);
    return parse_int_at(buf, end, &c);
}

namespace {

// ref_at, inline for the reference scan, which tries it at every number.
inline int32_t ref_read(const unsigned char *buf, int32_t pos, int32_t limit, const ref_rule &rule,
                        ref_parts *parts)
{
    int32_t cur = pos;
    parts->num = parse_int_at(buf, limit, &cur);
    parts->gen = -1;
    parts->num_end = cur;
    parts->stop = cur;
    if (cur == pos)
        return -1;
    // N's digits run to a byte that is no digit, so a generation needs the
    // white space before it.
    int32_t p = skip_pdf_space(buf, cur, limit);
    if (p < limit && is_digit(buf[p])) {
        parts->gen = parse_int_at(buf, limit, &p);
        cur = p;
        p = skip_pdf_space(buf, p, limit);
    } else if (!rule.gen_optional) {
        parts->stop = p;
        return -1;
    }
    parts->stop = p;
    if (p >= limit || buf[p] != 'R')
        return -1;
    if (rule.space_before_r && p == cur)
        return -1;
    if (rule.may_follow && p + 1 < limit && !rule.may_follow(buf[p + 1]))
        return -1;
    return p + 1;
}

}  // namespace

int32_t ref_at(const unsigned char *buf, int32_t pos, int32_t limit, const ref_rule &rule,
               ref_parts *parts)
{
    return ref_read(buf, pos, limit, rule, parts);
}

int find_ref(const unsigned char *text, int32_t length, int32_t *pos, int32_t *num)
{
    for (int32_t i = *pos; i < length;) {
        lex_step s = lex_next(text, i, length);
        if (s.kind == LEX_END)
            break;
        if (s.kind == LEX_BYTE && is_digit(text[i])) {
            ref_parts parts;
            int32_t after = ref_read(text, i, length, REF_SCANNED, &parts);
            if (after >= 0) {
                *pos = after;
                *num = parts.num;
                return 1;
            }
            s.next = parts.num_end;  // the next try starts after N's digits
        }
        i = s.next;
    }
    *pos = length;
    return 0;
}

namespace {

// The decimal value of buf[from, to], accumulated in 32-bit wrapping
// arithmetic like every integer read from PDF text.
int32_t digits_value(const unsigned char *buf, int32_t from, int32_t to)
{
    uint32_t v = 0;
    for (int32_t i = from; i <= to; i++)
        v = v * 10u + static_cast<uint32_t>(buf[i] - '0');
    return static_cast<int32_t>(v);
}

// True when the five bytes ending at p are the end-of-file marker "%%EOF".
// Some producers append an incremental update right after it, so the
// update's first header reads "%%EOF4 0 obj": inside a comment, strictly,
// but every reader that follows the cross-reference table finds the object
// there.
bool eof_marker_ends_at(const unsigned char *buf, int32_t p)
{
    return p >= 4 && std::memcmp(buf + p - 4, "%%EOF", 5) == 0;
}

}  // namespace

int32_t obj_header_before(const unsigned char *buf, int32_t q, int32_t *num_start, int32_t *gen)
{
    int32_t p = q - 1;
    int32_t mark = p;
    while (p >= 0 && is_c_space(buf[p]))
        p--;
    if (p == mark)
        return 0;
    mark = p;
    while (p >= 0 && is_digit(buf[p]))
        p--;
    if (p == mark || p < 0)  // no generation, or no room for an object number
        return 0;
    int32_t gen_first = p + 1, gen_last = mark;
    mark = p;
    while (p >= 0 && is_c_space(buf[p]))
        p--;
    if (p == mark || p < 0)
        return 0;
    mark = p;
    while (p >= 0 && is_digit(buf[p]))
        p--;
    if (p == mark)
        return 0;
    if (p >= 0 && is_alnum(buf[p]) && !eof_marker_ends_at(buf, p))
        return 0;
    *num_start = p + 1;
    *gen = digits_value(buf, gen_first, gen_last);
    return digits_value(buf, p + 1, mark);
}

int32_t obj_header_skip(const unsigned char *buf, int32_t pos, int32_t limit, space_set set)
{
    int32_t cur = pos;
    parse_int_at(buf, limit, &cur);
    cur = skip_space(buf, cur, limit, set);
    if (cur < limit && is_digit(buf[cur]))
        parse_int_at(buf, limit, &cur);
    cur = skip_space(buf, cur, limit, set);
    return cur > limit - 3 ? limit : cur + 3;
}

// ---- Values ----------------------------------------------------------------

namespace {

// The end of a bare value, or of a name's text, from `from`: the rule's
// next delimiter. A value that starts at a delimiter (a key with no value
// before ">>") is empty.
int32_t bare_end(const unsigned char *buf, int32_t from, int32_t limit, const value_rule &rule)
{
    while (from < limit && !rule.token_end(buf[from]))
        from++;
    return from;
}

}  // namespace

value_span value_read(const unsigned char *buf, int32_t pos, int32_t limit,
                      const value_rule &rule)
{
    value_span v{VALUE_NONE, pos, -1, -1};
    if (pos < 0 || pos >= limit)
        return v;
    unsigned char c = buf[pos];
    if (dict_opens_at(buf, pos, limit)) {
        int32_t close = find_dict_close(buf, limit, pos, limit);
        return {VALUE_DICT, close < 0 ? -1 : close + 2, -1, -1};
    }
    switch (c) {
    case '<':
        return {VALUE_HEX_STRING, skip_hex_string(buf, pos, limit), -1, -1};
    case '(':
        return {VALUE_STRING, skip_literal_string(buf, pos, limit), -1, -1};
    case '[':
        return {VALUE_ARRAY, skip_array(buf, pos, limit), -1, -1};
    case '/':
        return {VALUE_NAME, bare_end(buf, pos + 1, limit, rule), -1, -1};
    default:
        break;
    }
    if (is_digit(c) || c == '+' || c == '-' || c == '.') {
        ref_parts parts;
        int32_t after = c != '.' ? ref_at(buf, pos, limit, rule.ref, &parts) : -1;
        if (after >= 0)
            return {VALUE_REF, after, parts.num, parts.gen};
        return {VALUE_NUMBER, bare_end(buf, pos, limit, rule), -1, -1};
    }
    v.end = bare_end(buf, pos, limit, rule);
    v.kind = rule.token_end(c) || c == ']' || c == ')' ? VALUE_NONE : VALUE_KEYWORD;
    return v;
}

value_kind value_kind_at(const unsigned char *buf, int32_t pos, int32_t limit,
                         const value_rule &rule)
{
    return value_read(buf, pos, limit, rule).kind;
}

int32_t value_end(const unsigned char *buf, int32_t pos, int32_t limit, const value_rule &rule)
{
    return value_read(buf, pos, limit, rule).end;
}

int dict_next_entry(const unsigned char *buf, int32_t *pos, int32_t end, dict_entry *entry)
{
    int32_t p = *pos;
    while (p < end) {
        unsigned char c = buf[p];
        if (c <= 32 || c == '%') {
            p = skip_space_comments(buf, p, end, SPACE_CONTROL);
        } else if (c == '>') {
            if (p + 1 >= end || buf[p + 1] == '>')
                break;
            p++;
        } else if (c == '/') {
            if (p + 1 >= end)
                break;
            int32_t key_end = skip_token(buf, p + 1, end);
            if (key_end >= end)
                break;
            int32_t value = skip_space_comments(buf, key_end, end);
            if (value >= end)
                break;
            value_span span = value_read(buf, value, end, VALUE_IN_DICT);
            if (span.end < 0)
                span.end = end;
            *entry = dict_entry{p, key_end, value, span.end, span};
            *pos = span.end;
            return 1;
        } else {
            p++;
        }
    }
    *pos = p;
    return 0;
}

int array_next_item(const unsigned char *buf, int32_t *pos, int32_t end, int32_t *item,
                    value_span *span)
{
    int32_t p = skip_space_comments(buf, *pos, end);
    if (p >= end || buf[p] == ']') {
        *pos = p;
        return 0;
    }
    *span = value_read(buf, p, end, VALUE_IN_ARRAY);
    if (span->end < 0) {
        *pos = end;
        return 0;
    }
    // A byte no value starts with (a stray ')') is stepped over whole.
    if (span->end == p)
        span->end = p + 1;
    *item = p;
    *pos = span->end;
    return 1;
}

// ---- Searches --------------------------------------------------------------

int kw_at(const unsigned char *buf, int32_t pos, int32_t end, const char *kw)
{
    if (pos < 0)
        return 0;
    int32_t n = kw_len(kw);
    if (static_cast<int64_t>(pos) + n > end)
        return 0;
    if (std::memcmp(buf + pos, kw, static_cast<size_t>(n)) != 0)
        return 0;
    if (pos + n == end)
        return 1;
    return !is_name_char(buf[pos + n]);
}

int32_t find_kw(const unsigned char *buf, int32_t end, int32_t start, const char *kw)
{
    int32_t n = kw_len(kw);
    if (n == 0 || start < 0)
        return -1;
    int32_t last = end - n;  // last position the keyword fits at
    for (int32_t p = bytes_find(buf, start, last, kw, n); p >= 0;
         p = bytes_find(buf, p + 1, last, kw, n)) {
        if (p > 0 && is_name_char(buf[p - 1]))
            continue;
        if (p + n == end || !is_name_char(buf[p + n]))
            return p;
    }
    return -1;
}

int32_t find_name(const unsigned char *buf, int32_t len, int32_t start, int32_t end,
                  const char *name)
{
    int32_t limit = min32(len, end);
    int32_t n = kw_len(name);
    if (n == 0 || start < 0 || static_cast<int64_t>(start) + n + 1 > limit)
        return -1;
    int32_t last = limit - n - 1;  // last position the slash can stand at
    // The slash is searched for with the name: a name's text alone ("R" of
    // /Rotate, "Length") turns up far more often than the name.
    char pat[NAME_PATTERN_ROOM];
    if (n + 1 > NAME_PATTERN_ROOM) {
        for (int32_t p = bytes_find(buf, start + 1, last + 1, name, n); p >= 0;
             p = bytes_find(buf, p + 1, last + 1, name, n))
            if (buf[p - 1] == '/' && (p + n == limit || !is_name_char(buf[p + n])))
                return p - 1;
        return -1;
    }
    pat[0] = '/';
    std::memcpy(pat + 1, name, static_cast<size_t>(n));
    for (int32_t p = bytes_find(buf, start, last, pat, n + 1); p >= 0;
         p = bytes_find(buf, p + 1, last, pat, n + 1)) {
        if (p + 1 + n == limit || !is_name_char(buf[p + 1 + n]))
            return p;
    }
    return -1;
}

int32_t find_names(const unsigned char *buf, int32_t start, int32_t end,
                   const char *const *names, int count, unsigned wanted, int32_t *pos)
{
    int32_t s = start;
    while (wanted != 0 && s < end) {
        s = find_byte(buf, s, end, '/');
        if (s < 0)
            return -1;
        for (int k = 0; k < count; k++)
            if ((wanted & (1u << k)) && name_at(buf, s + 1, end, names[k], kw_len(names[k]))) {
                pos[k] = s;
                wanted &= ~(1u << k);
            }
        s++;
    }
    return wanted != 0 ? -1 : s;
}

int32_t find_key_top(const unsigned char *buf, int32_t len, int32_t start, int32_t end,
                     const char *name)
{
    return key_walk(buf, start, min32(len, end), KEY_TOP, name);
}

int32_t find_key_own(const unsigned char *buf, int32_t len, int32_t start, int32_t end,
                     const char *name)
{
    return key_walk(buf, start, min32(len, end), KEY_OWN, name);
}

int32_t find_name_top(const unsigned char *buf, int32_t len, int32_t start, int32_t end)
{
    return find_key_top(buf, len, start, end, "Type");
}

// ---- Numbers ---------------------------------------------------------------

int32_t parse_int_at(const unsigned char *buf, int32_t end, int32_t *cursor)
{
    int32_t p = *cursor;
    if (p < 0 || p >= end)
        return -1;
    p = skip_pdf_space(buf, p, end);
    if (p >= end)
        return -1;
    bool negative = false;
    if (buf[p] == '+' || buf[p] == '-') {
        negative = buf[p] == '-';
        if (++p >= end)
            return -1;
    }
    if (!is_digit(buf[p]))
        return -1;
    // PDF integers are read in wrapping 32-bit arithmetic; callers treat
    // negative results of counts and offsets as failures.
    uint32_t v = 0;
    while (p < end && is_digit(buf[p]))
        v = v * 10u + static_cast<uint32_t>(buf[p++] - '0');
    *cursor = p;
    return static_cast<int32_t>(negative ? 0u - v : v);
}

namespace {

// Reads one decimal number (optional sign, digits, optional fraction) at
// *p, after white space and comments. Returns false when no digit stands there. *p is left where the
// reading stopped, either way.
bool parse_real_at(const unsigned char *buf, int32_t end, int32_t *p, double *out)
{
    int32_t i = skip_space_comments(buf, *p, end);
    if (i >= end)
        return false;
    double sign = 1.0;
    if (buf[i] == '+' || buf[i] == '-') {
        sign = buf[i] == '-' ? -1.0 : 1.0;
        i++;
    }
    double v = 0.0;
    int digits = 0;
    while (i < end && is_digit(buf[i])) {
        v = v * 10.0 + (buf[i++] - '0');
        digits++;
    }
    if (i < end && buf[i] == '.') {
        i++;
        double weight = 0.1;
        while (i < end && is_digit(buf[i])) {
            v += (buf[i++] - '0') * weight;
            weight *= 0.1;
            digits++;
        }
    }
    *p = i;
    if (digits == 0)
        return false;
    *out = v * sign;
    return true;
}

}  // namespace

int parse_box_after(const unsigned char *buf, int32_t end, int32_t after, double out[4],
                    int32_t *stop)
{
    int32_t p = skip_space_comments(buf, after, end);
    int ok = p < end && buf[p] == '[';
    if (ok) {
        p++;
        for (int k = 0; k < 4 && ok; k++)
            ok = parse_real_at(buf, end, &p, &out[k]);
    }
    if (stop)
        *stop = p;
    return ok;
}

int parse_box(const unsigned char *buf, int32_t end, int32_t start, const char *name,
              double out[4])
{
    int32_t pos = find_name(buf, end, start, end, name);
    if (pos < 0)
        return 0;
    return parse_box_after(buf, end, pos + 1 + kw_len(name), out);
}
