/*
 * Builds small PDF files in memory for the tests, each aimed at one feature: object streams,
 * inherited page attributes, an incremental update, a cross-reference stream, shared resources,
 * outlines with named destinations, form fields, nested drawing, and odd outline titles.
 * Compressed streams are written without a compressor, either as zlib stored blocks or as one
 * fixed-Huffman DEFLATE block, both closed by an Adler-32 trailer. Where a file carries byte
 * offsets, each offset is taken from the string's size just before that object is appended, so the
 * order of appends fixes every offset. fixture_documents returns ten of these files, each paired
 * with a short name.
 */
#include "support/fixture_docs.h"

#include <cstdint>
#include <cstdio>

#include "support/fixture.h"

namespace {

std::string decimal(size_t v)
{
    return std::to_string(v);
}

// An object stream's content: the header pairs, then the objects at First.
std::string objstm_content(const std::vector<std::pair<int, std::string>> &objs, int *first)
{
    // Each header pair is an object number and its offset from the start of the body; for objects
    // "A" and "BC" the header is "1 0 2 2 " and the body "A\nBC\n", so first becomes 8.
    std::string header, body;
    for (auto &o : objs) {
        header += std::to_string(o.first) + " " + decimal(body.size()) + " ";
        body += o.second + "\n";
    }
    *first = static_cast<int>(header.size());
    return header + body;
}

// Always declares /FlateDecode, so z must be a zlib stream; n must equal the number of objects
// packed into z, since the dictionary just repeats it.
std::string objstm_object(int num, int n, int first, const std::string &z)
{
    return std::to_string(num) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(n) +
           " /First " + std::to_string(first) + " /Filter /FlateDecode /Length " +
           decimal(z.size()) + " >>\nstream\n" + z + "\nendstream\nendobj\n";
}

std::string contents_stream(int num, int page)
{
    std::string text = "BT /F1 24 Tf 30 30 Td (Page " + std::to_string(page) + ") Tj ET";
    // /Length counts only the text; the newline before endstream is outside it.
    return std::to_string(num) + " 0 obj\n<< /Length " + decimal(text.size()) +
           " >>\nstream\n" + text + "\nendstream\nendobj\n";
}

const char FONT_BODY[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// The Adler-32 of data, most significant byte first, as a zlib stream ends.
std::string adler32_trailer(const std::string &data)
{
    // Both sums are reduced modulo 65521 after every byte; empty data gives the value 1, written
    // as the bytes 00 00 00 01.
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // The sum b fills the high sixteen bits and a the low sixteen.
    uint32_t adler = (b << 16) | a;
    std::string t;
    // Shifts of 24, 16, 8 and 0 write the value most significant byte first.
    for (int s = 24; s >= 0; s -= 8)
        t += static_cast<char>((adler >> s) & 0xFF);
    return t;
}

// Bits of a DEFLATE stream, packed from the least significant bit of each
// byte on.
struct deflate_bits {
    // Bytes already complete.
    std::string out;
    // Bits not yet making a whole byte, lowest first.
    uint32_t buf = 0;
    // How many bits in buf are pending; always below 8 between calls.
    int count = 0;

    void put(uint32_t value, int n)
    {
        // New bits go above the pending ones, and whole bytes then leave from the bottom; value
        // must fit in n bits, or its high bits would land in later fields.
        buf |= value << count;
        count += n;
        for (; count >= 8; count -= 8, buf >>= 8)
            out += static_cast<char>(buf & 0xFF);
    }
    // A Huffman code goes out from its most significant bit on.
    void put_code(uint32_t code, int len)
    {
        // DEFLATE packs Huffman codes most significant bit first but every other field least
        // significant bit first, so codes go out one bit at a time from the top.
        for (int i = len - 1; i >= 0; i--)
            put((code >> i) & 1, 1);
    }
    std::string finish()
    {
        // Pads the last partial byte with zero bits.
        if (count > 0)
            put(0, 8 - count);
        return out;
    }
};

}  // namespace

// Every byte becomes a literal, with no back-references. Bytes 0 to 143 take the eight-bit codes
// from 0x30 and bytes 144 to 255 the nine-bit codes from 0x190; for example 'A' (65) is 0x71 in
// eight bits. The seven zero bits at the end are the code for end of block.
std::string zlib_fixed_stream(const std::string &data)
{
    deflate_bits w;
    w.put(1, 1);  // the final block
    // Block type 1, fixed codes, as a two-bit field written low bit first.
    w.put(1, 2);  // of fixed codes
    for (unsigned char c : data) {
        if (c < 144)
            w.put_code(0x30 + c, 8);
        else
            w.put_code(0x190 + (c - 144), 9);
    }
    w.put_code(0, 7);  // end of block
    // 0x78 0x01 is the zlib header, and the Adler-32 is over the uncompressed data.
    return "\x78\x01" + w.finish() + adler32_trailer(data);
}

// Splits the data into stored blocks of at most 65535 bytes, each headed by LEN and its ones'
// complement NLEN, both little-endian. For 70000 bytes that gives a block of 65535 bytes and then
// a final one of 4465. The do-while still writes one empty final block for empty data.
std::string zlib_stored_stream(const std::string &data)
{
    std::string z = "\x78\x01";
    size_t pos = 0;
    do {
        size_t n = data.size() - pos < 65535 ? data.size() - pos : 65535;
        bool last = pos + n == data.size();
        // Stored blocks begin on a byte boundary, so the header takes a whole byte: the final bit
        // set or not, block type 0, the rest padding.
        z += static_cast<char>(last ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z += data.substr(pos, n);
        pos += n;
    } while (pos < data.size());
    return z + adler32_trailer(data);
}

// Objects 1 to 5 (catalog, page tree and three pages) live only in object stream 10, while the
// contents 6 to 8 and font 9 are plain objects. The file has no cross-reference table and its
// startxref is 0, so no object position is recorded anywhere in it. Page 3 sets its own /Rotate
// and page 5 overrides the inherited /MediaBox.
std::string objstm_pdf(bool fixed_codes)
{
    int first = 0;
    std::string content = objstm_content(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 300] "
             "/Resources << /Font << /F1 9 0 R >> >> >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Rotate 90 >>"},
         {4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>"},
         {5, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R /MediaBox [0 0 200 100] >>"}},
        &first);
    std::string f = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    for (int k = 1; k <= 3; k++)
        f += contents_stream(5 + k, k);
    f += "9 0 obj\n" + std::string(FONT_BODY) + "\nendobj\n";
    f += objstm_object(10, 5, first,
                       fixed_codes ? zlib_fixed_stream(content) : zlib_stored_stream(content));
    f += "trailer\n<< /Size 11 /Root 1 0 R >>\nstartxref\n0\n%%EOF\n";
    return f;
}

// Two levels of intermediate nodes test inheritance: node 2 gives MediaBox, Rotate 90 and
// Resources to all, node 3 adds a CropBox, and node 8 brings its own indirect Resources and Rotate
// -90. Pages override in turn: 5 with Rotate 0, 6 with a MediaBox and 10 with Rotate 450. In tree
// order the pages are 4, 5, 6, 9 and 10, showing "Page 1" to "Page 5" through contents 11 to 15.
std::string nested_tree_pdf()
{
    pdf_builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 5 /MediaBox [0 0 300 400] "
             "/Rotate 90 /Resources << /Font << /F1 20 0 R >> >> >>");
    b.obj(3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R 6 0 R] /Count 3 "
             "/CropBox [10 10 290 390] >>");
    b.obj(4, "<< /Type /Page /Parent 3 0 R /Contents 11 0 R >>");
    b.obj(5, "<< /Type /Page /Parent 3 0 R /Contents 12 0 R /Rotate 0 >>");
    b.obj(6, "<< /Type /Page /Parent 3 0 R /Contents 13 0 R /MediaBox [0 0 100 100] >>");
    b.obj(8, "<< /Type /Pages /Parent 2 0 R /Kids [9 0 R 10 0 R] /Count 2 /Resources 21 0 R "
             "/Rotate -90 >>");
    b.obj(9, "<< /Type /Page /Parent 8 0 R /Contents 14 0 R >>");
    b.obj(10, "<< /Type /Page /Parent 8 0 R /Contents 15 0 R /Rotate 450 >>");
    for (int k = 1; k <= 5; k++) {
        std::string text = "BT /F1 24 Tf 30 30 Td (Page " + std::to_string(k) + ") Tj ET";
        b.stream(10 + k, "<< >>", text);
    }
    b.obj(20, FONT_BODY);
    b.obj(21, "<< /Font << /F1 20 0 R >> /ProcSet [/PDF /Text] >>");
    return b.finish("/Root 1 0 R");
}

std::string incremental_pdf()
{
    std::string f = simple_pdf(3);
    // The old table's offset is the 'x' just after the newline of its last "\nxref\n".
    size_t old_xref = f.rfind("\nxref\n") + 1;
    // Each offset is taken before its object is appended, so it points at that object's number.
    size_t page = f.size();
    f += "4 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Rotate 180 "
         "/Resources << /Font << /F1 9 0 R >> >> /Annots [10 0 R] >>\nendobj\n";
    size_t annot = f.size();
    f += "10 0 obj\n<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] /Contents (note) >>\nendobj\n";
    size_t xref = f.size();
    char line[32];
    // The update's table has three one-entry subsections: the free head of object 0, the new
    // object 4 and the new annotation 10.
    f += "xref\n0 1\n0000000000 65535 f \n4 1\n";
    // Each entry is exactly twenty bytes: ten offset digits, five generation digits, the n flag
    // and a space with newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", page);
    f += line;
    f += "10 1\n";
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", annot);
    f += line;
    // /Prev links the update to the earlier table, and startxref points at the new one.
    f += "trailer\n<< /Size 11 /Root 1 0 R /Prev " + decimal(old_xref) + " >>\nstartxref\n" +
         decimal(xref) + "\n%%EOF\n";
    return f;
}

// The page tree node and both pages, objects 2 to 4, sit in object stream 8, and a cross-reference
// stream, object 9, locates every object. off is indexed by object number and filled just before
// each object is appended.
std::string xref_stream_pdf()
{
    int first = 0;
    std::string content = objstm_content(
        {{2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 250 250] >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>"},
         {4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>"}},
        &first);
    std::string f = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> off(10, 0);
    off[1] = f.size();
    f += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    off[5] = f.size();
    f += contents_stream(5, 1);
    off[6] = f.size();
    f += contents_stream(6, 2);
    off[7] = f.size();
    f += "7 0 obj\n" + std::string(FONT_BODY) + "\nendobj\n";
    off[8] = f.size();
    f += objstm_object(8, 3, first, zlib_stored_stream(content));
    off[9] = f.size();
    // Entries of /W [1 2 1]: type, offset or object-stream number, index.
    std::string rows;
    // Each row is four bytes: the type, a two-byte big-endian field and a one-byte index, so every
    // offset must stay below 65536.
    auto row = [&rows](int type, size_t field, int index) {
        rows += static_cast<char>(type);
        rows += static_cast<char>((field >> 8) & 0xFF);
        rows += static_cast<char>(field & 0xFF);
        rows += static_cast<char>(index);
    };
    // Rows go in object-number order from 0 without /Index, ten in all to match /Size 10: the free
    // object 0, object 1 at its offset, objects 2 to 4 as indices 0 to 2 of stream 8, then 5 to 9
    // at their offsets.
    row(0, 0, 255);
    row(1, off[1], 0);
    for (int i = 0; i < 3; i++)
        row(2, 8, i);
    for (int n = 5; n <= 9; n++)
        row(1, off[static_cast<size_t>(n)], 0);
    f += "9 0 obj\n<< /Type /XRef /Size 10 /W [1 2 1] /Root 1 0 R /Length " +
         decimal(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
    f += "startxref\n" + decimal(off[9]) + "\n%%EOF\n";
    return f;
}

// With indirect_resources the inherited fonts come from object 14, which holds the same dictionary
// otherwise written inline in node 2. Node 3 lists pages 5 and 6 ahead of page 4, so tree order is
// 5, 6, 4; page 4, the third page, has its own Resources with an image, draws it, and carries a
// link to page 5.
std::string shared_and_own_pdf(bool indirect_resources)
{
    std::string fonts = "<< /Font << /F1 10 0 R >> >>";
    pdf_builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /MediaBox [0 0 300 300] /Resources " +
                 (indirect_resources ? std::string("14 0 R") : fonts) + " >>");
    b.obj(3, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 "
             "/MediaBox [0 0 200 250] >>");
    b.obj(4, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R /Resources 12 0 R /Annots [13 0 R] >>");
    b.obj(5, "<< /Type /Page /Parent 3 0 R /Contents 7 0 R /Annots [15 0 R] >>");
    b.obj(6, "<< /Type /Page /Parent 3 0 R /Contents 8 0 R >>");
    b.stream(7, "<< >>", "BT /F1 40 Tf 20 150 Td (One) Tj ET 0 0 1 rg 20 20 60 60 re f");
    b.stream(8, "<< >>", "BT /F1 40 Tf 20 150 Td (Two) Tj ET 0 1 0 rg 100 20 60 60 re f");
    b.stream(9, "<< >>", "BT /F1 40 Tf 20 200 Td (Three) Tj ET q 120 0 0 120 40 40 cm /Im1 Do Q");
    b.obj(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.stream(11, "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                 "/BitsPerComponent 8 >>",
             std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\x00", 12));
    b.obj(12, "<< /Font << /F1 10 0 R >> /XObject << /Im1 11 0 R >> >>");
    b.obj(13, "<< /Type /Annot /Subtype /Link /Rect [20 190 200 240] /Border [0 0 0] "
              "/Dest [5 0 R /Fit] /P 4 0 R >>");
    b.obj(14, fonts);
    b.obj(15, "<< /Type /Annot /Subtype /Square /Rect [120 120 180 180] /C [1 0 0] /F 4 "
              "/P 6 0 R >>");
    return b.finish("/Root 1 0 R");
}

std::string manual_pdf()
{
    pdf_builder b;
    // Destinations come in every form here: explicit arrays, string names found in name tree 40,
    // the name /chap.2 found in the /Dests dictionary 45, GoTo actions, and a URI action with no
    // destination.
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /Names << /Dests 40 0 R >> "
             "/Dests 45 0 R /PageLabels 50 0 R /PageMode /UseOutlines /OpenAction [7 0 R /Fit] >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] "
             "/Count 8 /MediaBox [0 0 300 200] /Resources << /Font << /F1 19 0 R >> >> >>");
    // Entry k-1 goes to the page numbered k, so pages 4, 5 and 6 (objects 6, 7 and 8) carry the
    // links 60 to 63.
    const char *annots[8] = {"", "", "", " /Annots [63 0 R]", " /Annots [60 0 R 61 0 R]",
                             " /Annots [62 0 R]", "", ""};
    for (int k = 1; k <= 8; k++) {
        b.obj(k + 2, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(k + 10) + " 0 R" +
                         annots[k - 1] + " >>");
        b.stream(k + 10, "<< >>",
                 "BT /F1 36 Tf 20 120 Td (Page " + std::to_string(k) + ") Tj ET 0 0 1 RG " +
                     std::to_string(10 * k) + " 20 30 30 re S");
    }
    b.obj(19, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Count 8 is the visible total: five top-level items, the two children of the open item 22 and
    // the one child of 26; 25 is closed, with Count -1.
    b.obj(20, "<< /Type /Outlines /First 21 0 R /Last 28 0 R /Count 8 >>");
    b.obj(21, "<< /Title (Preface) /Parent 20 0 R /Next 22 0 R /Dest [3 0 R /XYZ 0 200 null] >>");
    b.obj(22, "<< /Title (Chapter 1) /Parent 20 0 R /Prev 21 0 R /Next 25 0 R /First 23 0 R "
              "/Last 24 0 R /Count 2 /Dest (chap.1) >>");
    b.obj(23, "<< /Title (Section 1.1) /Parent 22 0 R /Next 24 0 R "
              "/A << /S /GoTo /D (sec.1.1) >> >>");
    b.obj(24, "<< /Title (Section 1.2) /Parent 22 0 R /Prev 23 0 R "
              "/Dest [8 0 R /XYZ 0 150 null] >>");
    b.obj(25, "<< /Title (Chapter 2) /Parent 20 0 R /Prev 22 0 R /Next 26 0 R /First 27 0 R "
              "/Last 27 0 R /Count -1 /Dest /chap.2 >>");
    b.obj(26, "<< /Title <FEFF005700650062> /Parent 20 0 R /Prev 25 0 R /Next 28 0 R "
              "/First 29 0 R /Last 29 0 R /Count 1 /A << /S /URI /URI (http://example.org/) >> >>");
    b.obj(27, "<< /Title (Section 2.1) /Parent 25 0 R /Dest [9 0 R /Fit] >>");
    b.obj(28, "<< /Title (Appendix) /Parent 20 0 R /Prev 26 0 R /Dest [10 0 R /Fit] "
              "/C [1 0 0] /F 2 >>");
    b.obj(29, "<< /Title (Deep) /Parent 26 0 R /Dest [6 0 R /Fit] >>");
    b.obj(40, "<< /Kids [41 0 R 42 0 R] >>");
    // Two leaves in sorted key order, each with /Limits; chap.1 maps to an indirect array and
    // sec.1.1 to a dictionary holding /D.
    b.obj(41, "<< /Limits [(chap.1) (page.4)] /Names [(chap.1) 43 0 R (page.1) [3 0 R /Fit] "
              "(page.2) [4 0 R /Fit] (page.3) [5 0 R /Fit] (page.4) [6 0 R /Fit]] >>");
    b.obj(42, "<< /Limits [(page.5) (sec.1.2)] /Names [(page.5) [7 0 R /Fit] "
              "(page.6) [8 0 R /Fit] (page.7) [9 0 R /Fit] (page.8) [10 0 R /Fit] "
              "(sec.1.1) << /D [7 0 R /XYZ 0 100 null] >> (sec.1.2) [8 0 R /XYZ 0 150 null]] >>");
    b.obj(43, "[7 0 R /XYZ 0 200 null]");
    b.obj(45, "<< /chap.2 [9 0 R /Fit] >>");
    // Labels: lowercase roman from the first page, decimal again from the fifth, and decimal with
    // prefix A- from the eighth.
    b.obj(50, "<< /Nums [0 << /S /r >> 4 << /S /D >> 7 << /S /D /P (A-) >>] >>");
    const char *link = "/Type /Annot /Subtype /Link /Border [0 0 1] /Rect [200 20 280 60] ";
    b.obj(60, std::string("<< ") + link + "/Dest (sec.1.2) >>");
    b.obj(61, std::string("<< ") + link + "/A << /S /GoTo /D (page.8) >> >>");
    b.obj(62, std::string("<< ") + link + "/A << /S /GoTo /D (chap.1) >> >>");
    b.obj(63, std::string("<< ") + link + "/Dest [7 0 R /Fit] >>");
    return b.finish("/Root 1 0 R");
}

// An appearance stream showing text.
static void appearance(pdf_builder &b, int num, const std::string &text)
{
    // The BBox matches the 180 by 30 widget rectangles, and /Helv names object 9, so the file must
    // hold a font there.
    b.stream(num, "<< /Type /XObject /Subtype /Form /BBox [0 0 180 30] "
                  "/Resources << /Font << /Helv 9 0 R >> >> >>",
             "BT /Helv 12 Tf 0 0 1 rg 2 10 Td (" + text + ") Tj ET");
}

// Field 10 owns two widgets, on pages 3 and 5, that share its value; fields 13, 14 and 16 are
// widgets that are also fields. Field 15 has flag 65536, the push-button bit, with a ResetForm
// action. Each appearance shows its field's value. The AcroForm adds a calculation order, default
// appearance, XFA data, and page 4's PieceInfo refers back to it.
std::string filled_form_pdf()
{
    pdf_builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 30 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 200] "
             "/Resources << /Font << /F1 9 0 R >> >> >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Annots [11 0 R 13 0 R] >>");
    b.obj(4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Annots [14 0 R 15 0 R] "
             "/PieceInfo << /Tests << /LastModified (D:20260101) /Private 30 0 R >> >> >>");
    b.obj(5, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R /Annots [12 0 R 16 0 R] >>");
    for (int k = 0; k < 3; k++)
        b.stream(6 + k, "<< >>", "BT /F1 24 Tf 200 160 Td (P" + std::to_string(k + 1) + ") Tj ET");
    b.obj(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.obj(10, "<< /FT /Tx /T (name) /V (Alice Name) /Kids [11 0 R 12 0 R] >>");
    const std::string widget = "/Type /Annot /Subtype /Widget /F 4 ";
    b.obj(11, "<< " + widget + "/Parent 10 0 R /Rect [20 120 200 150] /P 3 0 R /AP << /N 21 0 R >> >>");
    b.obj(12, "<< " + widget + "/Parent 10 0 R /Rect [20 120 200 150] /P 5 0 R /AP << /N 22 0 R >> >>");
    b.obj(13, "<< " + widget + "/FT /Tx /T (p1_text1) /V (FILLED p1_text1) /Rect [20 40 200 70] "
              "/P 3 0 R /AP << /N 23 0 R >> >>");
    b.obj(14, "<< " + widget + "/FT /Tx /T (p2_text1) /V (FILLED p2_text1) /Rect [20 40 200 70] "
              "/P 4 0 R /AP << /N 24 0 R >> >>");
    b.obj(15, "<< " + widget + "/FT /Btn /Ff 65536 /T (reset) /Rect [20 120 200 150] /P 4 0 R "
              "/A << /S /ResetForm /Fields [13 0 R] >> /AP << /N 25 0 R >> >>");
    b.obj(16, "<< " + widget + "/FT /Tx /T (p3_text1) /V (FILLED p3_text1) /Rect [20 40 200 70] "
              "/P 5 0 R /AP << /N 26 0 R >> >>");
    appearance(b, 21, "Alice Name");
    appearance(b, 22, "Alice Name");
    appearance(b, 23, "FILLED p1_text1");
    appearance(b, 24, "FILLED p2_text1");
    appearance(b, 25, "Reset");
    appearance(b, 26, "FILLED p3_text1");
    b.obj(30, "<< /Fields [10 0 R 13 0 R 14 0 R 15 0 R 16 0 R] /CO [16 0 R 13 0 R] "
              "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 9 0 R >> >> /XFA 31 0 R >>");
    b.stream(31, "<< >>", "<xdp>FILLED p3_text1 in XFA</xdp>");
    return b.finish("/Root 1 0 R");
}

// A small RGB image of one colour.
static void rgb_image(pdf_builder &b, int num, char r, char g, char bl)
{
    std::string px;
    // Sixteen pixels for four by four, three bytes each.
    for (int i = 0; i < 16; i++)
        px += std::string{r, g, bl};
    b.stream(num, "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB "
                  "/BitsPerComponent 8 >>",
             px);
}

// Drawing tests where a resource is really used. Page 3's content is split across two streams
// mid-operator, "/F3 9 Tf" appears only inside a string, and "/Im3 Do" appears only in a comment.
// The page uses form Fm1 (which draws Im1 with F2), Type 3 font T3 (whose glyph draws Im2), the
// escaped name F#204, and form Fm2 (which takes resources 10 as its own and uses F5). Page 4 uses
// F3 and Im3.
std::string drawing_pdf()
{
    pdf_builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 200] >>");
    b.obj(3, "<< /Type /Page /Parent 2 0 R /Contents [5 0 R 6 0 R] /Resources 10 0 R >>");
    b.obj(4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Resources 10 0 R >>");
    b.stream(5, "<< >>", "BT /F1 24");
    b.stream(6, "<< >>",
             "Tf 10 170 Td ((/F3 9 Tf) in a string) Tj ET % /Im3 Do\n"
             "/Fm1 Do BT /T3 1 Tf 150 20 Td (a) Tj ET BT /F#204 18 Tf 10 20 Td (four) Tj ET "
             "q 1 0 0 1 150 120 cm /Fm2 Do Q");
    b.stream(7, "<< >>", "BT /F3 24 Tf 10 100 Td (Page two) Tj ET /Im3 Do");
    b.obj(10, "<< /Font << /F1 11 0 R /F2 12 0 R /F3 13 0 R /T3 21 0 R /F#204 23 0 R /F5 24 0 R >> "
              "/XObject << /Im1 14 0 R /Im2 15 0 R /Im3 16 0 R /Fm1 20 0 R /Fm2 22 0 R >> >>");
    b.obj(11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    b.obj(12, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>");
    b.obj(13, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    rgb_image(b, 14, '\xff', 0, 0);
    rgb_image(b, 15, 0, '\x80', 0);
    rgb_image(b, 16, 0, 0, '\xff');
    b.stream(20, "<< /Type /XObject /Subtype /Form /BBox [0 0 300 200] >>",
             "BT /F2 20 Tf 10 130 Td (Form text) Tj ET q 40 0 0 40 100 60 cm /Im1 Do Q");
    b.obj(21, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] "
              "/FontMatrix [0.01 0 0 0.01 0 0] /CharProcs << /g 25 0 R >> /Encoding "
              "<< /Type /Encoding /Differences [97 /g] >> /FirstChar 97 /LastChar 97 "
              "/Widths [100] >>");
    b.stream(25, "<< >>", "100 0 0 0 100 100 d1 q 100 0 0 100 0 0 cm /Im2 Do Q");
    b.stream(22, "<< /Type /XObject /Subtype /Form /BBox [0 0 150 80] /Resources 10 0 R >>",
             "BT /F5 14 Tf 0 10 Td (Shared form) Tj ET");
    // Objects 23 and 24 repeat the bodies of 13 and 12 under other numbers.
    b.obj(23, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    b.obj(24, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>");
    return b.finish("/Root 1 0 R");
}

// Twelve pages, objects 3 to 14 with contents 15 to 26, under an outline whose titles test
// decoding: an octal escape, UTF-16 with its byte-order mark, \t and \n escapes, a title reserved
// as a device name, a long title ending in a high byte, and one made only of question marks.
std::string chapters_pdf()
{
    pdf_builder b;
    b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 30 0 R >>");
    std::string kids;
    for (int k = 1; k <= 12; k++)
        kids += std::to_string(k + 2) + " 0 R ";
    b.obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count 12 /MediaBox [0 0 300 200] "
             "/Resources << /Font << /F1 27 0 R >> >> >>");
    for (int k = 1; k <= 12; k++)
        b.obj(k + 2, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(k + 14) +
                         " 0 R >>");
    for (int k = 1; k <= 12; k++)
        b.stream(k + 14, "<< >>",
                 "BT /F1 36 Tf 20 120 Td (Page " + std::to_string(k) + ") Tj ET 0 0 1 RG " +
                     std::to_string(20 * k) + " 20 20 30 re S");
    b.obj(27, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Item 36 and the URI item 40 have no /Dest.
    b.obj(30, "<< /Type /Outlines /First 31 0 R /Last 43 0 R /Count 9 >>");
    b.obj(31, "<< /Title (1 Introduction) /Parent 30 0 R /Next 34 0 R /First 32 0 R "
              "/Last 33 0 R /Count 2 /Dest [5 0 R /Fit] >>");
    b.obj(32, "<< /Title (1.1 Why) /Parent 31 0 R /Next 33 0 R "
              "/A << /S /GoTo /D [5 0 R /XYZ 0 100 null] >> >>");
    b.obj(33, "<< /Title (1.2 How: the \\200 way) /Parent 31 0 R /Prev 32 0 R "
              "/Dest [6 0 R /Fit] >>");
    // "2 Über Kapitel — ✓" in UTF-16 with its mark.
    b.obj(34, "<< /Title <FEFF0032002000DC0062006500720020004B006100700069007400650"
              "06C0020201400202713> /Parent 30 0 R /Prev 31 0 R /Next 36 0 R /First 35 0 R "
              "/Last 39 0 R /Count -2 /Dest [7 0 R /Fit] >>");
    b.obj(35, "<< /Title (2.1 Tabs\\tand\\nlines) /Parent 34 0 R /Next 39 0 R "
              "/Dest [8 0 R /Fit] >>");
    b.obj(39, "<< /Title (2.2 Back) /Parent 34 0 R /Prev 35 0 R /Dest [4 0 R /Fit] >>");
    b.obj(36, "<< /Title (Part III) /Parent 30 0 R /Prev 34 0 R /Next 40 0 R /First 37 0 R "
              "/Last 37 0 R /Count 2 >>");
    b.obj(37, "<< /Title (3 Deep dive) /Parent 36 0 R /First 38 0 R /Last 38 0 R "
              "/Count 1 /Dest [9 0 R /Fit] >>");
    b.obj(38, "<< /Title (3.1 Detail) /Parent 37 0 R /Dest [10 0 R /Fit] >>");
    b.obj(40, "<< /Title (Nowhere) /Parent 30 0 R /Prev 36 0 R /Next 41 0 R "
              "/A << /S /URI /URI (http://example.org/) >> >>");
    b.obj(41, "<< /Title (CON) /Parent 30 0 R /Prev 40 0 R /Next 42 0 R /Dest [11 0 R /Fit] >>");
    b.obj(42, "<< /Title (" + std::string(59, 'A') + "\\351B) /Parent 30 0 R /Prev 41 0 R "
              "/Next 43 0 R /Dest [12 0 R /Fit] >>");
    // The \? escapes keep the literal from forming a trigraph, so the title is three question
    // marks.
    b.obj(43, "<< /Title (?\?\?) /Parent 30 0 R /Prev 42 0 R /Dest [13 0 R /Fit] >>");
    return b.finish("/Root 1 0 R");
}

// Each pair is a short name and the complete bytes of a file.
std::vector<std::pair<std::string, std::string>> fixture_documents()
{
    return {
        {"simple1", simple_pdf(1)},         {"simple3", simple_pdf(3)},
        {"simple12", simple_pdf(12)},       {"objstm", objstm_pdf()},
        {"nested", nested_tree_pdf()},      {"incremental", incremental_pdf()},
        {"xrefstream", xref_stream_pdf()},  {"manual", manual_pdf()},
        {"form", filled_form_pdf()},        {"drawing", drawing_pdf()},
    };
}
