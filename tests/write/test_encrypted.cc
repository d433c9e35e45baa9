// Encrypted documents that open without a password: qpdf encrypts a
// document whose pages reach strings of every kind the writer moves from
// one object to another, with each method it offers, with an empty user
// password or an empty owner password; every split call's outputs must
// pass qpdf --check, render as the input's pages do and be encrypted as the
// input is. Documents needing a password, or whose permissions forbid
// assembly, are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "rorezide.h"
#include "support/fixture.h"
#include "support/pdf_check.h"
#include "support/split_check.h"

namespace {

// Three pages whose rendering depends on strings:
// - the catalog carries /AcroForm inline, with the default appearance
//   string /DA that viewers draw the fields of pages 1 and 2 with (their
//   values /V are strings too, and no appearance streams exist);
// - the root pages node has inline /Resources whose indexed colour space
//   keeps its palette in a string; pages 1 and 2 inherit it;
// - page 3 has inline /Resources of its own, with another palette string,
//   and an inline free-text annotation whose text and appearance are
//   strings of the page dictionary itself;
// - the catalog's /Lang and the document information's /Title, strings
//   that outputs carry too.
std::string strings_pdf()
{
    pdf_builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Lang (de-CH) /AcroForm << /Fields [6 0 R 7 0 R] "
             "/NeedAppearances true /DA (/Helv 20 Tf 0 0 1 rg) "
             "/DR << /Font << /Helv 8 0 R >> >> >> >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 10 0 R 4 0 R] /Count 3 /MediaBox [0 0 300 200] "
             "/Resources << /Font << /F1 8 0 R >> "
             "/ColorSpace << /CS1 [/Indexed /DeviceRGB 1 (\\377\\000\\000\\000\\(\\377)] >> >> >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Annots [6 0 R] >>");
    b.obj(4, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R "
             "/Resources << /ColorSpace << /CS2 [/Indexed /DeviceRGB 1 <00C000 C000C0>] >> >> "
             "/Annots [<< /Type /Annot /Subtype /FreeText /Rect [20 120 280 180] "
             "/Contents (Inline \\(note\\)) /DA (/Helv 18 Tf 1 0 0 rg) /F 4 >>] >>");
    b.stream(5, "<< >>", "/CS1 cs 1 sc 20 20 100 60 re f 0 sc 150 20 100 60 re f");
    b.obj(6, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice) /F 4 "
             "/Rect [20 100 280 150] /P 3 0 R >>");
    b.obj(7, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (city) /V (Paris) /F 4 "
             "/DA (/Helv 30 Tf 0 0.5 0 rg) /Rect [20 100 280 150] /P 10 0 R >>");
    b.obj(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    b.stream(9, "<< >>", "/CS2 cs 0 sc 20 20 100 60 re f 1 sc 150 20 100 60 re f");
    b.obj(10, "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /Annots [7 0 R] >>");
    b.stream(11, "<< >>",
             "/CS1 cs 0 sc 20 20 260 40 re f BT /F1 24 Tf 0 g 30 70 Td (Two) Tj ET");
    b.obj(12, "<< /Title (Pages \\(and strings\\)) /Producer (rorezide tests) >>");
    return b.finish("/Root 1 0 R /Info 12 0 R");
}

std::string qpdf_report(const std::string &args, const std::string &path)
{
    std::string out;
    run_command("qpdf " + args + " '" + path + "' 2>&1", &out);
    return out;
}

// How qpdf makes each encrypted input: the empty user password, or from
// revision 5 a user password and the empty owner password.
struct method_case {
    const char *name;
    const char *args;
};

const method_case OPENING[] = {
    {"rc4-40", "--allow-weak-crypto --encrypt '' owner 40 --"},
    {"rc4-40-objstm", "--allow-weak-crypto --object-streams=generate --encrypt '' owner 40 --"},
    {"rc4-128", "--allow-weak-crypto --encrypt '' owner 128 --"},
    {"rc4-128-crypt-filters", "--allow-weak-crypto --encrypt '' owner 128 --force-V4 --"},
    {"aes-128", "--encrypt '' owner 128 --use-aes=y --"},
    {"aes-128-objstm", "--object-streams=generate --encrypt '' owner 128 --use-aes=y --"},
    {"aes-128-clear-metadata", "--encrypt '' owner 128 --use-aes=y --cleartext-metadata --"},
    {"aes-256-r5", "--allow-weak-crypto --encrypt '' owner 256 --force-R5 --"},
    {"aes-256", "--encrypt '' owner 256 --"},
    {"aes-256-objstm", "--object-streams=generate --encrypt '' owner 256 --"},
    // Restrictions that leave assembly allowed: bit 11 ("assemble") set,
    // bit 4 ("modify") set or clear.
    {"aes-256-no-print-no-extract", "--encrypt '' owner 256 --print=none --extract=n --"},
    {"rc4-128-modify-assembly", "--allow-weak-crypto --encrypt '' owner 128 --modify=assembly --"},
    {"aes-256-modify-form", "--object-streams=generate --encrypt '' owner 256 --modify=form --"},
    {"aes-256-empty-owner", "--object-streams=generate --encrypt user '' 256 --allow-insecure --"},
};

// Every split's outputs of each encrypted input are checked, and say of
// their encryption what qpdf says of the input's.
TEST(Encrypted, EveryMethodSplitsAndKeepsItsProtection)
{
    if (!have_checkers())
        GTEST_SKIP() << "qpdf or pdftoppm missing";
    producers_dir d;
    std::string plain = d.path("plain.pdf");
    write_file(plain, strings_pdf());
    for (const method_case &m : OPENING) {
        SCOPED_TRACE(m.name);
        producers_dir out;
        std::string in = out.path("in.pdf");
        ASSERT_EQ(run_command(std::string("qpdf ") + m.args + " '" + plain + "' '" + in + "'"), 0);
        EXPECT_EQ(std::to_string(rorezide_page_count(in.c_str())) + "\n",
                  qpdf_report("--show-npages", in));
        std::string want = qpdf_report("--show-encryption", in);
        ASSERT_NE(want.find("P = "), std::string::npos) << want;
        check_all_splits(out, in, [&want](const std::string &output) {
            EXPECT_EQ(qpdf_report("--show-encryption", output), want) << output;
            std::string plain_text;
            run_command("qpdf --decrypt --qdf '" + output + "' - 2>&1", &plain_text);
            EXPECT_NE(plain_text.find("/Lang (de-CH)"), std::string::npos) << output;
            EXPECT_NE(plain_text.find("/Title (Pages \\(and strings\\))"), std::string::npos)
                << output;
        });
    }
}

// The encryption dictionary held in the trailer itself, not in an object:
// the output's trailer holds it byte for byte.
TEST(Encrypted, InlineEncryptionDictionaryTravelsInTheTrailer)
{
    if (!have_checkers())
        GTEST_SKIP() << "qpdf or pdftoppm missing";
    producers_dir d;
    std::string plain = d.path("plain.pdf");
    write_file(plain, strings_pdf());
    std::string made = d.path("made.pdf");
    ASSERT_EQ(run_command("qpdf --encrypt '' owner 128 --use-aes=y -- '" + plain + "' '" + made +
                          "'"),
              0);
    std::string bytes = read_file(made);
    // The object /Encrypt names, moved into the trailer.
    size_t ref = bytes.rfind("/Encrypt ");
    ASSERT_NE(ref, std::string::npos);
    int num = std::atoi(bytes.c_str() + ref + 9);
    std::string head = "\n" + std::to_string(num) + " 0 obj\n";
    size_t obj = bytes.find(head);
    ASSERT_NE(obj, std::string::npos);
    size_t open = bytes.find("<<", obj), close = bytes.find("\nendobj", obj);
    std::string dict = bytes.substr(open, close - open);
    size_t ref_end = bytes.find(" R", ref) + 2;
    bytes.replace(ref, ref_end - ref, "/Encrypt " + dict);
    std::string in = d.path("inline.pdf");
    write_file(in, bytes);
    std::string want = qpdf_report("--show-encryption", in);
    ASSERT_NE(want.find("AESv2"), std::string::npos) << want;
    std::string out = d.path("out.pdf");
    int list[3] = {3, 1, 3};
    ASSERT_EQ(rorezide_pages(in.c_str(), list, 3, out.c_str()), 1) << rorezide_last_error();
    expect_same_pages(in, out, {3, 1, 3});
    EXPECT_EQ(qpdf_report("--show-encryption", out), want);
    EXPECT_NE(read_file(out).find("/Encrypt " + dict + " /ID ["), std::string::npos);
}

// Page `page` rendered by mutool as a grey map, or "" when it failed.
std::string render_mutool(const std::string &path, int page)
{
    std::string image;
    if (run_command("mutool draw -q -r 36 -F pgm -o - '" + path + "' " + std::to_string(page) +
                        " 2>/dev/null",
                    &image) != 0)
        return "";
    return image;
}

// One line of a cross-reference table for the object at offset.
std::string xref_entry(size_t offset)
{
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    return line;
}

// The file qpdf made with its crypt filters given by reference: the
// encryption dictionary's "/CF << /StdCF << ... >> >>" becomes "/CF 90 0 R"
// (padded with spaces, so that no offset moves), and an update appends
// object 90, << /StdCF 91 0 R >>, and object 91, the filter's dictionary,
// with a cross-reference section and a trailer of its own. With
// inline_dict the update's trailer holds the encryption dictionary itself.
std::string crypt_filters_by_reference(std::string pdf, bool inline_dict)
{
    size_t cf = pdf.find("/CF << /StdCF <<");
    size_t filter = pdf.find("<<", cf + 7);
    size_t filter_end = pdf.find(">>", filter) + 2;
    size_t cf_end = pdf.find(">>", filter_end) + 2;
    std::string filter_dict = pdf.substr(filter, filter_end - filter);
    std::string ref = "/CF 90 0 R";
    pdf.replace(cf, cf_end - cf, ref + std::string(cf_end - cf - ref.size(), ' '));

    size_t trailer = pdf.rfind("trailer"), startxref = pdf.rfind("startxref");
    std::string dict = pdf.substr(trailer + 7, startxref - trailer - 7);
    std::string prev = std::to_string(std::atol(pdf.c_str() + startxref + 9));
    size_t size = dict.find("/Size ");
    dict.replace(size, dict.find_first_of(" /", size + 6) - size, "/Size 92");
    dict.insert(dict.rfind(">>"), "/Prev " + prev + " ");
    if (inline_dict) {
        size_t ref_at = dict.find("/Encrypt ");
        int num = std::atoi(dict.c_str() + ref_at + 9);
        size_t obj = pdf.find("\n" + std::to_string(num) + " 0 obj\n");
        size_t open = pdf.find("<<", obj), close = pdf.find("\nendobj", obj);
        dict.replace(ref_at, dict.find(" R", ref_at) + 2 - ref_at,
                     "/Encrypt " + pdf.substr(open, close - open));
    }
    size_t at90 = pdf.size();
    pdf += "90 0 obj\n<< /StdCF 91 0 R >>\nendobj\n";
    size_t at91 = pdf.size();
    pdf += "91 0 obj\n" + filter_dict + "\nendobj\n";
    size_t xref = pdf.size();
    pdf += "xref\n90 2\n" + xref_entry(at90) + xref_entry(at91);
    pdf += "trailer" + dict + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// /CF, and the crypt filter dictionary in it, given by reference: read as
// the objects they name, and written with the encryption dictionary, also
// when the trailer holds that.
TEST(Encrypted, CryptFiltersGivenByReference)
{
    if (!have_checkers())
        GTEST_SKIP() << "qpdf or pdftoppm missing";
    producers_dir d;
    std::string plain = d.path("plain.pdf"), made = d.path("made.pdf");
    write_file(plain, strings_pdf());
    ASSERT_EQ(run_command("qpdf --encrypt '' owner 256 -- '" + plain + "' '" + made + "'"), 0);
    for (bool inline_dict : {false, true}) {
        SCOPED_TRACE(inline_dict ? "in the trailer" : "an object");
        std::string in = d.path("in.pdf"), out = d.path("out.pdf");
        write_file(in, crypt_filters_by_reference(read_file(made), inline_dict));
        std::string want = qpdf_report("--show-encryption", in);
        ASSERT_NE(want.find("AESv3"), std::string::npos) << want;
        int list[3] = {3, 1, 3};
        ASSERT_EQ(rorezide_pages(in.c_str(), list, 3, out.c_str()), 1) << rorezide_last_error();
        if (!inline_dict) {
            expect_same_pages(in, out, {3, 1, 3});
        } else {
            // pdftoppm and ghostscript do not follow references out of a
            // trailer's own encryption dictionary, in the input as little
            // as in the output; mutool does.
            std::string report;
            EXPECT_TRUE(qpdf_clean(out, &report)) << report;
            EXPECT_EQ(rorezide_page_count(out.c_str()), 3);
            for (int k = 0; k < 3 && have_tool("mutool"); k++) {
                std::string want_page = render_mutool(in, list[k]);
                EXPECT_NE(want_page, "");
                EXPECT_TRUE(render_mutool(out, k + 1) == want_page) << "page " << k + 1;
            }
        }
        EXPECT_EQ(qpdf_report("--show-encryption", out), want);
        std::string written = read_file(out);
        EXPECT_NE(written.find("90 0 obj\n<< /StdCF 91 0 R >>"), std::string::npos);
        EXPECT_NE(written.find("91 0 obj\n<< /AuthEvent"), std::string::npos);
    }
}

// A password to type, or permissions that forbid assembly: refused, with
// nothing written. Counting pages needs no permission.
TEST(Encrypted, PasswordsAndForbiddenAssemblyAreRefused)
{
    if (!have_tool("qpdf"))
        GTEST_SKIP() << "qpdf is not installed";
    producers_dir d;
    std::string plain = d.path("plain.pdf");
    write_file(plain, strings_pdf());
    struct {
        const char *args;
        bool counts;
        const char *message;
    } cases[] = {
        {"--allow-weak-crypto --encrypt user owner 40 --", false, "Encrypted PDFs are not supported:"},
        {"--allow-weak-crypto --encrypt user owner 128 --", false, "Encrypted PDFs are not supported:"},
        {"--encrypt user owner 128 --use-aes=y --", false, "Encrypted PDFs are not supported:"},
        {"--encrypt user owner 256 --", false, "Encrypted PDFs are not supported:"},
        {"--allow-weak-crypto --encrypt '' owner 40 --modify=n --", true,
         "Document permissions do not allow extracting pages from"},
        {"--encrypt '' owner 128 --use-aes=y --modify=none --", true,
         "Document permissions do not allow extracting pages from"},
        {"--object-streams=generate --encrypt '' owner 256 --modify=none --", true,
         "Document permissions do not allow extracting pages from"},
        // From revision 3 bit 11 forbids assembly though bit 4 is set.
        {"--encrypt '' owner 256 --assemble=n --", true,
         "Document permissions do not allow extracting pages from"},
        // Opened with the empty owner password, the permissions still hold.
        {"--encrypt user '' 256 --allow-insecure --modify=none --", true,
         "Document permissions do not allow extracting pages from"},
        // Up to revision 4 qpdf makes an empty owner password the user's.
        {"--encrypt user '' 128 --use-aes=y --", false, "Encrypted PDFs are not supported:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        std::string in = d.path("in.pdf");
        ASSERT_EQ(run_command(std::string("qpdf ") + c.args + " '" + plain + "' '" + in + "'"), 0);
        EXPECT_EQ(rorezide_page_count(in.c_str()), c.counts ? 3 : -1);
        std::string msg = std::string(c.message) + " '" + in + "'";
        std::string out = d.path("out.pdf"), dir = d.path("dir");
        int one[1] = {1};
        const std::function<int()> calls[] = {
            // Refused before the page range is looked at.
            [&] { return rorezide_range(in.c_str(), 1, 9, out.c_str()); },
            [&] { return rorezide_pages(in.c_str(), one, 1, out.c_str()); },
            [&] { return rorezide_remove(in.c_str(), one, 1, out.c_str()); },
            [&] { return rorezide_all(in.c_str(), dir.c_str()); },
            [&] { return rorezide_every_n(in.c_str(), 2, dir.c_str()); },
        };
        for (const auto &call : calls) {
            EXPECT_EQ(call(), 0);
            EXPECT_EQ(rorezide_last_error(), msg);
        }
        EXPECT_FALSE(file_exists(out));
        EXPECT_FALSE(file_exists(dir));
    }
}

}  // namespace
