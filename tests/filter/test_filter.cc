#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "filter/filter.h"
#include "support/fixture.h"
#include "support/fixture_docs.h"

#if ROREZIDE_HAVE_ZLIB
#include <zlib.h>
#endif

using namespace std::string_literals;

namespace {

struct decoded {
    int rc;
    std::string out;
    uint64_t work;
};

filter_step step(filter_kind kind, filter_params p = FILTER_PARAMS_DEFAULT)
{
    return filter_step{kind, p};
}

filter_params predicted(int predictor, int colors, int bpc, int columns)
{
    return filter_params{predictor, colors, bpc, columns, 1};
}

// Decodes a copy of src of exactly its size, so that the sanitizer build
// catches a read past it.
decoded decode(const std::vector<filter_step> &steps, const std::string &src,
               size_t max_out = size_t(1) << 24)
{
    std::vector<unsigned char> in(src.begin(), src.end());
    unsigned char *out = reinterpret_cast<unsigned char *>(1);
    size_t out_len = 99;
    decoded d;
    d.work = 0;
    d.rc = filter_decode(steps.data(), static_cast<int32_t>(steps.size()),
                         in.empty() ? nullptr : in.data(), in.size(), max_out, &out, &out_len,
                         &d.work);
    if (d.rc == 0) {
        EXPECT_NE(out, nullptr);
        d.out.assign(reinterpret_cast<const char *>(out), out_len);
        std::free(out);
    } else {
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(out_len, 0u);
    }
    return d;
}

decoded decode1(filter_kind kind, const std::string &src, filter_params p = FILTER_PARAMS_DEFAULT)
{
    return decode({step(kind, p)}, src);
}

void expect_decodes(filter_kind kind, const std::string &src, const std::string &want,
                    filter_params p = FILTER_PARAMS_DEFAULT)
{
    decoded d = decode1(kind, src, p);
    EXPECT_EQ(d.rc, 0) << src;
    EXPECT_TRUE(d.out == want) << src;
}

void expect_fails(filter_kind kind, const std::string &src, filter_params p = FILTER_PARAMS_DEFAULT)
{
    EXPECT_EQ(decode1(kind, src, p).rc, -1) << src;
}

std::string random_bytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char &c : s)
        c = static_cast<char>(rng());
    return s;
}

// Text with repeats, as contents are.
std::string content_text(size_t n, unsigned seed)
{
    static const char *const words[] = {"BT ", "/F1 12 Tf ", "72 712 Td ", "(Hello) Tj ",
                                        "ET\n", "q 1 0 0 1 0 0 cm ", "/Im1 Do ", "Q\n"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n)
        s += words[rng() % 8];
    s.resize(n);
    return s;
}

// ---- Encoders for round trips ------------------------------------------------

std::string ascii_hex(const std::string &data)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// Literal runs of up to 128 bytes.
std::string run_length(const std::string &data)
{
    std::string out;
    for (size_t i = 0; i < data.size(); i += 128)
        out += static_cast<char>(std::min<size_t>(128, data.size() - i) - 1) + data.substr(i, 128);
    return out + '\x80';
}

// Codes of 9 to 12 bits, most significant bit first.
struct code_writer {
    std::string out;
    uint32_t acc = 0;
    int n = 0;
    void put(int code, int width)
    {
        acc = acc << width | static_cast<uint32_t>(code);
        n += width;
        while (n >= 8) {
            out += static_cast<char>(acc >> (n - 8));
            n -= 8;
        }
        acc &= (1u << n) - 1;
    }
    std::string finish()
    {
        if (n > 0)
            out += static_cast<char>(acc << (8 - n));
        return out;
    }
};

// An LZW encoder. The decoder makes its strings one code later than the
// encoder, so a code's width follows from the codes written since the last
// clear. When the table is full it clears, or with keep_full_table goes on
// with 12-bit codes and no new strings.
std::string lzw(const std::string &data, int early, bool keep_full_table = false)
{
    code_writer w;
    std::map<std::pair<int, int>, int> table;
    int next = 258, written = 0;
    auto emit = [&](int code) {
        int decoder_next = written == 0 ? 258 : std::min(4096, 258 + written - 1);
        int width = 9;
        while (width < 12 && decoder_next + early >= (1 << width))
            width++;
        w.put(code, width);
        written++;
    };
    emit(256);
    written = 0;
    int cur = -1;
    for (unsigned char c : data) {
        if (cur < 0) {
            cur = c;
            continue;
        }
        auto it = table.find({cur, c});
        if (it != table.end()) {
            cur = it->second;
            continue;
        }
        emit(cur);
        if (next < 4096) {
            table[{cur, c}] = next++;
        } else if (!keep_full_table) {
            emit(256);
            written = 0;
            table.clear();
            next = 258;
        }
        cur = c;
    }
    if (cur >= 0)
        emit(cur);
    emit(257);
    return w.finish();
}

// PNG row filters over rows of `width` bytes with `pixel` bytes per pixel,
// each row filtered with the type types[r % types.size()].
std::string png_filter(const std::string &raw, size_t width, size_t pixel,
                       const std::vector<int> &types)
{
    std::string out;
    for (size_t r = 0; r * width < raw.size(); r++) {
        int type = types[r % types.size()];
        out += static_cast<char>(type);
        for (size_t i = 0; i < width; i++) {
            auto at = [&](size_t row, size_t col) {
                return static_cast<int>(static_cast<unsigned char>(raw[row * width + col]));
            };
            int x = at(r, i);
            int a = i >= pixel ? at(r, i - pixel) : 0;
            int b = r > 0 ? at(r - 1, i) : 0;
            int c = r > 0 && i >= pixel ? at(r - 1, i - pixel) : 0;
            int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            int pred[5] = {0, a, b, (a + b) / 2, paeth};
            out += static_cast<char>(x - pred[type]);
        }
    }
    return out;
}

}  // namespace

// ---- Names -------------------------------------------------------------------

TEST(FilterNames, FullNamesAndAbbreviations)
{
    auto kind = [](const std::string &s) {
        return filter_kind_named(reinterpret_cast<const unsigned char *>(s.data()),
                                 static_cast<int32_t>(s.size()));
    };
    EXPECT_EQ(kind("FlateDecode"), FILTER_FLATE);
    EXPECT_EQ(kind("Fl"), FILTER_FLATE);
    EXPECT_EQ(kind("ASCIIHexDecode"), FILTER_ASCIIHEX);
    EXPECT_EQ(kind("AHx"), FILTER_ASCIIHEX);
    EXPECT_EQ(kind("ASCII85Decode"), FILTER_ASCII85);
    EXPECT_EQ(kind("A85"), FILTER_ASCII85);
    EXPECT_EQ(kind("RunLengthDecode"), FILTER_RUNLENGTH);
    EXPECT_EQ(kind("RL"), FILTER_RUNLENGTH);
    EXPECT_EQ(kind("LZWDecode"), FILTER_LZW);
    EXPECT_EQ(kind("LZW"), FILTER_LZW);
    for (const char *other : {"DCTDecode", "Crypt", "JBIG2Decode", "flatedecode", "FlateDecod",
                              "FlateDecodeX", "F", ""})
        EXPECT_EQ(kind(other), FILTER_UNSUPPORTED) << other;
}

// ---- ASCII filters -----------------------------------------------------------

TEST(FilterAsciiHex, PairsWhiteSpaceAndTheEnd)
{
    expect_decodes(FILTER_ASCIIHEX, "48656C6c6F>", "Hello");
    expect_decodes(FILTER_ASCIIHEX, " 48 65\n6C\t6c\r\f6F\0>zz"s, "Hello");  // bytes after '>' are not read
    expect_decodes(FILTER_ASCIIHEX, "486>", "H`");  // a lone digit takes a 0
    expect_decodes(FILTER_ASCIIHEX, ">", "");
    // The end of the data ends it when the digits pair up; a lone last
    // digit there is a cut pair.
    expect_decodes(FILTER_ASCIIHEX, "4865 \n", "He");
    expect_fails(FILTER_ASCIIHEX, "486");
    for (const char *bad : {"48G5>", "48-65>", "4865<>"})
        expect_fails(FILTER_ASCIIHEX, bad);
    std::string data = random_bytes(3000, 1);
    expect_decodes(FILTER_ASCIIHEX, ascii_hex(data), data);
}

TEST(FilterAscii85, GroupsZerosAndTheEndMarker)
{
    expect_decodes(FILTER_ASCII85, "87cURD]i,\"Ebo7~>", "Hello World");
    expect_decodes(FILTER_ASCII85, "9jqo^\nBla~>", "Man is");
    expect_decodes(FILTER_ASCII85, "z@:E^~>", "\0\0\0\0abc"s);
    expect_decodes(FILTER_ASCII85, "s8W-!~>", "\xff\xff\xff\xff");
    expect_decodes(FILTER_ASCII85, "~>", "");
    expect_decodes(FILTER_ASCII85, "9jqo^~>9jqo^", "Man ");  // nothing after "~>" is read

    for (const char *bad : {
             "87cURD]i,\"Ebo7",  // no end marker
             "9jqo^",            // whole groups, still no marker
             "9jqo^~",           // '~' without '>'
             "9jqo^~ >",
             "9jz~>",            // 'z' inside a group
             "s8W-\"~>",         // above 2^32 - 1
             "uu~>",             // a last group above it once padded
             "9jqo^B~>",         // a last group of one digit
             "9jqo{~>",          // not a digit
         })
        expect_fails(FILTER_ASCII85, bad);
}

// ---- RunLength ---------------------------------------------------------------

TEST(FilterRunLength, RunsAndTheEndByte)
{
    expect_decodes(FILTER_RUNLENGTH, "\x02" "abc" "\xfe" "x" "\x80"s, "abcxxx");
    expect_decodes(FILTER_RUNLENGTH, "\x81" "z" "\x80" "\x00" "q"s,
                   std::string(128, 'z'));
    expect_decodes(FILTER_RUNLENGTH, "\x80", "");
    std::string data = content_text(2000, 3) + std::string(300, ' ');
    expect_decodes(FILTER_RUNLENGTH, run_length(data), data);

    expect_fails(FILTER_RUNLENGTH, "\x02" "abc"s);       // no end byte
    expect_fails(FILTER_RUNLENGTH, "\x05" "abc" "\x80"s);  // literal run cut
    expect_fails(FILTER_RUNLENGTH, "\x02" "abc" "\xfe"s);  // repeat run cut
}

// ---- LZW -----------------------------------------------------------------------

TEST(FilterLzw, ReferenceExampleAndRoundTrips)
{
    // The example of the PDF reference: codes 256 45 258 258 65 259 66 257.
    expect_decodes(FILTER_LZW, "\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01", "-----A---B");

    // Long enough to widen the codes to 12 bits and fill the table, with
    // strings made and used at once ("aaaa": the code being made).
    std::vector<std::string> inputs = {content_text(60000, 4), random_bytes(20000, 5),
                                       std::string(100000, 'a'), ""};
    for (const std::string &data : inputs)
        for (int early : {0, 1}) {
            SCOPED_TRACE("size " + std::to_string(data.size()) + " early " + std::to_string(early));
            filter_params p = FILTER_PARAMS_DEFAULT;
            p.early_change = early;
            expect_decodes(FILTER_LZW, lzw(data, early), data, p);
            expect_decodes(FILTER_LZW, lzw(data, early, true), data, p);
            // The other early change reads other widths: never the same data.
            p.early_change = 1 - early;
            if (data.size() > 1000) {
                EXPECT_NE(decode1(FILTER_LZW, lzw(data, early), p).out, data);
            }
        }
}

TEST(FilterLzw, TruncatedAndDamagedCodesFail)
{
    std::string data = content_text(5000, 6);
    std::string z = lzw(data, 1);
    // Every cut before the end-of-data code fails; the code is the last 9
    // to 12 bits, so cuts of two bytes and more lose it.
    for (size_t cut = 1; cut + 2 <= z.size(); cut += 7)
        expect_fails(FILTER_LZW, z.substr(0, cut));
    // A string code right after the clear, and a code beyond the next
    // string: 256 then 258; 256 65 300.
    code_writer w;
    w.put(256, 9);
    w.put(258, 9);
    expect_fails(FILTER_LZW, w.finish());
    code_writer v;
    v.put(256, 9);
    v.put(65, 9);
    v.put(300, 9);
    v.put(257, 9);
    expect_fails(FILTER_LZW, v.finish());
    filter_params two = FILTER_PARAMS_DEFAULT;
    two.early_change = 2;
    expect_fails(FILTER_LZW, z, two);
    expect_fails(FILTER_LZW, "", two);  // checked before any data is
}

TEST(FilterLzw, AgreesWithGhostscript)
{
    if (!have_tool("gs"))
        GTEST_SKIP() << "gs is not installed";
    std::string dir = make_temp_dir();
    std::string data = content_text(30000, 7) + random_bytes(3000, 8);
    write_file(dir + "/data", data);
    for (int early : {0, 1}) {
        SCOPED_TRACE("early " + std::to_string(early));
        filter_params p = FILTER_PARAMS_DEFAULT;
        p.early_change = early;
        // gs encodes, this decodes; this test's encoder encodes, gs decodes.
        std::string params = "<< /EarlyChange " + std::to_string(early) + " >> ";
        std::string encode = "/o (" + dir + "/gs.lzw) (w) file " + params +
                             "/LZWEncode filter def /i (" + dir +
                             "/data) (r) file def { i read { o exch write } { exit } ifelse } "
                             "loop o closefile quit";
        ASSERT_EQ(run_command("gs -q -dNOSAFER -dNODISPLAY -c " + shell_quote(encode)), 0);
        expect_decodes(FILTER_LZW, read_file(dir + "/gs.lzw"), data, p);

        write_file(dir + "/ours.lzw", lzw(data, early));
        std::string decode_cmd = "/i (" + dir + "/ours.lzw) (r) file " + params +
                                 "/LZWDecode filter def /o (" + dir +
                                 "/back) (w) file def { i read { o exch write } { exit } "
                                 "ifelse } loop o closefile quit";
        ASSERT_EQ(run_command("gs -q -dNOSAFER -dNODISPLAY -c " + shell_quote(decode_cmd)), 0);
        EXPECT_TRUE(read_file(dir + "/back") == data) << "gs reads the encoder differently";
    }
    remove_tree(dir);
}

// ---- Predictors ----------------------------------------------------------------

TEST(FilterPredictor, PngRowsWithMultiByteSamples)
{
    // Three bytes per pixel: Sub and Average reach three bytes back.
    std::string raw = std::string("\x01\x02\x03\x04\x06\x08", 6) +
                      std::string("\x02\x02\x02\x05\x05\x05", 6) +
                      std::string("\x0a\x0a\x0a\x14\x14\x14", 6);
    std::string coded = std::string("\x01" "\x01\x02\x03\x03\x04\x05", 7) +
                        std::string("\x02" "\x01\x00\xff\x01\xff\xfd", 7) +
                        std::string("\x03" "\x09\x09\x09\x0d\x0d\x0d", 7);
    std::string raw_lzw = lzw(coded, 1);
    for (int predictor = 10; predictor <= 15; predictor++)
        expect_decodes(FILTER_LZW, raw_lzw, raw, predicted(predictor, 3, 8, 2));

    // Every filter type, at 1, 2 (16-bit grey), 3 and 4 bytes per pixel and
    // for samples below a byte (one byte back).
    struct shape {
        int colors, bpc, columns;
        size_t width, pixel;
    } shapes[] = {{1, 8, 7, 7, 1}, {1, 16, 5, 10, 2}, {3, 8, 4, 12, 3},
                  {4, 8, 3, 12, 4}, {3, 4, 5, 8, 2},  {1, 1, 20, 3, 1}};
    for (const shape &s : shapes) {
        std::string rows = random_bytes(s.width * 9, 9);
        std::string z = lzw(png_filter(rows, s.width, s.pixel, {0, 1, 2, 3, 4, 4, 3, 2, 1}), 1);
        expect_decodes(FILTER_LZW, z, rows, predicted(12, s.colors, s.bpc, s.columns));
    }

    filter_params p = predicted(15, 3, 8, 2);
    expect_fails(FILTER_LZW, lzw(coded.substr(0, 20), 1), p);          // a row cut short
    expect_fails(FILTER_LZW, lzw("\x05" + coded.substr(1), 1), p);     // filter type 5
    expect_decodes(FILTER_LZW, lzw("", 1), "", p);
}

TEST(FilterPredictor, TiffDifferencesAtEveryDepth)
{
    auto tiff = [](int colors, int bpc, int columns) { return predicted(2, colors, bpc, columns); };
    // 8 bits, three components, two rows: each row starts over.
    expect_decodes(FILTER_LZW, lzw("\x0a\x14\x1e\x05\x05\x05" "\x01\x02\x03\xff\xff\xff"s, 1),
                   "\x0a\x14\x1e\x0f\x19\x23" "\x01\x02\x03\x00\x01\x02"s, tiff(3, 8, 2));
    // 16 bits, big-endian, carrying across the byte.
    expect_decodes(FILTER_LZW, lzw(std::string("\x01\x02\x02\x02\xfc\xfb", 6), 1),
                   std::string("\x01\x02\x03\x04\xff\xff", 6), tiff(1, 16, 3));
    // 4 bits: 1 1 1 12 are 1 2 3 15.
    expect_decodes(FILTER_LZW, lzw("\x11\x1c", 1), "\x12\x3f", tiff(1, 4, 4));
    // 1 bit: 10101110 is 11001011.
    expect_decodes(FILTER_LZW, lzw("\xae", 1), "\xcb", tiff(1, 1, 8));
    // 2 bits, two components, three pixels: the row's last 4 bits are
    // padding and stay as they are.
    expect_decodes(FILTER_LZW, lzw("\x6a\xf0", 1), "\x6c\xb0", tiff(2, 2, 3));
    expect_decodes(FILTER_LZW, lzw("\x6a\xf5", 1), "\x6c\xb5", tiff(2, 2, 3));
    // Rows are whole or the data fails.
    expect_fails(FILTER_LZW, lzw("\x01\x02\x03\x04\x05", 1), tiff(3, 8, 2));
}

TEST(FilterPredictor, ParametersOutOfRangeFail)
{
    std::string z = lzw("abcdef", 1);
    filter_params bad[] = {
        predicted(3, 1, 8, 6),   predicted(9, 1, 8, 6),  predicted(16, 1, 8, 6),
        predicted(12, 0, 8, 6),  predicted(12, 33, 8, 1), predicted(12, 1, 3, 6),
        predicted(2, 1, 32, 6),  predicted(12, 1, 8, 0),  predicted(12, 32, 16, 0x7fffffff),
    };
    for (const filter_params &p : bad)
        EXPECT_EQ(decode1(FILTER_LZW, z, p).rc, -1) << p.predictor << " " << p.colors << " "
                                                     << p.bits_per_component << " " << p.columns;
    // Without a predictor the other entries are not read.
    expect_decodes(FILTER_LZW, z, "abcdef", predicted(1, 0, 3, 0));
}

// ---- Flate ---------------------------------------------------------------------

TEST(FilterFlate, StoredStreamsAndRefusals)
{
    std::string data = content_text(3000, 10);
    expect_decodes(FILTER_FLATE, zlib_stored_stream(data), data);
    expect_decodes(FILTER_FLATE, zlib_stored_stream(""), "");
    // A data error after good data is a failure, not the data before it:
    // a stored block whose length's complement is wrong.
    std::string z = zlib_stored_stream(data);
    std::string damaged = z.substr(0, z.size() - 4) + std::string("\x01\x00\x00\x00\x00", 5);
    damaged[2] = 0;  // the first block is no longer the final one
    expect_fails(FILTER_FLATE, damaged);
    expect_fails(FILTER_FLATE, "x");  // shorter than a header
    expect_fails(FILTER_FLATE, std::string("\x79\x9c") + z.substr(2));  // method 9
}

#if ROREZIDE_HAVE_ZLIB

namespace {

std::string zlib(const std::string &data, int level = 6)
{
    uLongf n = compressBound(data.size());
    std::string out(n, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(&out[0]), &n,
                        reinterpret_cast<const Bytef *>(data.data()), data.size(), level),
              Z_OK);
    out.resize(n);
    return out;
}

}  // namespace

TEST(FilterFlate, ZlibStreamsWithAndWithoutPredictors)
{
    for (size_t n : {size_t(0), size_t(1), size_t(5000), size_t(300000)}) {
        std::string data = content_text(n, 11);
        expect_decodes(FILTER_FLATE, zlib(data), data);
        expect_decodes(FILTER_FLATE, zlib(data, 0), data);
    }
    // Far more than four times the compressed size: decoded again into
    // more room until it fits.
    std::string zeros(2000000, '\0');
    decoded d = decode1(FILTER_FLATE, zlib(zeros));
    EXPECT_EQ(d.rc, 0);
    EXPECT_TRUE(d.out == zeros);

    std::string rows = random_bytes(12 * 40, 12);
    expect_decodes(FILTER_FLATE, zlib(png_filter(rows, 12, 3, {4, 1, 2, 3, 0})), rows,
                   predicted(15, 3, 8, 4));
}

TEST(FilterFlate, TruncatedOrDamagedStreamsFail)
{
    std::string data = content_text(20000, 13);
    std::string z = zlib(data);
    // Every cut inside the compressed data fails; only the Adler-32 trailer
    // (the last 4 bytes) is not read.
    for (size_t cut = 1; cut < z.size() - 4; cut += 13)
        expect_fails(FILTER_FLATE, z.substr(0, cut));
    expect_fails(FILTER_FLATE, z.substr(0, z.size() - 5));
    expect_decodes(FILTER_FLATE, z.substr(0, z.size() - 4), data);
}

#endif

// ---- Chains and bounds -----------------------------------------------------------

TEST(FilterChain, StepsRunInOrder)
{
    std::string data = content_text(4000, 15);
    // /Filter [/AHx /Fl]: the hex text of a zlib stream.
    decoded d = decode({step(FILTER_ASCIIHEX), step(FILTER_FLATE)},
                       ascii_hex(zlib_stored_stream(data)));
    EXPECT_EQ(d.rc, 0);
    EXPECT_TRUE(d.out == data);
    d = decode({step(FILTER_ASCIIHEX), step(FILTER_RUNLENGTH), step(FILTER_LZW)},
               ascii_hex(run_length(lzw(data, 1))));
    EXPECT_EQ(d.rc, 0);
    EXPECT_TRUE(d.out == data);
    // The order matters, and any step failing fails the chain.
    EXPECT_EQ(decode({step(FILTER_FLATE), step(FILTER_ASCIIHEX)}, ascii_hex(zlib_stored_stream(data)))
                  .rc,
              -1);
    EXPECT_EQ(decode({step(FILTER_ASCIIHEX), step(FILTER_UNSUPPORTED)}, ascii_hex(data)).rc, -1);

    // No step: a copy. An empty stream decodes to nothing whatever its
    // filters (producers name filters on empty contents).
    EXPECT_TRUE(decode({}, data).out == data);
    for (filter_kind k : {FILTER_FLATE, FILTER_ASCII85, FILTER_LZW, FILTER_RUNLENGTH}) {
        decoded e = decode({step(k)}, "");
        EXPECT_EQ(e.rc, 0);
        EXPECT_EQ(e.out, "");
    }
    EXPECT_EQ(decode({step(FILTER_UNSUPPORTED)}, "").rc, -1);
    std::vector<filter_step> long_chain(FILTER_MAX_STEPS + 1, step(FILTER_RUNLENGTH));
    EXPECT_EQ(decode(long_chain, "\x80").rc, -1);
    long_chain.pop_back();
    EXPECT_EQ(decode(long_chain, "\x80").rc, 0);
}

namespace {

// A zlib stream of one fixed-Huffman block: a zero byte, then `matches`
// copies of 258 bytes from one byte back. Each match costs 13 bits: about
// 160 output bytes per input byte.
std::string zero_run(size_t matches)
{
    std::string out = "\x78\x9c";
    uint32_t acc = 0;
    int n = 0;
    auto put = [&](uint32_t value, int count) {  // DEFLATE packs from the low bit
        acc |= value << n;
        n += count;
        while (n >= 8) {
            out += static_cast<char>(acc & 0xFF);
            acc >>= 8;
            n -= 8;
        }
    };
    auto put_code = [&](uint32_t code, int len) {  // Huffman codes from their top bit
        for (int i = len - 1; i >= 0; i--)
            put((code >> i) & 1, 1);
    };
    put(1, 1);  // the final block
    put(1, 2);  // fixed codes
    put_code(0x30, 8);  // literal 0
    for (size_t i = 0; i < matches; i++) {
        put_code(0xC5, 8);  // length symbol 285: 258
        put_code(0, 5);     // distance symbol 0: 1
    }
    put_code(0, 7);  // end of block
    put(0, 7);
    return out;
}

}  // namespace

TEST(FilterBounds, OutputLimitIsExactAndStopsBombsEarly)
{
    // The limit holds to the byte, for the growing buffers, whether they
    // grow by runs or by single bytes, and for Flate.
    std::string data = content_text(100000, 16);
    std::pair<filter_kind, std::string> coded[] = {{FILTER_RUNLENGTH, run_length(data)},
                                                   {FILTER_ASCIIHEX, ascii_hex(data)},
                                                   {FILTER_FLATE, zlib_stored_stream(data)}};
    for (const auto &[kind, src] : coded) {
        EXPECT_EQ(decode({step(kind)}, src, data.size()).rc, 0) << kind;
        EXPECT_EQ(decode({step(kind)}, src, data.size() - 1).rc, -1) << kind;
    }

    // 20 kB of Flate data standing for 3 MB: decoding stops at the limit,
    // having read and written a few times the limit at most.
    const size_t limit = size_t(1) << 20;
    std::string bomb = zero_run(12000);
    decoded d = decode({step(FILTER_FLATE)}, bomb, limit);
    EXPECT_EQ(d.rc, -1);
    EXPECT_LT(d.work, 4 * limit + 16 * bomb.size());
    EXPECT_GT(d.work, limit);  // it did decode up to the limit

    // 20 kB of runs standing for 1.3 MB.
    std::string runs;
    for (int i = 0; i < 10000; i++)
        runs += "\x81z";
    d = decode({step(FILTER_RUNLENGTH)}, runs + "\x80", size_t(1) << 16);
    EXPECT_EQ(d.rc, -1);
    EXPECT_LT(d.work, 2 * (size_t(1) << 16) + runs.size() + 1);
}

#if ROREZIDE_HAVE_ZLIB
TEST(FilterBounds, ChainedBombStopsAtTheLimit)
{
    // A few kB of Flate holding 13 MB of Flate holding 2 GB of zeros.
    std::string inner = zero_run(size_t(8) << 20);
    std::string outer = zlib(inner, 9);
    ASSERT_LT(outer.size(), 100000u);
    const size_t limit = size_t(16) << 20;
    decoded d = decode({step(FILTER_FLATE), step(FILTER_FLATE)}, outer, limit);
    EXPECT_EQ(d.rc, -1);
    EXPECT_LT(d.work, 8 * limit);
}
#endif
