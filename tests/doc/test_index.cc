#include <gtest/gtest.h>

#include <string>

#include "doc/doc_helpers.h"
#include "doc/stages.h"

namespace {

// Runs the index stages alone over the bytes (no trailers, no page tree).
struct indexed {
    pdf_doc doc{};
    explicit indexed(const std::string &bytes, bool resolve = true)
    {
        doc.data = static_cast<unsigned char *>(std::malloc(bytes.size() + 1));
        std::memcpy(doc.data, bytes.data(), bytes.size());
        doc.size = static_cast<int32_t>(bytes.size());
        index_scan_objects(&doc);
        index_stream_extents(&doc);
        index_object_ends(&doc);
        objstm_expand_all(&doc);
        if (resolve)
            index_resolve_duplicates(&doc);
    }
    ~indexed() { doc_free(&doc); }
    std::vector<int> nums() const
    {
        std::vector<int> v;
        for (int32_t i = 0; i < doc.objs.count; i++)
            v.push_back(doc.objs.items[i].num);
        return v;
    }
    const obj_entry &at(int i) const { return doc.objs.items[i]; }
};

using nv = std::vector<int>;

}  // namespace

TEST(ObjectScan, HeaderShapes)
{
    EXPECT_EQ(indexed("7 0 obj\n<<>>\nendobj\n").nums(), nv{7});
    EXPECT_EQ(indexed("obj 1 obj obj").nums(), nv{});  // "obj" at 0 or 1 is never a header
    EXPECT_EQ(indexed(" x12 0 obj 1 endobj").nums(), nv{});
    EXPECT_EQ(indexed(" -12 0 obj 1 endobj").nums(), nv{12});
    EXPECT_EQ(indexed(" 12 0obj 1 endobj").nums(), nv{});
    EXPECT_EQ(indexed(" 12 0 objx 1 endobj").nums(), nv{});
    EXPECT_EQ(indexed(" 0 0 obj 1 endobj").nums(), nv{});
    EXPECT_EQ(indexed(" 5 123456789012345678901234567890 obj 1 endobj").nums(), nv{5});
    EXPECT_EQ(indexed(" 5\v0\fobj 1 endobj").nums(), nv{5});  // C white space separates
    EXPECT_EQ(indexed("0 obj 1 endobj").nums(), nv{});          // no room for a number
    EXPECT_EQ(indexed(" 4294967297 0 obj 1 endobj").nums(), nv{1});  // 32-bit wrap
    EXPECT_EQ(indexed(" 3000000000 0 obj 1 endobj").nums(), nv{});   // wraps negative
    // An update appended right after the end-of-file marker.
    EXPECT_EQ(indexed("%%EOF4 0 obj 1 endobj").nums(), nv{4});
    EXPECT_EQ(indexed(" %EOF4 0 obj 1 endobj").nums(), nv{});
    EXPECT_EQ(indexed(" x%%EOFx4 0 obj 1 endobj").nums(), nv{});

    indexed d(" 12 0 obj<</A 1>>endobj");
    ASSERT_EQ(d.nums(), nv{12});
    EXPECT_EQ(d.at(0).obj_off, 1);
    EXPECT_EQ(d.at(0).dict_off, 9);
    EXPECT_EQ(d.at(0).dict_end, -1);
    EXPECT_EQ(d.at(0).endobj_off, 17);
}

TEST(ObjectScan, HeadersInsideStreamDataAreIndexedToo)
{
    std::string f = "1 0 obj\n<< /Length 16 >>\nstream\n 2 0 obj (fake) \nendstream\nendobj\n";
    EXPECT_EQ(indexed(f).nums(), (nv{1, 2}));
}

TEST(StreamExtents, DataStartsAfterTheLineEnd)
{
    struct {
        const char *after;
        int32_t skip;
    } cases[] = {{"\r\n", 2}, {"\r", 1}, {"\n", 1}, {" ", 0}, {"%", 0}};
    for (auto &c : cases) {
        std::string f = " 1 0 obj <<>> stream" + std::string(c.after) + "DATA\nendstream endobj";
        indexed d(f);
        ASSERT_EQ(d.nums(), nv{1}) << c.after;
        int32_t kw = static_cast<int32_t>(f.find("stream"));
        EXPECT_EQ(d.at(0).has_stream, 1);
        EXPECT_EQ(d.at(0).dict_end, kw);
        EXPECT_EQ(d.at(0).data_off, kw + 6 + c.skip) << c.after;
    }
}

TEST(StreamExtents, LengthDecidesWhenEndstreamFollows)
{
    std::string f = " 1 0 obj << /Length 4 >> stream\r\nDATA\r\nendstream endobj";
    indexed d(f);
    EXPECT_EQ(d.at(0).data_end - d.at(0).data_off, 4);

    // A NUL between data and "endstream", or a length running past the
    // file, falls back to the keyword itself.
    std::string nul = std::string(" 1 0 obj << /Length 4 >> stream\nDATA") + '\0' + "endstream endobj";
    indexed n(nul);
    EXPECT_EQ(n.at(0).data_end, static_cast<int32_t>(nul.find("endstream")));
    std::string past = " 1 0 obj << /Length 400 >> stream\nDATA\nendstream endobj";
    indexed p(past);
    EXPECT_EQ(p.at(0).data_end, static_cast<int32_t>(past.find("endstream")));
    std::string none = " 1 0 obj << /Length 4 >> stream\nDATA";
    indexed q(none);
    EXPECT_EQ(q.at(0).data_end, static_cast<int32_t>(none.size()));
    EXPECT_EQ(q.at(0).endobj_off, static_cast<int32_t>(none.size()));
}

TEST(StreamExtents, UnreadableLengthsArePassedOver)
{
    std::string f = " 1 0 obj << /Length -3 /Length +2 /Length 4 >> stream\nDATA\nendstream endobj";
    indexed d(f);
    EXPECT_EQ(d.at(0).data_end - d.at(0).data_off, 4)
        << "only the last /Length is a plain non-negative integer";
    std::string g = " 1 0 obj << /Length (x) /Length 4 >> stream\nDATAendstream endobj";
    indexed e(g);
    EXPECT_EQ(e.at(0).data_end - e.at(0).data_off, 4);
}

TEST(StreamExtents, IndirectLengthUsesTheFirstDefinitionInTheFile)
{
    std::string body = "1 0 obj << /Length 10 0 R >> stream\nDATA-DATA\nendstream endobj\n";
    indexed one(" " + body + "10 0 obj 9 endobj\n");
    EXPECT_EQ(one.at(0).data_end - one.at(0).data_off, 9);

    // Two definitions: the first in the file gives the length, although
    // duplicate resolution keeps the second.
    indexed two(" " + body + "10 0 obj 9 endobj\n10 0 obj 2 endobj\n");
    EXPECT_EQ(two.at(0).data_end - two.at(0).data_off, 9);
    EXPECT_EQ(slice(two.doc, two.at(1).obj_off, two.at(1).obj_off + 12), "10 0 obj 2 e");

    // A length object with a dictionary does not count: "endstream" decides.
    std::string dict = " " + body + "10 0 obj << >> endobj\n";
    indexed d(dict);
    EXPECT_EQ(d.at(0).data_end, static_cast<int32_t>(dict.find("endstream")));
    // "10 0 Rx" is no reference: the direct value 10 runs past the data.
    std::string rx = " 1 0 obj << /Length 10 0 Rx >> stream\nDATA-DATA\nendstream endobj\n";
    indexed r(rx);
    EXPECT_EQ(r.at(0).data_end, static_cast<int32_t>(rx.find("endstream")));
}

TEST(ObjectEnds, SearchStartsPastStreamData)
{
    std::string f = " 1 0 obj << /Length 6 >> stream\nendobj\nendstream endobj 2 0 obj 5 endobj";
    indexed d(f);
    ASSERT_EQ(d.nums(), (nv{1, 2}));
    EXPECT_EQ(d.at(0).endobj_off, static_cast<int32_t>(f.find("endobj", f.find("endstream"))));
    EXPECT_EQ(d.at(1).endobj_off, static_cast<int32_t>(f.rfind("endobj")));
}

TEST(ObjectEnds, AClosedDictionaryIsSkippedWithItsStrings)
{
    // The dictionary closes before the next header: its string's "endobj"
    // is no end.
    std::string f = " 1 0 obj << /Contents (Every object ends with endobj) >> endobj"
                    " 2 0 obj << /Contents (endobj) 3 0 obj 7 endobj";
    indexed d(f, false);
    ASSERT_EQ(d.nums(), (nv{1, 2, 3}));
    EXPECT_EQ(d.at(0).endobj_off, static_cast<int32_t>(f.find(">> endobj") + 3));
    // Object 2's dictionary does not close before object 3: found as before.
    EXPECT_EQ(d.at(1).endobj_off, static_cast<int32_t>(f.find("endobj) 3")));
    EXPECT_EQ(d.at(0).gen, 0);
}

TEST(ObjectScan, GenerationsAreRecorded)
{
    indexed d(" 4 1 obj 1 endobj 5 65535 obj 2 endobj 6 4294967297 obj 3 endobj");
    ASSERT_EQ(d.nums(), (nv{4, 5, 6}));
    EXPECT_EQ(d.at(0).gen, 1);
    EXPECT_EQ(d.at(1).gen, 65535);
    EXPECT_EQ(d.at(2).gen, 1);  // wraps like every integer read
}

TEST(DuplicateResolution, LastPlainWinsAndPlainBeatsCompressed)
{
    indexed d(" 3 0 obj (a) endobj 3 0 obj (b) endobj 2 0 obj (c) endobj");
    ASSERT_EQ(d.nums(), (nv{3, 2}));
    EXPECT_EQ(slice(d.doc, d.at(0).obj_off, d.at(0).obj_off + 12), "3 0 obj (b) ");
    EXPECT_EQ(d.doc.max_num, 3);

    int first = 0;
    std::string content = objstm_body({{4, "(compressed)"}, {5, "(only here)"}}, &first);
    std::string z = zlib_stored(content);
    std::string f = " 4 0 obj (plain) endobj\n9 0 obj << /Type /ObjStm /N 2 /First " +
                    std::to_string(first) + " /Length " + std::to_string(z.size()) +
                    " >> stream\n" + z + "\nendstream endobj\n";
    indexed s(f);
    ASSERT_EQ(s.nums(), (nv{4, 5}));  // the container itself is dropped
    EXPECT_EQ(s.at(0).compressed, 0);
    EXPECT_EQ(entry_text(s.at(1)), "(only here)\n");
    EXPECT_EQ(s.doc.max_num, 5);
}

TEST(DuplicateResolution, NumbersBeyondTheCeilingAreDropped)
{
    indexed d(" 8388608 0 obj 1 endobj 9999999 0 obj 1 endobj");
    EXPECT_EQ(d.nums(), nv{});
    EXPECT_EQ(d.doc.max_num, 0);
    indexed e(" 8388607 0 obj 1 endobj");
    EXPECT_EQ(e.doc.max_num, 8388607);
}

TEST(ObjectScan, UnclosedDictionariesStayLinear)
{
    // Each header opens a dictionary that never closes, so each search for
    // its close would run to the end of the file: n headers, n passes.
    std::string f;
    for (int i = 1; i <= 5000; i++)
        f += std::to_string(i) + " 0 obj << /A (x\n";
    indexed d(f);
    EXPECT_EQ(d.doc.objs.count, 5000);
    // The searches' budget of 16 times the file, the one search that spends
    // it (at most the file), and the searches after it, each ending at the
    // next "obj" (the file again, and a few bytes per header).
    int64_t size = d.doc.size;
    EXPECT_LE(d.doc.index_work, 20 * size);
    EXPECT_GE(d.doc.index_work, size);
}

namespace {

// Bytes not yet read, as a test sees them: keywords and delimiters from
// the first one on (which keyword first, by variant), so that a search
// reading beyond what has been read takes them for what follows and
// decides differently.
void unread_bytes(unsigned char *data, int32_t from, int32_t size, int variant)
{
    const char *junk = variant == 0 ? "endstream\nendobj >> stream 1 0 obj trailer 1 0 R %\n<< "
                                    : "endobj\nendstream >> 1 0 obj stream trailer 1 R<<%\n ";
    for (int32_t i = 0; junk[i] && from + i < size; i++)
        data[from + i] = static_cast<unsigned char>(junk[i]);
}

// The index stages over the bytes with the object scan fed `part` bytes at
// a time, as the load feeds it while reading, or at once with part 0.
struct indexed_in_parts {
    pdf_doc doc{};
    object_scan scan{};
    indexed_in_parts(const std::string &bytes, int32_t part, int variant = 0)
    {
        doc.size = static_cast<int32_t>(bytes.size());
        doc.data = static_cast<unsigned char *>(std::malloc(bytes.size() + 1));
        std::memset(doc.data, ' ', bytes.size());
        doc.root_num = doc.info_num = -1;
        if (part == 0) {
            std::memcpy(doc.data, bytes.data(), bytes.size());
            index_scan_objects(&doc);
        } else {
            scan = object_scan_begin(doc.size);
            for (int32_t ready = 0; ready < doc.size;) {
                int32_t from = ready;
                ready = doc.size - ready < part ? doc.size : ready + part;
                std::memcpy(doc.data + from, bytes.data() + from, static_cast<size_t>(ready - from));
                unread_bytes(doc.data, ready, doc.size, variant);
                object_scan_feed(&doc, &scan, ready);
            }
            object_scan_finish(&doc, &scan);
        }
        trailer_read_chain(&doc, part == 0 ? nullptr : &scan);
        index_stream_extents(&doc);
        index_object_ends(&doc);
        // Which streams are object streams: as the scan noted, or searched.
        objstm_marks marks = part == 0 ? objstm_marks{} : object_scan_marks(&scan);
        objstm_expand_all(&doc, marks);
        index_resolve_duplicates(&doc, marks);
    }
    ~indexed_in_parts()
    {
        object_scan_free(&scan);
        doc_free(&doc);
    }
};

// What the index stages leave, entry by entry, as text.
std::string index_summary(const pdf_doc &d)
{
    std::string s = "root " + std::to_string(d.root_num) + " info " + std::to_string(d.info_num) +
                    " encrypted " + std::to_string(d.encrypted) + " work " +
                    std::to_string(d.index_work) + " max " + std::to_string(d.max_num) +
                    " object streams " + std::to_string(d.objstm_count) + "\n";
    for (int32_t i = 0; i < d.objs.count; i++) {
        const obj_entry &e = d.objs.items[i];
        for (int32_t v : {e.num, e.gen, e.obj_off, e.dict_off, e.dict_end, e.data_off, e.data_end,
                          e.endobj_off, e.has_stream, e.compressed, e.text_len})
            s += std::to_string(v) + " ";
        if (e.compressed)
            s += entry_text(e);
        s += "\n";
    }
    return s;
}

// Objects whose every part the scan may meet at the end of what has been
// read: comments after headers and lengths, dictionaries with strings and
// nested dictionaries, lengths direct, indirect (defined before and after
// the stream), wrong and missing, keywords at the end of the file.
std::string awkward_pdf()
{
    std::string s = "%PDF-1.4\n";
    s += "1 0 obj % the catalog\n<< /Type /Catalog /Pages 2 0 R /Note (a >> b) >>\nendobj\n";
    s += "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 /D << /E << /F 1 >> >> >>\nendobj\n";
    s += "9 0 obj 11 endobj\n";
    s += "3 0 obj<</Type/Page/Parent 2 0 R/Contents 4 0 R>>endobj\n";
    s += "4 0 obj\n<< /Length 11 >>\nstream\nq 1 0 0 1 Q\nendstream\nendobj\n";
    s += "5 0 obj\n<< /Length % comment\n 5 >>\nstream\r\nabcde\r\nendstream endobj\n";
    s += "6 0 obj\n<< /Length 9 0 R >>\nstream\nxxxxxxxxxxx\nendstream\nendobj\n";
    s += "7 0 obj\n<< /Length 10 0 R >>\nstream\nyyy\nendstream\nendobj\n10 0 obj 3 endobj\n";
    s += "8 0 obj\n<< /Length 3 >>\nstream\nlonger than three\nendstream\nendobj\n";
    s += "11 0 obj\n<< /Filter /FlateDecode >>\nstream\nno length\nendstream\n% gap\nendobj\n";
    s += "12 0 obj\n<< /Length 4 >>\nstream\nabcd\nendstream\n";
    // White space where a part may end: a stream of length 0 whose data is
    // longer, one whose "endstream" and "endobj" lie apart, a dictionary
    // whose "endobj" lies after a comment; each at several offsets.
    std::string pad;
    for (int k = 0; k < 8; k++, pad += "   ") {
        std::string n = std::to_string(20 + 3 * k);
        std::string spaces(40, ' ');
        s += pad + n + " 0 obj\n<< /Length 0 >>\nstream\n" + spaces + "XYZ\nendstream\nendobj\n";
        s += pad + n + "1 0 obj\n<< /Length 0 >>\nstream\n\nendstream" + spaces + "% x\nendobj\n";
        s += pad + n + "2 0 obj\n<< /A 1 >>" + spaces + "% x\nendobj\n";
    }
    s += "trailer\n<< /Root 1 0 R /Info 9 0 R >>\nstartxref\n0\n%%EOF\n13 0 obj << /A 1 >> endobj";
    return s;
}

}  // namespace

// The load feeds the object scan part by part as it reads the file. Parts of
// any size, down to single bytes (every keyword, dictionary, stream and
// comment then ends somewhere beyond what has been read), leave the index,
// the trailer facts and the scan's spending exactly as one scan of the
// whole file does, and the object streams it notes are those the later
// stages find: on the fixture documents, on awkward objects, and where the
// dictionary searches' budget runs out and entries wait for the end.
TEST(ObjectScan, ReadingInPartsChangesNothing)
{
    std::vector<std::pair<std::string, std::string>> docs = fixture_documents();
    docs.push_back({"awkward", awkward_pdf()});
    std::string unclosed;
    for (int i = 1; i <= 300; i++)
        unclosed += std::to_string(i) + " 0 obj << /A (x\n";
    docs.push_back({"unclosed", unclosed + awkward_pdf()});
    for (const auto &d : docs) {
        SCOPED_TRACE(d.first);
        std::string whole = index_summary(indexed_in_parts(d.second, 0).doc);
        for (int variant = 0; variant < 2; variant++) {
            for (int32_t part : {1, 2, 3, 5, 7, 11, 16, 17, 29, 64, 1000}) {
                SCOPED_TRACE(part);
                EXPECT_EQ(index_summary(indexed_in_parts(d.second, part, variant).doc), whole);
            }
        }
    }
}
