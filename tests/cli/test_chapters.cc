// chapters: the files an outline splits a document into, their names, and
// the command on a document whose outline has every awkward shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/chapters.h"
#include "cli/cli_run.h"
#include "rorezide.h"
#include "support/fixture.h"
#include "support/fixture_docs.h"
#include "support/pdf_check.h"
#include "support/split_check.h"

namespace {

outline_row row(int level, int page, int parent, const std::string &title = "t")
{
    return outline_row{level, page, parent, title};
}

// The plan as "first-last(item)" words.
std::string plan(const std::vector<outline_row> &rows, int level, int pages)
{
    std::string out;
    for (const chapter_file &f : chapters_plan(rows, level, pages))
        out += (out.empty() ? "" : " ") + std::to_string(f.first) + "-" + std::to_string(f.last) +
               "(" + std::to_string(f.item) + ")";
    return out;
}

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(std::filesystem::u8path(dir), ec))
        names.push_back(e.path().filename().u8string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::string A59(59, 'A');

}  // namespace

TEST(ChapterName, KeepsLettersDigitsAndNonAsciiAndJoinsTheRestWithOneDash)
{
    EXPECT_EQ(chapter_name("Introduction"), "Introduction");
    EXPECT_EQ(chapter_name("2.1 Getting started: the basics"), "2-1-Getting-started-the-basics");
    EXPECT_EQ(chapter_name("  ...Leading and trailing!?  "), "Leading-and-trailing");
    EXPECT_EQ(chapter_name("a/b\\c:d*e?f\"g<h>i|j"), "a-b-c-d-e-f-g-h-i-j");
    EXPECT_EQ(chapter_name("Tabs\tand\x01" "controls"), "Tabs-and-controls");
    EXPECT_EQ(chapter_name("\u00dcber \u2014 Kapitel \u6587\u66f8 \xEF\xBF\xBD"),
              "\u00dcber-\u2014-Kapitel-\u6587\u66f8-\xEF\xBF\xBD");
    EXPECT_EQ(chapter_name("???"), "");
    EXPECT_EQ(chapter_name(""), "");
    EXPECT_EQ(chapter_name("CON"), "CON");
    // At most 60 bytes, cut before a character that does not fit whole,
    // and no '-' left at the end by the cut.
    EXPECT_EQ(chapter_name(std::string(70, 'x')), std::string(60, 'x'));
    EXPECT_EQ(chapter_name(A59 + "\u00e9B"), A59);
    EXPECT_EQ(chapter_name(std::string(58, 'x') + "\u00e9B"), std::string(58, 'x') + "\u00e9");
    EXPECT_EQ(chapter_name(std::string(59, 'x') + " yz"), std::string(59, 'x'));
    EXPECT_EQ(chapter_name(std::string(20, 'x') + "\u6587\u66f8\u6587\u66f8\u6587\u66f8"
                                                  "\u6587\u66f8\u6587\u66f8\u6587\u66f8\u6587"),
              std::string(20, 'x') + "\u6587\u66f8\u6587\u66f8\u6587\u66f8\u6587\u66f8"
                                     "\u6587\u66f8\u6587\u66f8\u6587");
}

TEST(ChapterName, FileNamesAreNumberedAndNeverAWindowsDeviceName)
{
    std::vector<outline_row> rows = {row(1, 3, -1, "Intro"), row(1, 5, -1, "CON"),
                                     row(1, 6, -1, "nul.txt"), row(1, 7, -1, "...")};
    std::vector<chapter_file> files = chapters_plan(rows, 1, 8);
    EXPECT_EQ(chapter_file_names(files, rows),
              (std::vector<std::string>{"000-front.pdf", "001-Intro.pdf", "002-CON.pdf",
                                        "003-nul-txt.pdf", "004.pdf"}));
    // Four digits from 1000 files, the front's too.
    std::vector<outline_row> many;
    for (int k = 0; k < 1000; k++)
        many.push_back(row(1, k + 2, -1, "c"));
    std::vector<std::string> names = chapter_file_names(chapters_plan(many, 1, 1001), many);
    ASSERT_EQ(names.size(), 1001u);
    EXPECT_EQ(names[0], "0000-front.pdf");
    EXPECT_EQ(names[1], "0001-c.pdf");
    EXPECT_EQ(names[1000], "1000-c.pdf");
    for (const std::string &name : names)
        for (const char *device : {"CON", "PRN", "AUX", "NUL", "COM1", "LPT1"})
            EXPECT_NE(name.rfind(device, 0), 0u) << name;
}

// Every page in exactly one file, in order, whatever the items do.
TEST(ChaptersPlan, EachPageInOneFileInOrder)
{
    // Items on the first page: no front file.
    EXPECT_EQ(plan({row(1, 1, -1), row(1, 4, -1)}, 1, 6), "1-3(0) 4-6(1)");
    // Pages before the first item; two items on one page; an item leading
    // back falls into the open file.
    EXPECT_EQ(plan({row(1, 3, -1), row(1, 3, -1), row(1, 5, -1), row(1, 2, -1), row(1, 7, -1)},
                   1, 8),
              "1-2(-1) 3-4(0) 5-6(2) 7-8(4)");
    // A heading starts at the first page its items lead to, whichever item
    // comes first; an item leading nowhere, with nothing below, is skipped.
    std::vector<outline_row> nested = {
        row(1, 2, -1),  // 0
        row(2, 3, 0),   // 1
        row(1, 0, -1),  // 2: heading
        row(2, 0, 2),   // 3: heading below it
        row(3, 9, 3),   // 4
        row(2, 6, 2),   // 5
        row(1, 0, -1),  // 6: nowhere
        row(1, 11, -1), // 7
    };
    EXPECT_EQ(plan(nested, 1, 12), "1-1(-1) 2-5(0) 6-10(2) 11-12(7)");
    EXPECT_EQ(plan(nested, 2, 12), "1-1(-1) 2-2(0) 3-5(1) 6-8(2) 9-10(3) 11-12(7)");
    EXPECT_EQ(plan(nested, 3, 12), "1-1(-1) 2-2(0) 3-5(1) 6-8(2) 9-10(3) 11-12(7)");
    // Nothing leads to a page: no plan.
    EXPECT_EQ(plan({row(1, 0, -1), row(2, 0, 0)}, 2, 3), "");
    EXPECT_EQ(plan({}, 1, 3), "");
    // Deeper items alone lead somewhere: their top-level item starts.
    EXPECT_EQ(plan({row(1, 0, -1), row(2, 2, 0)}, 1, 3), "1-1(-1) 2-3(0)");
}

namespace {

struct chapters_case {
    int level;
    std::vector<std::string> names;  // in the order of their pages
    std::vector<std::pair<int, int>> pages;
};

}  // namespace

// The fixture's outline split at levels 1 and 2: the names, the pages of
// each file (what `range` writes for them, byte for byte), all pages once
// in order, each file clean for qpdf and rendering as the input's pages.
TEST(CliChapters, SplitsAtEachLevelWithPortableNames)
{
    producers_dir d;
    std::string in = d.path("in.pdf");
    write_file(in, chapters_pdf());
    const std::string uber = "002-2-\u00dcber-Kapitel-\u2014-\u2713.pdf";
    chapters_case cases[] = {
        {1,
         {"000-front.pdf", "001-1-Introduction.pdf", uber, "003-Part-III.pdf", "004-CON.pdf",
          "005-" + A59 + ".pdf", "006.pdf"},
         {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 9}, {10, 10}, {11, 12}}},
        {2,
         {"000-front.pdf", "001-1-Introduction.pdf", "002-1-2-How-the-\u2022-way.pdf",
          "003-2-\u00dcber-Kapitel-\u2014-\u2713.pdf", "004-2-1-Tabs-and-lines.pdf",
          "005-Part-III.pdf", "006-CON.pdf", "007-" + A59 + ".pdf", "008.pdf"},
         {{1, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 8}, {9, 9}, {10, 10}, {11, 12}}},
    };
    for (const chapters_case &c : cases) {
        std::string out = d.path("level" + std::to_string(c.level));
        cli_result r = cli_run({"chapters", in, out, "--level", std::to_string(c.level)},
                               d.path("err.txt"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, "wrote " + std::to_string(c.names.size()) + " files to " + out + ": " +
                             c.names.front() + " to " + c.names.back() + "\n");
        std::vector<std::string> sorted = c.names;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(names_in(out), sorted) << "level " << c.level;
        std::vector<int> all;
        for (size_t k = 0; k < c.names.size(); k++) {
            std::string path = out + "/" + c.names[k];
            std::string file = read_file(path);
            std::vector<int> expected;
            for (int p = c.pages[k].first; p <= c.pages[k].second; p++)
                expected.push_back(p);
            std::vector<int> pages;
            for (int num : page_kids(file))
                pages.push_back(num - 2);
            EXPECT_EQ(pages, expected) << c.names[k];
            all.insert(all.end(), pages.begin(), pages.end());
            std::string range = d.path("range.pdf");
            ASSERT_EQ(rorezide_range(in.c_str(), expected.front(), expected.back(),
                                     range.c_str()),
                      1);
            EXPECT_EQ(file, read_file(range)) << c.names[k];
            if (have_checkers())
                expect_same_pages(in, path, expected);
        }
        std::vector<int> every;
        for (int p = 1; p <= 12; p++)
            every.push_back(p);
        EXPECT_EQ(all, every) << "level " << c.level;
    }
    // The default level is 1; '-' reads standard input; -q is quiet; a
    // level past the deepest item splits at every item with a page.
    cli_result r = cli_run({"-q", "chapters", "-", d.path("stdin")}, d.path("err.txt"), in);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(names_in(d.path("stdin")), names_in(d.path("level1")));
    r = cli_run({"chapters", "--level=9", in, d.path("deep")}, d.path("err.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(names_in(d.path("deep")).size(), 10u);
    EXPECT_TRUE(file_exists(d.path("deep/006-3-1-Detail.pdf")));
}

TEST(CliChapters, RefusalsAndUsageErrors)
{
    producers_dir d;
    std::string plain = d.path("plain.pdf");
    write_file(plain, simple_pdf(3));
    std::string manual = d.path("manual.pdf");
    write_file(manual, manual_pdf());
    std::string out = d.path("out");
    cli_result r = cli_run({"chapters", plain, out}, d.path("err.txt"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "rorezide chapters: Document has no outline to split at: '" + plain + "'\n");
    r = cli_run({"chapters", "-", out}, d.path("err.txt"), plain);
    EXPECT_EQ(r.err, "rorezide chapters: Document has no outline to split at: '-'\n");
    EXPECT_FALSE(file_exists(out));

    for (const char *bad : {"0", "x", "-1", "1.5", ""}) {
        r = cli_run({"chapters", manual, out, "--level", bad}, d.path("err.txt"));
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("rorezide chapters: the level of --level must be an integer of at "
                             "least 1, not '" + std::string(bad) + "'\n"
                             "usage: rorezide chapters FILE OUTDIR [--level N]"),
                  std::string::npos)
            << r.err;
    }
    struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"chapters", manual, out, "--level"}, "--level needs a value"},
        {{"chapters", manual, out, "--json"}, "unknown option '--json'"},
        {{"chapters", manual}, "too few arguments"},
        {{"chapters", manual, "-"}, "OUTDIR cannot be '-'"},
        {{"outline", manual, "--level", "2"}, "unknown option '--level'"},
    };
    for (auto &c : cases) {
        r = cli_run(c.args, d.path("err.txt"));
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(file_exists(out));
}
