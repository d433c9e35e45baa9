// Reading the navigation and the form of hostile documents: cycles, depth
// and size cost work linear in the file, every node is read once, and the
// split still succeeds.
#include <gtest/gtest.h>

#include <string>

#include "doc/form.h"
#include "doc/nav.h"
#include "doc_helpers.h"
#include "rorezide.h"

namespace {

// A two-page document whose catalog gets `catalog` and whose objects from
// 10 on are `objects`, already numbered.
std::string with_catalog(const std::string &catalog, const std::string &objects)
{
    std::string head =
        "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R " + catalog + " >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >>\nendobj\n"
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /Annots [10 0 R] >>\nendobj\n"
        "4 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\n";
    return head + objects + "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

std::string obj(int num, const std::string &body)
{
    return std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
}

struct hostile_case {
    const char *name;
    std::string pdf;
    int32_t items;   // outline items read
    int32_t names;   // named destinations read
    int32_t labels;  // label ranges read
};

// Outline items 10 + i, each leading to page 3, chained by /Next (wide) or
// by /First (deep).
std::string outline_chain(int n, const char *link)
{
    std::string objects;
    for (int i = 0; i < n; i++)
        objects += obj(10 + i, std::string("<< /Title (x) /Dest [3 0 R /Fit] ") + link + " " +
                                   std::to_string(i + 1 < n ? 11 + i : 10) + " 0 R >>");
    return with_catalog("/Outlines << /First 10 0 R >>", objects);
}

// A name tree of n leaves, each listing the next as a kid, the last the
// first again.
std::string name_tree_cycle(int n)
{
    std::string objects;
    for (int i = 0; i < n; i++)
        objects += obj(10 + i, "<< /Names [(k" + std::to_string(i) + ") [3 0 R /Fit]] /Kids [" +
                                   std::to_string(i + 1 < n ? 11 + i : 10) + " 0 R] >>");
    return with_catalog("/Names << /Dests 10 0 R >>", objects);
}

}  // namespace

TEST(NavRead, HostileTreesCostLinearWorkAndSplitsSucceed)
{
    const int wide = 50000;
    std::string names;
    for (int i = 0; i < wide; i++)
        names += "(n" + std::to_string(i) + ") [3 0 R /Fit] ";
    std::string label_kids = obj(10, "<< /Kids [11 0 R 10 0 R] >>") +
                             obj(11, "<< /Nums [0 << /S /r >> 1 << /S /D >>] /Kids [10 0 R 11 0 R] >>");
    hostile_case cases[] = {
        // /Next leads back to the first item, whose /First is itself.
        {"cycle", with_catalog("/Outlines << /First 10 0 R >>",
                               obj(10, "<< /Title (a) /First 10 0 R /Next 11 0 R >>") +
                                   obj(11, "<< /Title (b) /Next 10 0 R /Dest [3 0 R /Fit] >>")),
         2, 0, 0},
        {"wide", outline_chain(wide, "/Next"), wide, 0, 0},
        // Nested far deeper than any outline: read down to the limit.
        {"deep", outline_chain(20000, "/First"), NAV_DEPTH_LIMIT, 0, 0},
        // A chain of nodes, each the kid of the one before: read down to the
        // limit, and the cycle back to the root ends there too.
        {"name-cycle", name_tree_cycle(1000), 0, NAV_DEPTH_LIMIT, 0},
        {"many-names", with_catalog("/Names << /Dests << /Names [" + names + "] >> >>", ""), 0,
         wide, 0},
        {"label-cycle", with_catalog("/PageLabels 10 0 R", label_kids), 0, 0, 2},
    };
    for (const hostile_case &c : cases) {
        SCOPED_TRACE(c.name);
        pdf_doc doc{};
        std::string path;
        ASSERT_EQ(load_bytes(c.pdf, &doc, &path), 0);
        doc_nav nav;
        nav_read(&doc, &nav);
        EXPECT_EQ(nav.item_count, c.items);
        EXPECT_EQ(nav.name_count, c.names);
        EXPECT_EQ(nav.label_count, c.labels);
        // Each node is read a few times over, never once per visit.
        EXPECT_LE(nav.work, 8 * static_cast<int64_t>(doc.size)) << nav.work;
        nav_free(&nav);
        doc_free(&doc);
        std::string out = path + ".out.pdf";
        EXPECT_EQ(rorezide_range(path.c_str(), 1, 1, out.c_str()), 1) << rorezide_last_error();
    }
}

TEST(NavRead, FieldTreesWithCyclesAreReadOnce)
{
    // /Kids of every field list every field: each is read once.
    const int n = 300;
    std::string kids;
    for (int i = 0; i < n; i++)
        kids += std::to_string(10 + i) + " 0 R ";
    std::string objects;
    for (int i = 0; i < n; i++)
        objects += obj(10 + i, "<< /Subtype /Widget /T (f) /Parent " +
                                   std::to_string(10 + (i + 1) % n) + " 0 R /Kids [" + kids + "] >>");
    std::string pdf = with_catalog("/AcroForm << /Fields [" + kids + "] >>", objects);
    pdf_doc doc{};
    std::string path;
    ASSERT_EQ(load_bytes(pdf, &doc, &path), 0);
    doc_form form;
    form_read(&doc, &form);
    ASSERT_EQ(form.present, 1);
    EXPECT_EQ(form.fields.count, n);
    EXPECT_EQ(form.tree[10], FORM_FIELD);
    EXPECT_LE(form.work, 4 * static_cast<int64_t>(doc.size)) << form.work;
    form_free(&form);
    doc_free(&doc);
    std::string out = path + ".out.pdf";
    EXPECT_EQ(rorezide_range(path.c_str(), 1, 1, out.c_str()), 1) << rorezide_last_error();
}
