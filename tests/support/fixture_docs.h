// Test support: whole documents of the shapes real producers write, for
// tests and tools that need more than simple_pdf: an object stream, a
// nested page tree with inherited attributes, an incremental update and a
// cross-reference stream. Each is small and loads.
#ifndef ROREZIDE_TESTS_SUPPORT_FIXTURE_DOCS_H
#define ROREZIDE_TESTS_SUPPORT_FIXTURE_DOCS_H

#include <string>
#include <utility>
#include <vector>

// Three pages whose catalog, page tree and pages live in an object stream
// (stored zlib blocks, or with fixed_codes one block of DEFLATE's fixed
// codes); contents, font and trailer are plain.
std::string objstm_pdf(bool fixed_codes = false);

// Five pages in a tree three levels deep: /MediaBox, /Rotate and inline
// /Resources on the root, /CropBox on an inner node, an indirect /Resources
// on another, pages overriding /Rotate and /MediaBox.
std::string nested_tree_pdf();

// simple_pdf(3) with an incremental update appended: page 4 (object 4)
// rewritten with /Rotate 180, a new object, and a second classic section
// whose trailer reaches the first through /Prev.
std::string incremental_pdf();

// Two pages in an object stream indexed by a cross-reference stream
// (/Type /XRef, no classic trailer), the layout of newer producers.
std::string xref_stream_pdf();

// Three pages under a two-level tree, whose objects are partly shared and
// partly their own: pages 1 and 2 (objects 5 and 6, under pages node 3)
// inherit /MediaBox from node 3 and /Resources from the root node 2, inline
// or, with indirect_resources, as object 14; they share the font 10 with
// page 3 (object 4, under the root), whose own resources 12 bring an image
// 11 used by no other page. Page 3 has a link (13) to page 1 whose /P names
// page 3, and page 1 a note (15) whose /P names page 2.
std::string shared_and_own_pdf(bool indirect_resources);

// Eight pages shaped like a LaTeX manual: roman labels on pages 1-4,
// arabic on 5-7, "A-1" on page 8; a nested outline leading by explicit
// destinations, by name (string and name forms) and by GoTo actions, with
// a URI heading; named destinations in a two-leaf name tree with /Limits
// and in the catalog's /Dests dictionary; links by name and by explicit
// destination on pages 4, 5 and 6; an open action to page 5. Page k is
// object k + 2. The outline, in document order, level and 1-based page:
//   1 Preface 1; 1 Chapter 1 5 (open); 2 Section 1.1 5; 2 Section 1.2 6;
//   1 Chapter 2 7 (closed); 2 Section 2.1 7; 1 Web - (open); 2 Deep 4;
//   1 Appendix 8.
std::string manual_pdf();

// Twelve pages (page k is object k + 2, showing "Page k") split by an
// outline the way real ones are: no item for the first two pages, two
// items on page 3, an item leading by a GoTo action, titles in
// PDFDocEncoding with escapes and in UTF-16, an item leading back to page
// 2, a heading that leads nowhere but through its items, an item leading
// nowhere at all, titles that reduce to a device name of Windows, to more
// than 60 bytes and to nothing. In document order, level, page and title:
//   1 3 "1 Introduction"; 2 3 "1.1 Why"; 2 4 "1.2 How: the * way" (* a
//   bullet, byte 0x80); 1 5 "2 Uber Kapitel - v" (U with diaeresis, an em
//   dash and a check mark, in UTF-16); 2 6 "2.1 Tabs and lines" (a tab and
//   a line feed in it); 2 2 "2.2 Back"; 1 - "Part III"; 2 7 "3 Deep dive";
//   3 8 "3.1 Detail"; 1 - "Nowhere" (a web address); 1 9 "CON"; 1 10 59
//   times "A", then "eB" (e with acute accent); 1 11 "???".
std::string chapters_pdf();

// Three filled pages. Field "name" (10) has a widget on page 1 (11) and
// one on page 3 (12); p1_text1 (13), p2_text1 (14) and p3_text1 (16) are
// fields merged with their one widget, on pages 1, 2 and 3; page 2 has a
// button (15) whose reset action lists p1_text1. The form (30) is an
// object that page 2 refers to as well; it has a calculation order and
// XFA data (31).
std::string filled_form_pdf();

// Two pages of one shared resource dictionary (10). Page 1 draws: F1
// through operands in one content stream and Tf in the next; form 20,
// without resources, drawing with F2 and image Im1; Type 3 font T3 (21),
// without resources, whose glyph draws image Im2; font "F 4" written
// /F#204; form 22, whose own resources are the shared dictionary, drawing
// with F5 (24). Names in strings and comments (F3 13, Im3 16) are no
// operands; page 2 draws them.
std::string drawing_pdf();

// Every fixture above plus simple_pdf of 1, 3 and 12 pages, with a short
// name for messages and file names.
std::vector<std::pair<std::string, std::string>> fixture_documents();

// A zlib stream holding data in stored blocks, with a correct Adler-32.
std::string zlib_stored_stream(const std::string &data);

// A zlib stream holding data as the literals of one block of fixed codes,
// with a correct Adler-32.
std::string zlib_fixed_stream(const std::string &data);

#endif
