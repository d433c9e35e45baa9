// An output keeps the form fields whose widgets sit on its pages, and
// nothing of the fields of pages left out: no value, widget, appearance or
// form data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rorezide.h"
#include "support/fixture.h"
#include "support/fixture_docs.h"
#include "support/pdf_check.h"
#include "support/split_check.h"


TEST(Form, ARemovedPageTakesItsFieldsWithIt)
{
    producers_dir d;
    std::string in = d.path("form.pdf");
    write_file(in, filled_form_pdf());

    // Page 3 removed: "name" keeps its value and its page-1 widget.
    std::string out = d.path("removed.pdf");
    int removed[] = {3};
    ASSERT_EQ(rorezide_remove(in.c_str(), removed, 1, out.c_str()), 1) << rorezide_last_error();
    std::string bytes = read_file(out);
    EXPECT_EQ(check_layout(bytes), "");
    EXPECT_EQ(bytes.find("p3_text1"), std::string::npos);
    for (int gone : {12, 16, 22, 26, 31})
        EXPECT_EQ(object_text(bytes, gone), "") << gone;
    EXPECT_EQ(object_text(bytes, 10),
              "10 0 obj\n<< /FT /Tx /T (name) /V (Alice Name) /Kids [11 0 R] >>\nendobj\n");
    EXPECT_EQ(object_text(bytes, 30),
              "30 0 obj\n<< /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 9 0 R >> >> "
              "/Fields [10 0 R 13 0 R 14 0 R 15 0 R] /CO [13 0 R] >>\nendobj\n");
    if (have_checkers())
        expect_same_pages(in, out, {1, 2});

    // Page 2 alone: its two fields; the reset action's page-1 field and the
    // calculation order lead nowhere; the page's other reference to the form
    // finds the narrowed one.
    ASSERT_EQ(rorezide_range(in.c_str(), 2, 2, out.c_str()), 1);
    bytes = read_file(out);
    for (int gone : {10, 11, 12, 13, 16, 31})
        EXPECT_EQ(object_text(bytes, gone), "") << gone;
    EXPECT_NE(object_text(bytes, 30).find("/Fields [14 0 R 15 0 R] >>"), std::string::npos);
    EXPECT_EQ(bytes.find("FILLED p1"), std::string::npos);
    EXPECT_EQ(bytes.find("FILLED p3"), std::string::npos);
    if (have_checkers())
        expect_same_pages(in, out, {2});

    // Burst pages merge again: each form holds only fields its file has.
    std::string all = d.path("all");
    ASSERT_EQ(rorezide_all(in.c_str(), all.c_str()), 1);
    if (have_tool("pdfunite")) {
        std::string merged = d.path("merged.pdf");
        EXPECT_EQ(run_command("pdfunite '" + all + "/page_001.pdf' '" + all + "/page_002.pdf' '" +
                              all + "/page_003.pdf' '" + merged + "' 2>&1"),
                  0);
        EXPECT_EQ(rorezide_page_count(merged.c_str()), 3);
    }
}

TEST(Form, ARepeatedPageListsItsFieldsOnce)
{
    producers_dir d;
    std::string in = d.path("form.pdf");
    write_file(in, filled_form_pdf());
    std::string out = d.path("twice.pdf");
    int list[] = {1, 1};
    ASSERT_EQ(rorezide_pages(in.c_str(), list, 2, out.c_str()), 1) << rorezide_last_error();
    std::string bytes = read_file(out);
    EXPECT_NE(object_text(bytes, 30).find("/Fields [10 0 R 13 0 R] /CO [13 0 R] >>"),
              std::string::npos);
    std::vector<int> kids = new_kids(bytes);
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_NE(object_text(bytes, kids[1]).find("/Annots [11 0 R 13 0 R]"), std::string::npos);
    if (have_checkers())
        expect_same_pages(in, out, {1, 1});
}

TEST(Form, BrokenFieldTreesKeepWhatTheyHad)
{
    // A /Parent cycle between two fields, a parent that is a font, a direct
    // form whose fields are an array object, and a widget whose field is in
    // no /Fields: each split succeeds and keeps the page's widgets.
    pdf_builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields 20 0 R /NeedAppearances true >> >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 200] >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /Annots [11 0 R 14 0 R] >>");
    b.obj(4, "<< /Type /Page /Parent 2 0 R /Annots [13 0 R] >>");
    b.obj(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.obj(10, "<< /FT /Tx /T (a) /Kids [11 0 R 12 0 R] /Parent 12 0 R >>");
    b.obj(11, "<< /Subtype /Widget /Parent 10 0 R /Rect [0 0 10 10] >>");
    b.obj(12, "<< /T (b) /Kids [10 0 R] /Parent 10 0 R >>");
    b.obj(13, "<< /Subtype /Widget /T (c) /Parent 9 0 R /Rect [0 0 10 10] >>");
    b.obj(14, "<< /Subtype /Widget /FT /Tx /T (orphan) /Rect [0 0 10 10] >>");
    b.obj(20, "[10 0 R 13 0 R]");
    producers_dir d;
    std::string in = d.path("broken.pdf");
    write_file(in, b.finish("/Root 1 0 R"));
    std::string out = d.path("out.pdf");
    ASSERT_EQ(rorezide_range(in.c_str(), 1, 1, out.c_str()), 1) << rorezide_last_error();
    std::string bytes = read_file(out);
    for (int kept : {10, 11, 12, 14})
        EXPECT_NE(object_text(bytes, kept), "") << kept;
    EXPECT_EQ(object_text(bytes, 13), "");
    EXPECT_EQ(object_text(bytes, 20), "");  // the filtered array is written inline
    EXPECT_NE(bytes.find("/AcroForm << /NeedAppearances true /Fields [10 0 R] >>"),
              std::string::npos);
    ASSERT_EQ(rorezide_range(in.c_str(), 2, 2, out.c_str()), 1) << rorezide_last_error();
    bytes = read_file(out);
    EXPECT_NE(object_text(bytes, 13), "");
    EXPECT_NE(object_text(bytes, 9), "");  // the widget's /Parent is no field: copied as before
    EXPECT_NE(bytes.find("/Fields [13 0 R]"), std::string::npos);
    std::string report;
    if (have_tool("qpdf")) {
        EXPECT_TRUE(qpdf_clean(out, &report)) << report;
    }
}
