// What an output carries of the document's navigation: the outline items
// leading to its pages (ancestors kept as headings), the named
// destinations its links look up, its page labels and the open action,
// checked with qpdf's and poppler's readings of the written files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rorezide.h"
#include "support/fixture.h"
#include "support/fixture_docs.h"
#include "support/pdf_check.h"
#include "support/split_check.h"

namespace {

// The outline and page labels as qpdf reads them, one line each:
// "level title page open|closed|leaf" (page "-" for an item leading
// nowhere),
// then "label index style prefix start", labels turned into the text a
// reader shows for each page ("shown" line).
const char NAV_SUMMARY_PY[] =
    "import json,sys\n"
    "j=json.load(sys.stdin)\n"
    "def walk(items,lvl):\n"
    "  for it in items:\n"
    "    p=it.get('destpageposfrom1')\n"
    "    k=it.get('kids',[])\n"
    "    print(lvl,it['title'],p if p is not None else '-',('open' if it.get('open') else 'closed') if k else 'leaf')\n"
    "    walk(it.get('kids',[]),lvl+1)\n"
    "walk(j['outlines'],1)\n"
    "def roman(n):\n"
    "  r=''\n"
    "  for v,s in ((1000,'m'),(900,'cm'),(500,'d'),(400,'cd'),(100,'c'),(90,'xc'),(50,'l'),(40,'xl'),(10,'x'),(9,'ix'),(5,'v'),(4,'iv'),(1,'i')):\n"
    "    while n>=v: r+=s; n-=v\n"
    "  return r\n"
    "labels=j['pagelabels']\n"
    "shown=[]\n"
    "npages=int(sys.argv[1])\n"
    "for i in range(npages):\n"
    "  cur=[l for l in labels if l['index']<=i][-1]\n"
    "  d=cur['label']; n=d.get('/St',1)+i-cur['index']; s=d.get('/S')\n"
    "  text=str(n) if s=='/D' else roman(n) if s=='/r' else roman(n).upper() if s=='/R' else ''\n"
    "  shown.append(d.get('/P','u:')[2:]+text)\n"
    "print('shown',' '.join(shown))\n";

struct nav_dir : producers_dir {
    std::string script = path("nav.py");
    nav_dir() { write_file(script, NAV_SUMMARY_PY); }

    std::string summary(const std::string &pdf, int pages) const
    {
        std::string out;
        run_command("qpdf --json=2 --json-key=outlines --json-key=pagelabels '" + pdf +
                        "' | python3 '" + script + "' " + std::to_string(pages),
                    &out);
        return out;
    }
};

// The named destinations poppler finds, as "page name" lines.
std::string dests_of(const std::string &pdf)
{
    std::string out;
    run_command("pdfinfo -dests '" + pdf + "' | awk 'NR>1 {print $1, $NF}' | sort", &out);
    return out;
}

bool have_nav_tools()
{
    return have_checkers() && have_tool("python3") && have_tool("pdfinfo");
}

}  // namespace

TEST(Nav, ARangeAcrossTheLabelBoundaryKeepsItsNavigation)
{
    if (!have_nav_tools())
        GTEST_SKIP() << "qpdf, pdftoppm, pdfinfo or python3 missing";
    nav_dir d;
    std::string plain = d.path("manual.pdf");
    write_file(plain, manual_pdf());
    std::string encrypted = d.path("encrypted.pdf");
    ASSERT_EQ(run_command("qpdf --encrypt '' owner 256 -- '" + plain + "' '" + encrypted + "'"),
              0);
    for (const std::string &in : {plain, encrypted}) {
        SCOPED_TRACE(in);
        std::string out = d.path("range.pdf");
        ASSERT_EQ(rorezide_range(in.c_str(), 3, 6, out.c_str()), 1) << rorezide_last_error();
        expect_same_pages(in, out, {3, 4, 5, 6});
        // Chapter 1 and its sections lead to pages 5 and 6 of the input; the
        // URI heading stays for the item under it; the rest leads elsewhere.
        EXPECT_EQ(d.summary(out, 4),
                  "1 Chapter 1 3 open\n"
                  "2 Section 1.1 3 leaf\n"
                  "2 Section 1.2 4 leaf\n"
                  "1 Web - open\n"
                  "2 Deep 2 leaf\n"
                  "shown iii iv 1 2\n");
        // The names the links of pages 5 and 6 look up lead to the output's
        // pages; names of pages left out are gone.
        EXPECT_EQ(dests_of(out),
                  "1 \"page.3\"\n2 \"page.4\"\n3 \"chap.1\"\n3 \"page.5\"\n3 \"sec.1.1\"\n"
                  "4 \"page.6\"\n4 \"sec.1.2\"\n");
        std::string bytes = read_file(out);
        EXPECT_NE(bytes.find("/PageMode /UseOutlines"), std::string::npos);
        EXPECT_NE(bytes.find("/OpenAction ["), std::string::npos);
    }
    // The whole document keeps every name and label; its outline holds
    // every item (qpdf does not follow a bookmark's GoTo action, which the
    // output writes as the destination it leads to).
    std::string whole = d.path("whole.pdf");
    ASSERT_EQ(rorezide_range(plain.c_str(), 1, 8, whole.c_str()), 1);
    EXPECT_EQ(dests_of(whole), dests_of(plain));
    EXPECT_EQ(d.summary(whole, 8),
              "1 Preface 1 leaf\n1 Chapter 1 5 open\n2 Section 1.1 5 leaf\n"
              "2 Section 1.2 6 leaf\n1 Chapter 2 7 closed\n2 Section 2.1 7 leaf\n"
              "1 Web - open\n2 Deep 4 leaf\n1 Appendix 8 leaf\n"
              "shown i ii iii iv 1 2 3 A-1\n");
}

TEST(Nav, PagesOutOfOrderKeepTheirOwnLabelsAndNothingLeadsAway)
{
    if (!have_nav_tools())
        GTEST_SKIP() << "qpdf, pdftoppm, pdfinfo or python3 missing";
    nav_dir d;
    std::string in = d.path("manual.pdf");
    write_file(in, manual_pdf());
    std::string out = d.path("picked.pdf");
    int list[] = {8, 1, 2, 2};
    ASSERT_EQ(rorezide_pages(in.c_str(), list, 4, out.c_str()), 1) << rorezide_last_error();
    expect_same_pages(in, out, {8, 1, 2, 2});
    EXPECT_EQ(d.summary(out, 4),
              "1 Preface 2 leaf\n"
              "1 Appendix 1 leaf\n"
              "shown A-1 i ii ii\n");
    // Page 4 alone: its outline item sits under the URI heading, and no
    // open action or outline mode leads elsewhere.
    ASSERT_EQ(rorezide_range(in.c_str(), 4, 4, out.c_str()), 1);
    EXPECT_EQ(d.summary(out, 1), "1 Web - open\n2 Deep 1 leaf\nshown iv\n");
    std::string bytes = read_file(out);
    EXPECT_EQ(bytes.find("/OpenAction"), std::string::npos);
    // Page 7 alone: nothing of the outline leads there but Chapter 2's
    // items, the name form of the named destinations travels in /Dests.
    ASSERT_EQ(rorezide_range(in.c_str(), 7, 7, out.c_str()), 1);
    EXPECT_EQ(d.summary(out, 1), "1 Chapter 2 1 closed\n2 Section 2.1 1 leaf\nshown 3\n");
    EXPECT_EQ(dests_of(out), "1 \"chap.2\"\n1 \"page.7\"\n");
}

TEST(Nav, ABurstWritesWhatEachPageAloneWrites)
{
    producers_dir d;
    std::string in = d.path("manual.pdf");
    write_file(in, manual_pdf());
    std::string all = d.path("all");
    ASSERT_EQ(rorezide_all(in.c_str(), all.c_str()), 1) << rorezide_last_error();
    for (int k = 1; k <= 8; k++) {
        std::string one = d.path("one.pdf");
        ASSERT_EQ(rorezide_range(in.c_str(), k, k, one.c_str()), 1);
        char name[32];
        std::snprintf(name, sizeof name, "/page_%03d.pdf", k);
        EXPECT_TRUE(read_file(all + name) == read_file(one)) << k;
    }
}

TEST(Nav, ManyNamesAreSplitIntoLeavesWithLimits)
{
    if (!have_nav_tools())
        GTEST_SKIP() << "qpdf, pdftoppm, pdfinfo or python3 missing";
    // 5,000 names on two pages, in one flat leaf in the input.
    pdf_builder b;
    std::string names;
    for (int i = 0; i < 5000; i++) {
        char key[32];
        std::snprintf(key, sizeof key, "(n%05d) [%d 0 R /Fit] ", i, 3 + i % 2);
        names += key;
    }
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [" + names + "] >> >> >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R >>");
    b.obj(4, "<< /Type /Page /Parent 2 0 R >>");
    std::string in = b.finish("/Root 1 0 R");
    producers_dir d;
    std::string path = d.path("names.pdf");
    write_file(path, in);
    std::string out = d.path("out.pdf");
    ASSERT_EQ(rorezide_range(path.c_str(), 2, 2, out.c_str()), 1) << rorezide_last_error();
    std::string report;
    EXPECT_TRUE(qpdf_clean(out, &report)) << report;
    std::string dests = dests_of(out);
    std::string want;
    for (int i = 1; i < 5000; i += 2) {
        char line[32];
        std::snprintf(line, sizeof line, "1 \"n%05d\"\n", i);
        want += line;
    }
    EXPECT_TRUE(dests == want) << dests.substr(0, 200);
    // 2,500 names: 40 leaves under one root, each with its /Limits.
    std::string bytes = read_file(out);
    size_t limits = 0;
    for (size_t p = bytes.find("/Limits"); p != std::string::npos; p = bytes.find("/Limits", p + 1))
        limits++;
    EXPECT_EQ(limits, 40u);
}
