// Pages sharing one resource dictionary are written with the fonts and
// images they draw: every output renders as its input page (nothing drawn
// is lost), and what a page does not draw stays out where its content
// could be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#if ROREZIDE_HAVE_ZLIB
#include <zlib.h>
#endif

#include "doc/doc.h"
#include "rorezide.h"
#include "support/fixture.h"
#include "support/fixture_docs.h"
#include "support/pdf_check.h"
#include "support/split_check.h"
#include "write/extract.h"

namespace {

const char FONT_HELVETICA[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const char FONT_TIMES[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>";
const char FONT_COURIER[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>";

// A small RGB image of one colour.
void image(pdf_builder &b, int num, char r, char g, char bl)
{
    std::string px;
    for (int i = 0; i < 16; i++)
        px += std::string{r, g, bl};
    b.stream(num, "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB "
                  "/BitsPerComponent 8 >>",
             px);
}

// Two pages whose resources name fonts 11 and 12 and images 13 and 14;
// page 1 draws font 11 and image 13, page 2 font 12 and image 14. The
// shape says how they share: one dictionary (10) both name, one on the
// root pages node, or an inline dictionary each with one /Font and one
// /XObject subdictionary (15, 16) both name.
std::string shared_pdf(int shape)
{
    pdf_builder b;
    const char *all = "/ProcSet [/PDF /Text] /Font << /F1 11 0 R /F2 12 0 R >> "
                      "/XObject << /Im1 13 0 R /Im2 14 0 R >>";
    std::string page_res = shape == 0   ? " /Resources 10 0 R"
                           : shape == 1 ? ""
                                        : " /Resources << /Font 15 0 R /XObject 16 0 R >>";
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, std::string("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 200]") +
                 (shape == 1 ? " /Resources << " + std::string(all) + " >>" : "") + " >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R" + page_res + " >>");
    b.obj(4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R" + page_res + " >>");
    b.stream(5, "<< >>", "BT /F1 30 Tf 20 100 Td (One) Tj ET q 60 0 0 60 200 20 cm /Im1 Do Q");
    b.stream(6, "<< >>", "BT /F2 30 Tf 20 100 Td (Two) Tj ET q 60 0 0 60 200 20 cm /Im2 Do Q");
    b.obj(10, std::string("<< ") + all + " >>");
    b.obj(11, FONT_HELVETICA);
    b.obj(12, FONT_TIMES);
    image(b, 13, '\xff', 0, 0);
    image(b, 14, 0, 0, '\xff');
    b.obj(15, "<< /F1 11 0 R /F2 12 0 R >>");
    b.obj(16, "<< /Im1 13 0 R /Im2 14 0 R >>");
    return b.finish("/Root 1 0 R");
}

// The file written for the pages with pruning off: what the writer wrote
// before pages were pruned.
std::string unpruned(const std::string &path, const std::vector<int> &pages)
{
    pdf_doc doc{};
    std::string bytes;
    if (doc_load(path.c_str(), &doc) == 0) {
        extract_ctx ctx;
        extract_ctx_init(&ctx, &doc, 0);
        ctx.prune.disabled = 1;
        std::string out = path + ".unpruned.pdf";
        if (extract_pages_with(&ctx, pages.data(), static_cast<int>(pages.size()), out.c_str()))
            bytes = read_file(out);
        extract_ctx_free(&ctx);
    }
    doc_free(&doc);
    return bytes;
}

// The output of range k..k.
std::string page_alone(const producers_dir &d, const std::string &in, int k)
{
    std::string out = d.path("page" + std::to_string(k) + ".pdf");
    EXPECT_EQ(rorezide_range(in.c_str(), k, k, out.c_str()), 1) << rorezide_last_error();
    return out;
}

}  // namespace

TEST(Prune, PagesOfOneSharedDictionaryKeepWhatTheyDraw)
{
    for (int shape = 0; shape < 3; shape++) {
        SCOPED_TRACE(shape);
        producers_dir d;
        std::string in = d.path("shared.pdf");
        write_file(in, shared_pdf(shape));
        for (int k = 1; k <= 2; k++) {
            std::string out = page_alone(d, in, k);
            std::string bytes = read_file(out);
            EXPECT_NE(object_text(bytes, 10 + k), "");   // its font
            EXPECT_NE(object_text(bytes, 12 + k), "");   // its image
            EXPECT_EQ(object_text(bytes, 13 - k), "");   // the other font
            EXPECT_EQ(object_text(bytes, 15 - k), "");   // the other image
            EXPECT_EQ(object_text(bytes, 10), "");       // the shared dictionaries
            EXPECT_EQ(object_text(bytes, 15), "");
            EXPECT_LT(bytes.size(), unpruned(in, {k}).size());
            if (have_checkers())
                expect_same_pages(in, out, {k});
        }
        // Both pages in one file: each draws with its own names.
        if (have_checkers())
            check_all_splits(d, in);
    }
}

TEST(Prune, NothingDrawnIsLost)
{
    // Every way page 1 of drawing_pdf draws (support/fixture_docs.h).
    producers_dir d;
    std::string in = d.path("draws.pdf");
    write_file(in, drawing_pdf());
    std::string out = page_alone(d, in, 1);
    std::string bytes = read_file(out);
    for (int drawn : {11, 12, 14, 15, 20, 21, 22, 23, 24, 25})
        EXPECT_NE(object_text(bytes, drawn), "") << drawn;
    for (int left_out : {10, 13, 16})
        EXPECT_EQ(object_text(bytes, left_out), "") << left_out;
    // The form drawing with the shared dictionary names only its own font.
    EXPECT_NE(object_text(bytes, 22).find("/Resources << /Font << /F5 24 0 R >> /XObject << >> >>"),
              std::string::npos)
        << object_text(bytes, 22);
    if (have_checkers())
        expect_same_pages(in, out, {1});
}

TEST(Prune, UncertainOrHostileContentsKeepEverything)
{
    // Page 1's content is one of: an image filter the library does not
    // decode, a Flate stream cut short, a name its dictionary lacks, forms
    // drawing each other in a cycle, forms nested past the depth limit,
    // and (with zlib) a content far past the decoded size limit. Each page
    // is written whole: byte for byte what the writer writes without
    // pruning.
    std::string cut = zlib_stored_stream("BT /F1 24 Tf 10 100 Td (cut) Tj ET");
    cut.resize(cut.size() - 10);
    struct hostile_case {
        const char *name;
        std::string contents_dict;
        std::string contents;
    } cases[] = {
        {"dct", "/Filter /DCTDecode", "BT /F1 24 Tf (x) Tj ET"},
        {"cut", "/Filter /FlateDecode", cut},
        {"missing", "", "BT /F9 24 Tf (x) Tj ET"},
        {"cycle", "", "/Fc Do"},
        {"nested", "", "/Fn Do"},
#if ROREZIDE_HAVE_ZLIB
        {"bomb", "/Filter /FlateDecode", ""},
#endif
    };
    for (hostile_case &c : cases) {
        SCOPED_TRACE(c.name);
#if ROREZIDE_HAVE_ZLIB
        if (std::string(c.name) == "bomb") {
            std::string zeros(40u << 20, ' ');
            zeros += "BT /F1 24 Tf (x) Tj ET";
            uLongf len = compressBound(static_cast<uLong>(zeros.size()));
            c.contents.assign(len, '\0');
            compress2(reinterpret_cast<Bytef *>(&c.contents[0]), &len,
                      reinterpret_cast<const Bytef *>(zeros.data()), zeros.size(), 9);
            c.contents.resize(len);
        }
#endif
        // The nested forms and the cycle draw with the page's resources:
        // the root node's dictionary names them all.
        std::string xobjects = "/Fc 20 0 R /Fd 21 0 R /Fn 40 0 R ";
        for (int i = 1; i < 24; i++)
            xobjects += "/Fn" + std::to_string(i) + " " + std::to_string(40 + i) + " 0 R ";
        pdf_builder b;
        b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 200] "
                 "/Resources << /Font << /F1 11 0 R /F2 12 0 R >> /XObject << " +
                     xobjects + ">> >> >>");
        b.obj(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
        b.obj(4, "<< /Type /Page /Parent 2 0 R >>");
        b.stream(5, "<< " + c.contents_dict + " >>", c.contents);
        b.obj(11, FONT_HELVETICA);
        b.obj(12, FONT_TIMES);
        b.stream(20, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>", "/Fd Do");
        b.stream(21, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>", "/Fc Do");
        for (int i = 0; i < 24; i++)
            b.stream(40 + i, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>",
                     i < 23 ? "/Fn" + std::to_string(i + 1) + " Do" : "BT /F1 9 Tf (deep) Tj ET");
        std::string pdf = b.finish("/Root 1 0 R");
        producers_dir d;
        std::string in = d.path("hostile.pdf");
        write_file(in, pdf);
        std::string out = page_alone(d, in, 1);
        EXPECT_TRUE(read_file(out) == unpruned(in, {1}));
    }
}

TEST(Prune, InlineImageDataIsNoContent)
{
    // The image's twelve bytes hold "EI", white space and a Tf naming F2;
    // the page draws with F1 only.
    pdf_builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 200] "
             "/Resources << /Font << /F1 11 0 R /F2 12 0 R >> >> >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>");
    b.obj(4, "<< /Type /Page /Parent 2 0 R >>");
    b.stream(5, "<< >>",
             "q 120 0 0 10 20 20 cm BI /W 12 /H 1 /BPC 8 /CS /G ID EI /F2 9 Tf  EI Q "
             "BT /F1 24 Tf 10 100 Td (Text) Tj ET");
    b.obj(11, FONT_HELVETICA);
    b.obj(12, FONT_TIMES);
    producers_dir d;
    std::string in = d.path("inline.pdf");
    write_file(in, b.finish("/Root 1 0 R"));
    std::string out = page_alone(d, in, 1);
    EXPECT_NE(object_text(read_file(out), 11), "");
    // qpdf's reading of such data stops at its first "EI" and warns, for
    // the input as for the output: the pages are compared by rendering.
    if (have_checkers()) {
        EXPECT_TRUE(render_page(out, 1) == render_page(in, 1));
    }
}

TEST(Prune, EncryptedAndRepeatedPagesArePrunedToo)
{
    // The contents are decrypted before they are read, the pruned
    // dictionaries' strings encrypted for the object they stand in, and a
    // page listed twice is a copy of its pruned dictionary.
    if (!have_checkers())
        GTEST_SKIP() << "qpdf or pdftoppm missing";
    producers_dir d;
    std::string plain = d.path("plain.pdf");
    write_file(plain, drawing_pdf());
    const char *methods[] = {"--encrypt '' owner 256 --",
                             "--object-streams=generate --encrypt '' owner 128 --use-aes=n --"};
    for (const char *method : methods) {
        SCOPED_TRACE(method);
        std::string in = d.path("encrypted.pdf");
        ASSERT_EQ(run_command("qpdf --allow-weak-crypto " + std::string(method) + " '" + plain +
                              "' '" + in + "'"),
                  0);
        std::string out = d.path("twice.pdf");
        int list[] = {1, 2, 1};
        ASSERT_EQ(rorezide_pages(in.c_str(), list, 3, out.c_str()), 1) << rorezide_last_error();
        expect_same_pages(in, out, {1, 2, 1});
        std::string one = page_alone(d, in, 1);
        expect_same_pages(in, one, {1});
        EXPECT_LT(read_file(one).size(), unpruned(in, {1}).size());
    }
}
