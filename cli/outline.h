// rorezide command line: the document's outline as the `outline` command
// lists it and the `chapters` command splits at it. The library's
// navigation reader reads the items (within its limits, around whatever is
// broken); each becomes a row with the page it leads to and its title in
// UTF-8.
#ifndef ROREZIDE_CLI_OUTLINE_H
#define ROREZIDE_CLI_OUTLINE_H

#include <string>
#include <vector>

struct pdf_doc;

// One outline item.
struct outline_row {
    int level;   // 1 for top-level items
    int page;    // the page it leads to, 1-based: the first page of the
                 // page list whose page object its destination names; 0 for none
    int parent;  // index of the parent's row, -1 at the top level
    std::string title;  // UTF-8 without control characters
};

// The outline of a loaded document, in document order (an item, its
// descendants, then its next sibling). Empty when there is none.
std::vector<outline_row> outline_rows(const pdf_doc &doc);

// One line per row: level, page (`-` for none) and title, tab-separated.
std::string outline_text(const std::vector<outline_row> &rows);

// A JSON array of {"level", "page", "title"} objects, one a line, with
// "page": null for a row that leads to no page.
std::string outline_json(const std::vector<outline_row> &rows);

#endif
