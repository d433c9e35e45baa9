// chunks --max-size: SIZE as typed, the plan of files against sizes given
// by a stand-in measure, and the command on a document with one page too
// large for any file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/bysize.h"
#include "cli/cli_run.h"
#include "rorezide.h"
#include "support/fixture.h"
#include "support/pdf_check.h"
#include "support/split_check.h"

namespace {

uint64_t parsed(const std::string &text)
{
    uint64_t bytes = 0;
    std::string error;
    EXPECT_TRUE(size_parse(text, &bytes, &error)) << text << ": " << error;
    return bytes;
}

std::string refused(const std::string &text)
{
    uint64_t bytes = 0;
    std::string error;
    EXPECT_FALSE(size_parse(text, &bytes, &error)) << text;
    return error;
}

// Files whose size is a fixed overhead plus the sizes of their pages, as
// the writer's are near enough; counts the measurements.
struct additive_sizes {
    std::vector<uint64_t> page;  // page[k] is page k + 1's share
    uint64_t overhead = 300;
    int calls = 0;
    run_measure measure()
    {
        return [this](int first, int last, uint64_t *size) {
            calls++;
            *size = overhead;
            for (int p = first; p <= last; p++)
                *size += page[static_cast<size_t>(p - 1)];
            return true;
        };
    }
};

// The fewest files consecutive runs of the pages can make, each within the
// limit unless it is one page: by trying every end for every start.
int fewest_files(const additive_sizes &s, uint64_t limit)
{
    size_t n = s.page.size();
    std::vector<int> best(n + 1, 1 << 30);
    best[n] = 0;
    for (size_t first = n; first-- > 0;) {
        uint64_t size = s.overhead;
        for (size_t last = first; last < n; last++) {
            size += s.page[last];
            if (size > limit && last > first)
                break;
            best[first] = std::min(best[first], 1 + best[last + 1]);
        }
    }
    return best[0];
}

}  // namespace

TEST(SizeParse, BytesAndUnitsOf1024)
{
    EXPECT_EQ(parsed("1"), 1u);
    EXPECT_EQ(parsed("1500"), 1500u);
    EXPECT_EQ(parsed("007"), 7u);
    EXPECT_EQ(parsed("2K"), 2048u);
    EXPECT_EQ(parsed("10M"), 10485760u);
    EXPECT_EQ(parsed("10m"), 10485760u);
    EXPECT_EQ(parsed("3G"), UINT64_C(3221225472));
    EXPECT_EQ(parsed("9223372036854775807"), UINT64_C(9223372036854775807));
    EXPECT_EQ(parsed("8589934591G"), UINT64_C(8589934591) << 30);

    for (const char *bad : {"", "-1", "+5", "1.5M", "10Q", "M", "1KB", "1 K", " 1", "0x10", "1e6"})
        EXPECT_EQ(refused(bad).rfind("SIZE must be a whole number of bytes", 0), 0u) << bad;
    EXPECT_EQ(refused("0"), "SIZE must be at least 1 byte, not '0'");
    EXPECT_EQ(refused("0K"), "SIZE must be at least 1 byte, not '0K'");
    for (const char *big : {"9223372036854775808", "18446744073709551616", "99999999999999999999",
                            "8589934592G", "9007199254740992M"})
        EXPECT_EQ(refused(big), std::string("SIZE must be less than 2^63 bytes, not '") + big + "'");
}

// Each file as long as fits: the fewest files there can be, each within the
// limit, a page too large alone in its own file.
TEST(SizePlan, FillsEachFileAndMakesTheFewest)
{
    uint32_t seed = 12345;
    for (int round = 0; round < 200; round++) {
        additive_sizes s;
        int pages = 1 + static_cast<int>(seed % 60);
        for (int p = 0; p < pages; p++) {
            seed = seed * 1664525u + 1013904223u;
            s.page.push_back(50 + (seed >> 8) % 900 + (seed % 23 == 0 ? 5000 : 0));
        }
        uint64_t limit = 400 + seed % 4000;
        std::vector<size_run> runs;
        ASSERT_TRUE(size_plan(pages, limit, s.measure(), &runs));
        EXPECT_EQ(static_cast<int>(runs.size()), fewest_files(s, limit)) << round;
        int next = 1;
        for (const size_run &r : runs) {
            EXPECT_EQ(r.first, next);
            next = r.last + 1;
            uint64_t size = 0;
            s.measure()(r.first, r.last, &size);
            EXPECT_EQ(r.size, size);
            EXPECT_EQ(r.over, size > limit);
            if (r.over) {
                EXPECT_EQ(r.first, r.last);
            }
            // Filled: one page more would not fit.
            if (r.last < pages) {
                s.measure()(r.first, r.last + 1, &size);
                EXPECT_GT(size, limit) << round;
            }
        }
        EXPECT_EQ(next, pages + 1);
    }
}

// Doubling then bisecting: a file of n pages costs about 2 log2(n)
// measurements, not n.
TEST(SizePlan, MeasuresEachFileALogarithmicNumberOfTimes)
{
    additive_sizes s;
    s.page.assign(10000, 100);
    std::vector<size_run> runs;
    ASSERT_TRUE(size_plan(10000, 300 + 1000 * 100, s.measure(), &runs));
    ASSERT_EQ(runs.size(), 10u);
    EXPECT_EQ(runs[3].first, 3001);
    EXPECT_EQ(runs[3].last, 4000);
    EXPECT_LE(s.calls, 10 * 22);

    additive_sizes one;
    one.page.assign(5000, 100);
    ASSERT_TRUE(size_plan(5000, UINT64_C(1) << 40, one.measure(), &runs));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].last, 5000);
    EXPECT_LE(one.calls, 14);

    // A failed measurement ends the plan.
    run_measure failing = [](int, int last, uint64_t *size) {
        *size = 10;
        return last < 7;
    };
    EXPECT_FALSE(size_plan(100, 1000, failing, &runs));
}

namespace {

constexpr int SIZED_PAGES = 24;
constexpr int SIZED_LARGE_PAGE = 17;

// SIZED_PAGES pages (page k is object k + 2) whose contents differ in
// length; page SIZED_LARGE_PAGE carries 6,000 bytes of contents.
std::string sized_pdf()
{
    pdf_builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int k = 1; k <= SIZED_PAGES; k++)
        kids += std::to_string(k + 2) + " 0 R ";
    b.obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(SIZED_PAGES) +
                 " /MediaBox [0 0 200 200] /Resources << /Font << /F1 99 0 R >> >> >>");
    for (int k = 1; k <= SIZED_PAGES; k++)
        b.obj(k + 2, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(k + 40) +
                         " 0 R >>");
    for (int k = 1; k <= SIZED_PAGES; k++) {
        std::string text = "BT /F1 30 Tf 20 100 Td (P" + std::to_string(k) + ") Tj ET\n";
        size_t pad = k == SIZED_LARGE_PAGE ? 6000 : 100 + static_cast<size_t>(k * 37 % 11) * 60;
        b.stream(k + 40, "<< >>", text + "%" + std::string(pad, 'x'));
    }
    b.obj(99, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return b.finish("/Root 1 0 R");
}

// "split_003.pdf" for k = 3.
std::string split_name(size_t k)
{
    char name[32];
    std::snprintf(name, sizeof name, "split_%03zu.pdf", k);
    return name;
}

}  // namespace

// One page larger than SIZE: every other file within it and as full as it
// can be (so the files are the fewest), each what `range` writes for its
// pages, the pages once each in order; the large page alone, named, and
// status 3.
TEST(CliChunksBySize, FilesWithinTheLimitAndTheLargePageAlone)
{
    producers_dir d;
    std::string in = d.path("in.pdf");
    write_file(in, sized_pdf());
    const uint64_t limit = 3000;
    std::string out = d.path("out");
    cli_result r = cli_run({"chunks", in, "--max-size", "3000", out}, d.path("err.txt"));
    EXPECT_EQ(r.status, 3) << r.err;
    size_t files = 0;
    while (file_exists(out + "/" + split_name(files + 1)))
        files++;
    ASSERT_GE(files, 4u);
    EXPECT_EQ(r.out, "wrote " + std::to_string(files) + " files to " + out + ": " +
                         split_name(1) + " to " + split_name(files) + "\n");
    int next = 1;
    std::string range = d.path("range.pdf");
    for (size_t k = 1; k <= files; k++) {
        std::string file = read_file(out + "/" + split_name(k));
        std::vector<int> pages = page_kids(file);
        ASSERT_FALSE(pages.empty());
        int first = pages.front() - 2;
        int last = pages.back() - 2;
        EXPECT_EQ(first, next) << k;
        EXPECT_EQ(pages.size(), static_cast<size_t>(last - first + 1)) << k;
        next = last + 1;
        ASSERT_EQ(rorezide_range(in.c_str(), first, last, range.c_str()), 1);
        EXPECT_EQ(file, read_file(range)) << k;
        if (first == SIZED_LARGE_PAGE) {
            EXPECT_EQ(last, first);
            EXPECT_EQ(r.err, "rorezide chunks: page " + std::to_string(first) +
                                 " alone makes a file of " + std::to_string(file.size()) +
                                 " bytes, more than 3000 bytes: written alone to " +
                                 split_name(k) + "\n");
        } else {
            EXPECT_LE(file.size(), limit) << k;
        }
        if (last < SIZED_PAGES) {
            ASSERT_EQ(rorezide_range(in.c_str(), first, last + 1, range.c_str()), 1);
            EXPECT_GT(read_file(range).size(), limit) << k << " could hold one page more";
        }
        std::string report;
        if (have_tool("qpdf")) {
            EXPECT_TRUE(qpdf_clean(out + "/" + split_name(k), &report)) << k << report;
        }
    }
    EXPECT_EQ(next, SIZED_PAGES + 1);

    // The same from standard input, quietly, with the value after '=':
    // the same files, and the warning still.
    r = cli_run({"-q", "chunks", "-", "--max-size=3000", d.path("again")}, d.path("err.txt"), in);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("page " + std::to_string(SIZED_LARGE_PAGE) + " alone"),
              std::string::npos);
    for (size_t k = 1; k <= files; k++)
        EXPECT_EQ(read_file(d.path("again/" + split_name(k))),
                  read_file(out + "/" + split_name(k)))
            << k;
    // A limit every page fits: status 0, nothing on stderr.
    r = cli_run({"chunks", in, "--max-size", "1M", d.path("one")}, d.path("err.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "wrote 1 file to " + d.path("one") + ": split_001.pdf\n");
}

TEST(CliChunksBySize, BadSizesAreUsageErrorsAndWriteNothing)
{
    producers_dir d;
    std::string in = d.path("in.pdf");
    write_file(in, simple_pdf(3));
    std::string out = d.path("out");
    for (const char *bad : {"0", "-1", "1.5M", "10Q", "9223372036854775808", ""}) {
        cli_result r = cli_run({"chunks", in, "--max-size", bad, out}, d.path("err.txt"));
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err.rfind("rorezide chunks: SIZE must be", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("usage: rorezide chunks FILE N OUTDIR\n"
                             "       rorezide chunks FILE --max-size SIZE OUTDIR\n"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(file_exists(out)) << bad;
    }
    struct {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"chunks", in, out, "--max-size"}, "--max-size needs a value"},
        {{"chunks", in, "2", "--max-size", "1K", out}, "too many arguments"},
        {{"chunks", in, "--max-size", "1K"}, "too few arguments"},
        {{"count", in, "--max-size", "1K"}, "unknown option '--max-size'"},
        {{"chunks", in, "--max-size", "1K", "-"}, "OUTDIR cannot be '-'"},
    };
    for (auto &c : cases) {
        cli_result r = cli_run(c.args, d.path("err.txt"));
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(file_exists(out)) << c.message;
    }
}
