// Reading page contents for the resources they name: the font operand of
// every Tf and the XObject operand of every Do, for pruning a page's
// resources to what it draws. The reader is strict: whenever it cannot be
// certain it has seen every such operand, it says so, and the caller keeps
// every resource.
//
// A content is read as the sequence of tokens the library's lexical layer
// (src/scan/) gives: operands, each followed by its operator. Strings, hex
// strings and comments are stepped over whole, so nothing in them is an
// operator; arrays and dictionaries are operands, and nothing inside them
// is an operator either. Names are decoded, # escapes included ("/F#201"
// is "F 1"). The reading is one forward pass without recursion; nesting is
// counted against CONTENT_MAX_NESTING.
//
// Inline images (BI, the image dictionary, ID, one white-space byte, the
// data, EI) are stepped over as binary data. The data's end is certain
// when the dictionary gives /L or /Length: that many bytes follow ID's
// white-space byte, then white space and EI. Without it, the end is the
// first "EI" that has white space before it and white space (or the end
// of the content) after it, and after which the content reads as content
// again (see content.cc for what that means). When no such EI is found
// the end is uncertain and the reading fails.
//
// A page's content streams are read as one: the caller decodes each and
// joins them with a line feed between them, so that a comment ending one
// stream without a line end ends where the stream does, and operands in
// one stream are counted with their operator in the next.
#ifndef ROREZIDE_CONTENT_CONTENT_H
#define ROREZIDE_CONTENT_CONTENT_H

#include <cstddef>
#include <cstdint>

enum content_use {
    USE_FONT,     // the name operand of Tf
    USE_XOBJECT,  // the name operand of Do
};

// One name a content uses: its decoded bytes are arena[off, off + len).
struct content_name {
    content_use use;
    int32_t off;
    int32_t len;
};

// The names found, in the order first met. The same name may stand more
// than once (a repeat of the name just recorded for the same use is left
// out). Starts zeroed ({}); content_names_free releases it.
struct content_names {
    content_name *items;
    int32_t count;
    int32_t cap;
    unsigned char *arena;
    int32_t arena_len;
    int32_t arena_cap;
};

// Arrays and dictionaries nested in one operand: real contents nest two or
// three deep (a marked-content property list); the limit keeps the
// nesting record to one 64-bit word.
constexpr int32_t CONTENT_MAX_NESTING = 64;

// Longest content read: positions are 32-bit.
constexpr size_t CONTENT_MAX_LENGTH = INT32_MAX;

// Reads data[0, len) as a content and appends the names of its Tf and Do
// operands to *names. 0 when the whole content was read; -1 when the
// content cannot be read with certainty, or memory runs out. The reading
// fails on: a string, hex string, array or dictionary running to the end;
// an unbalanced ']' or ">>", or a lone '>' or ')'; braces; a number running
// on into a keyword ("12Tf"); a keyword with bytes outside printable ASCII
// (binary data read as content); Tf without a name and a number before
// it, Do without a name before it, or such a name with a '#' not followed
// by two hex digits; BI, ID or EI inside an array or dictionary, ID or EI
// outside an inline image; an inline image whose end is uncertain; nesting
// deeper than CONTENT_MAX_NESTING; a content longer than
// CONTENT_MAX_LENGTH. After -1 the names appended are incomplete, and
// *names is still to be freed. Sets no error message.
int content_scan(const unsigned char *data, size_t len, content_names *names);

// The decoded bytes of name i.
inline const unsigned char *content_name_bytes(const content_names *names, int32_t i)
{
    return names->arena + names->items[i].off;
}

// Releases the list and leaves it empty.
void content_names_free(content_names *names);

#endif
