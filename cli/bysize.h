// rorezide command line: splitting a document into files of at most SIZE
// bytes. Each file holds as many consecutive pages as fit: a file never
// shrinks when a page is added, so filling each file in turn gives the
// fewest files consecutive runs can. A page whose own file is larger than
// SIZE is a file of its own.
//
// Sizes are measured, not estimated: the caller's measure runs the writer
// against a counting buffer. Each file's end is found by doubling the run
// of pages until its file exceeds SIZE (or the document ends), then
// bisecting between the longest run known to fit and the shortest known
// not to: about 2 log2(n) measurements for a file of n pages, where adding
// one page at a time would measure n ever longer runs.
#ifndef ROREZIDE_CLI_BYSIZE_H
#define ROREZIDE_CLI_BYSIZE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// SIZE as typed: decimal digits, optionally followed by K, M or G (or k, m,
// g) for units of 1024, 1024^2 or 1024^3 bytes; at least 1 byte and less
// than 2^63. Returns true and sets *bytes, or false with *error saying
// what is wrong.
bool size_parse(const std::string &text, uint64_t *bytes, std::string *error);

// The size of the file pages first to last would make, into *size. False
// when it could not be measured.
using run_measure = std::function<bool(int first, int last, uint64_t *size)>;

// One file: pages first to last, its size as measured, and whether it is a
// single page larger than the limit.
struct size_run {
    int first;
    int last;
    uint64_t size;
    bool over;
};

// The files of a document of `pages` pages, each at most `limit` bytes but
// for single pages larger than that. False when a measurement failed.
bool size_plan(int pages, uint64_t limit, const run_measure &measure,
               std::vector<size_run> *runs);

#endif
