// Writes the seed corpora of the fuzz targets into a directory:
//   DIR/pdf/      the fixture documents the tests build, for fuzz_load and
//                 fuzz_split
//   DIR/inflate/  zlib streams of stored blocks, for fuzz_inflate
//   DIR/content/  page contents behind filter chains, in fuzz_content's
//                 input format
// Streams with fixed and dynamic Huffman blocks are kept as files beside
// this program (fuzz/seeds/inflate), since making them needs a compressor.
#include <sys/stat.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "support/fixture.h"
#include "support/fixture_docs.h"

namespace {

bool write_seed(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Contents with the constructs the content reader steps over: strings,
// comments, arrays, dictionaries, # escapes, inline images ended by a
// search and by /L.
const char *const CONTENTS[] = {
    "BT /F1 12 Tf 72 712 Td (Hello \\(Tf\\) world) Tj ET q 100 0 0 50 0 0 cm /Im1 Do Q\n",
    "% comment /F9 1 Tf\n[(a) -250 (b)] TJ /Span << /ActualText (x) >> BDC EMC /F#201 9 Tf\n",
    "q BI /W 2 /H 1 /BPC 8 /CS /G ID \x01 EI \x02 EI\nQ BT /F2 10 Tf ET\n",
    "q BI /W 4 /H 1 /L 6 ID  EI Q \nEI /Im2 Do Q\n",
};

// ASCIIHexDecode text of data.
std::string hex_text(const std::string &data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// RunLengthDecode data of literal runs.
std::string literal_runs(const std::string &data)
{
    std::string out;
    for (size_t i = 0; i < data.size(); i += 128) {
        std::string run = data.substr(i, 128);
        out += static_cast<char>(run.size() - 1);
        out += run;
    }
    return out + '\x80';
}

// A seed: the filter count, three bytes for each filter (its kind, then
// predictor 1 and early change 1, then the default shape), the data.
std::string content_seed(std::initializer_list<int> kinds, const std::string &data)
{
    std::string seed(1, static_cast<char>(kinds.size()));
    for (int k : kinds)
        seed += std::string{static_cast<char>(k), '\x08', '\x0c'};
    return seed + data;
}

bool write_content_seeds(const std::string &dir, int *written)
{
    int k = 0;
    for (const char *text : CONTENTS) {
        std::string c = text;
        const std::string seeds[] = {
            content_seed({}, c),
            content_seed({0}, zlib_stored_stream(c)),            // FlateDecode
            content_seed({1}, hex_text(c)),                       // ASCIIHexDecode
            content_seed({3, 0}, literal_runs(zlib_stored_stream(c))),  // RunLength, Flate
        };
        for (const std::string &s : seeds) {
            std::string name = dir + "/content/seed" + std::to_string(k++);
            if (!write_seed(name, s)) {
                std::perror(name.c_str());
                return false;
            }
            (*written)++;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    mkdir(dir.c_str(), 0777);
    mkdir((dir + "/pdf").c_str(), 0777);
    mkdir((dir + "/inflate").c_str(), 0777);
    mkdir((dir + "/content").c_str(), 0777);
    int written = 0;
    auto docs = fixture_documents();
    docs.push_back({"chapters", chapters_pdf()});
    for (auto &doc : docs) {
        if (!write_seed(dir + "/pdf/" + doc.first + ".pdf", doc.second)) {
            std::perror(doc.first.c_str());
            return 1;
        }
        written++;
    }
    const std::string streams[] = {
        "",
        "5 0 6 4 <<>>abc",
        "1 0 2 34 << /Type /Catalog /Pages 2 0 R >>\n<< /Type /Pages /Kids [] /Count 0 >>\n",
        std::string(70000, 'x'),  // two stored blocks
    };
    int k = 0;
    for (const std::string &s : streams) {
        std::string name = dir + "/inflate/stored" + std::to_string(k++) + ".z";
        if (!write_seed(name, zlib_stored_stream(s))) {
            std::perror(name.c_str());
            return 1;
        }
        written++;
    }
    if (!write_content_seeds(dir, &written))
        return 1;
    std::printf("%d seeds written to %s\n", written, dir.c_str());
    return 0;
}
