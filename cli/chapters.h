// rorezide command line: splitting a document where its chapters are. The
// outline items of level at most N start files; each file runs to the page
// before the next file's first page.
//
// An item's start page is the page it leads to or, when it leads to none
// (a heading), the earliest page one of its descendants leads to, so that
// a heading starts where the first of its pages is, whichever item names
// it; an item with no start page is skipped. In document order, an item whose start
// page is after the first page of the file opened last starts a new file;
// any other item (a second item on the same page, an item leading back)
// falls into the file already open, so that every page lands in exactly
// one file, in document order. The pages before the first file's form a
// file of their own.
#ifndef ROREZIDE_CLI_CHAPTERS_H
#define ROREZIDE_CLI_CHAPTERS_H

#include <string>
#include <vector>

#include "outline.h"

// One file: pages first to last (1-based, both included), started by the
// row `item`, or -1 for the pages before the first item.
struct chapter_file {
    int first;
    int last;
    int item;
};

// The files splitting a document of page_count pages at the rows of level
// at most `level`; empty when no such row has a start page.
std::vector<chapter_file> chapters_plan(const std::vector<outline_row> &rows, int level,
                                        int page_count);

// A title reduced to a portable file name: ASCII letters and digits and
// every non-ASCII character kept (as UTF-8), every run of anything else
// (ASCII punctuation, spaces, controls) one '-', at most
// CHAPTER_NAME_MAX bytes cut at a character boundary, without a leading
// or trailing '-'. May be empty.
std::string chapter_name(const std::string &title);

constexpr size_t CHAPTER_NAME_MAX = 60;

// The file names of the plan: "001-Introduction.pdf", numbered by the
// files written from 1 with three digits (four from 1000 files), the title
// of the starting row reduced by chapter_name ("001.pdf" when nothing is
// left); "000-front.pdf" for the pages before the first item.
std::vector<std::string> chapter_file_names(const std::vector<chapter_file> &files,
                                            const std::vector<outline_row> &rows);

#endif
