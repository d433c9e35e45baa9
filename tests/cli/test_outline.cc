// outline: the items as the command lists them, in text and JSON, also of
// an encrypted document whose permissions forbid taking pages out (which
// chapters and chunks --max-size then refuse).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/outline.h"
#include "rorezide.h"
#include "support/fixture.h"
#include "support/fixture_docs.h"
#include "support/split_check.h"

namespace {

// Expected text output for chapters_pdf, one line per item: level, tab, page, tab, title. A page
// of "-" marks an item without one. Pages may go backwards (2.2 Back is on page 2), levels reach
// 3, and non-ASCII titles come out as UTF-8 bytes.
const std::string CHAPTERS_TEXT =
    "1\t3\t1 Introduction\n"
    "2\t3\t1.1 Why\n"
    "2\t4\t1.2 How: the \u2022 way\n"
    "1\t5\t2 \u00dcber Kapitel \u2014 \u2713\n"
    "2\t6\t2.1 Tabs and lines\n"
    "2\t2\t2.2 Back\n"
    "1\t-\tPart III\n"
    "2\t7\t3 Deep dive\n"
    "3\t8\t3.1 Detail\n"
    "1\t-\tNowhere\n"
    "1\t9\tCON\n"
    "1\t10\t" + std::string(59, 'A') + "\u00e9B\n"
    "1\t11\t???\n";

// The same items as JSON: one object per line, a comma after each but the last, and null where the
// text form prints "-".
const std::string CHAPTERS_JSON =
    "[\n"
    "  {\"level\": 1, \"page\": 3, \"title\": \"1 Introduction\"},\n"
    "  {\"level\": 2, \"page\": 3, \"title\": \"1.1 Why\"},\n"
    "  {\"level\": 2, \"page\": 4, \"title\": \"1.2 How: the \u2022 way\"},\n"
    "  {\"level\": 1, \"page\": 5, \"title\": \"2 \u00dcber Kapitel \u2014 \u2713\"},\n"
    "  {\"level\": 2, \"page\": 6, \"title\": \"2.1 Tabs and lines\"},\n"
    "  {\"level\": 2, \"page\": 2, \"title\": \"2.2 Back\"},\n"
    "  {\"level\": 1, \"page\": null, \"title\": \"Part III\"},\n"
    "  {\"level\": 2, \"page\": 7, \"title\": \"3 Deep dive\"},\n"
    "  {\"level\": 3, \"page\": 8, \"title\": \"3.1 Detail\"},\n"
    "  {\"level\": 1, \"page\": null, \"title\": \"Nowhere\"},\n"
    "  {\"level\": 1, \"page\": 9, \"title\": \"CON\"},\n"
    "  {\"level\": 1, \"page\": 10, \"title\": \"" + std::string(59, 'A') + "\u00e9B\"},\n"
    "  {\"level\": 1, \"page\": 11, \"title\": \"???\"}\n"
    "]\n";

}  // namespace

TEST(OutlineJson, EscapesWhatJsonMust)
{
    // The first row has no page, and its title holds a quote and a backslash. The second row's
    // title is empty.
    std::vector<outline_row> rows = {{1, 0, -1, "say \"hi\" \\ \u00e9"}, {2, 12, 0, ""}};
    // JSON escapes only the quote and the backslash here; é passes through as its UTF-8 bytes.
    EXPECT_EQ(outline_json(rows), "[\n"
                                  "  {\"level\": 1, \"page\": null, \"title\": "
                                  "\"say \\\"hi\\\" \\\\ \u00e9\"},\n"
                                  "  {\"level\": 2, \"page\": 12, \"title\": \"\"}\n"
                                  "]\n");
    // An empty list prints "[]" on a single line rather than an opened and closed array.
    EXPECT_EQ(outline_json({}), "[]\n");
    // The text form escapes nothing, so quotes and backslashes appear as they are.
    EXPECT_EQ(outline_text(rows), "1\t-\tsay \"hi\" \\ \u00e9\n2\t12\t\n");
}

TEST(CliOutline, ListsEveryItemWithItsLevelPageAndTitle)
{
    producers_dir d;
    std::string in = d.path("in.pdf");
    write_file(in, chapters_pdf());
    cli_result r = cli_run({"outline", in}, d.path("err.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, CHAPTERS_TEXT);
    // "-" reads the document from standard input, which cli_run fills from its third argument.
    r = cli_run({"outline", "--json", "-"}, d.path("err.txt"), in);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, CHAPTERS_JSON);

    // Destinations by name and through GoTo actions lead to their pages.
    write_file(d.path("manual.pdf"), manual_pdf());
    // Items without a page, such as Web here, print "-" like any other pageless item, and their
    // children still list their own pages.
    r = cli_run({"-q", "outline", d.path("manual.pdf")}, d.path("err.txt"));
    EXPECT_EQ(r.out, "1\t1\tPreface\n1\t5\tChapter 1\n2\t5\tSection 1.1\n2\t6\tSection 1.2\n"
                     "1\t7\tChapter 2\n2\t7\tSection 2.1\n1\t-\tWeb\n2\t4\tDeep\n"
                     "1\t8\tAppendix\n");

    // No outline: nothing, or an empty array; no document: the library's
    // message.
    write_file(d.path("plain.pdf"), simple_pdf(2));
    // A document without an outline succeeds with empty output, not an error.
    r = cli_run({"outline", d.path("plain.pdf")}, d.path("err.txt"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(cli_run({"outline", d.path("plain.pdf"), "--json"}, d.path("err.txt")).out, "[]\n");
    // An unopenable file fails with status 1. The library's message follows the "rorezide outline:
    // " prefix.
    r = cli_run({"outline", d.path("missing.pdf")}, d.path("err.txt"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "rorezide outline: Cannot open input file '" + d.path("missing.pdf") +
                         "' (No such file or directory)\n");
}

// Encrypted, with assembly forbidden: the titles are decrypted and listed
// as for the plain document, while the splits refuse it with the library's
// message and write nothing.
TEST(CliOutline, ReadsAnEncryptedDocumentThatMayNotBeSplit)
{
    // The encrypted inputs are produced by qpdf, so the test cannot run without it.
    if (!have_tool("qpdf"))
        GTEST_SKIP() << "qpdf not installed";
    producers_dir d;
    write_file(d.path("plain.pdf"), chapters_pdf());
    std::string in = d.path("locked.pdf");
    // Two encryptions, a 128-bit key (which qpdf accepts only with --allow-weak-crypto) and a
    // 256-bit key, both with an empty user password and assembly forbidden.
    for (const char *method : {"--allow-weak-crypto --encrypt '' owner 128 --assemble=n --",
                               "--encrypt '' owner 256 --assemble=n --"}) {
        ASSERT_EQ(run_command(std::string("qpdf ") + method + " " + shell_quote(d.path("plain.pdf")) +
                              " " + shell_quote(in)),
                  0)
            << method;
        cli_result r = cli_run({"outline", in}, d.path("err.txt"));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, CHAPTERS_TEXT) << method;

        // The library splitter returns 0 here, and the refusal is then read from
        // rorezide_last_error. The check accepts any message starting with the permission phrase.
        EXPECT_EQ(rorezide_range(in.c_str(), 1, 1, d.path("x.pdf").c_str()), 0);
        std::string refusal = rorezide_last_error();
        EXPECT_EQ(refusal.rfind("Document permissions do not allow", 0), 0u) << refusal;
        // Both splitting commands must fail with status 1, print exactly the library's refusal
        // after their own prefix, and leave no output path behind.
        for (std::vector<std::string> args :
             {std::vector<std::string>{"chapters", in, d.path("out")},
              std::vector<std::string>{"chunks", in, "--max-size", "10K", d.path("out")}}) {
            r = cli_run(args, d.path("err.txt"));
            EXPECT_EQ(r.status, 1) << args[0];
            EXPECT_EQ(r.err, "rorezide " + args[0] + ": " + refusal + "\n");
            EXPECT_FALSE(file_exists(d.path("out"))) << args[0];
        }
    }
}
