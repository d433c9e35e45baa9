#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/content.h"

using namespace std::string_literals;

namespace {

// The names a content uses, each as "F:name" (Tf) or "X:name" (Do), or
// {"<uncertain>"} when the scan fails.
std::vector<std::string> scan(const std::string &content)
{
    // A copy of exactly the content's size, so that the sanitizer build
    // catches a read past it.
    std::vector<unsigned char> data(content.begin(), content.end());
    content_names names{};
    int rc = content_scan(data.empty() ? nullptr : data.data(), data.size(), &names);
    std::vector<std::string> out;
    for (int32_t i = 0; rc == 0 && i < names.count; i++)
        out.push_back(std::string(names.items[i].use == USE_FONT ? "F:" : "X:") +
                      std::string(reinterpret_cast<const char *>(content_name_bytes(&names, i)),
                                  names.items[i].len));
    content_names_free(&names);
    EXPECT_EQ(names.items, nullptr);
    if (rc != 0)
        return {"<uncertain>"};
    return out;
}

using names = std::vector<std::string>;
const names UNCERTAIN = {"<uncertain>"};

}  // namespace

TEST(ContentScan, NamesOfTfAndDo)
{
    EXPECT_EQ(scan("BT /F1 12 Tf 72 712 Td (Hi) Tj ET q 100 0 0 50 0 0 cm /Im1 Do Q\n"
                   "BT /F2 9.5 Tf ET"),
              (names{"F:F1", "X:Im1", "F:F2"}));
    // A repeat of the name just recorded is left out; others stay.
    EXPECT_EQ(scan("/F1 12 Tf /F1 10 Tf /Im1 Do /F1 9 Tf /F2 8 Tf /F1 7 Tf"),
              (names{"F:F1", "X:Im1", "F:F2", "F:F1"}));
    // # escapes are decoded; delimiters end names without white space.
    EXPECT_EQ(scan("/F#201 12 Tf/Im#31 Do/#46#32 1 Tf"), (names{"F:F 1", "X:Im1", "F:F2"}));
    // Operands of other operators, and extra operands before these, are not
    // names used.
    EXPECT_EQ(scan("/GS1 gs /CS0 cs /P1 scn /Sh1 sh /OC /P0 BDC EMC 1 2 /F3 11 Tf"),
              (names{"F:F3"}));
    EXPECT_EQ(scan(""), names{});
    EXPECT_EQ(scan("% nothing but a comment"), names{});
}

TEST(ContentScan, StringsCommentsArraysAndDictionariesHoldNoOperators)
{
    EXPECT_EQ(scan("BT (/F9 12 Tf) Tj (a \\) /F8 1 Tf \\( (nested /F7 1 Tf)) Tj\n"
                   "% /F6 12 Tf\n"
                   "[(x) /F5 1 Tf -250 (y)] TJ <2F46352031205466> Tj\n"
                   "/Span << /ActualText (/Im9 Do) /X [/Im8 Do] >> BDC EMC ET"),
              names{});
    // Arrays and dictionaries are operands; an operator after one reads
    // the operands around it.
    EXPECT_EQ(scan("/F1 [1 2] Tf"), UNCERTAIN);  // the size is no number
    EXPECT_EQ(scan("[/Im9] /Im1 Do"), (names{"X:Im1"}));
}

TEST(ContentScan, StreamsJoinedAsOne)
{
    // The caller joins a page's streams with a line feed: operands in one
    // stream count with their operator in the next, and a comment that
    // ends a stream without a line end ends there.
    std::string first = "q BT /F1", second = "12 Tf ET Q";
    EXPECT_EQ(scan(first + "\n" + second), (names{"F:F1"}));
    EXPECT_EQ(scan("q % a note without a line end" + "\n"s + "/Im1 Do Q"), (names{"X:Im1"}));
}

TEST(ContentScan, OperandsThatAreNoNamesFail)
{
    for (const char *bad : {"12 Tf", "/F1 Tf", "Tf", "(F1) 12 Tf", "/F1 /F2 Tf", "/F1 (12) Tf",
                            "Do", "12 Do", "(Im1) Do", "[/Im1] Do", "/F#2 12 Tf", "/Im#G1 Do",
                            "/F1 12 BT Tf"})
        EXPECT_EQ(scan(bad), UNCERTAIN) << bad;
    // A bad escape in a name that no Tf or Do uses does not matter.
    EXPECT_EQ(scan("/GS#G1 gs /F1 1 Tf"), (names{"F:F1"}));
}

TEST(ContentScan, ContentsThatCannotBeReadWithCertaintyFail)
{
    for (const std::string &bad : {
             "BT (unterminated /F1 12 Tf"s,
             "<4142 /F1 12 Tf"s,
             "[/F1 12 Tf"s,
             "<< /A 1 /F1 12 Tf"s,
             "] /F1 12 Tf"s,
             "/F1 12 Tf >>"s,
             "[ >>"s,
             "<< ]"s,
             "/F1 12Tf"s,         // readers split "12Tf" differently
             "q ) Q"s,
             "q > Q"s,
             "{ /F1 12 Tf }"s,
             "BT \x01\x93 ET"s,   // binary data read as content
             "q ID Q"s,           // inline image keywords outside an image
             "q EI Q"s,
             "[ BI /W 1 ID x EI ] TJ"s,
         })
        EXPECT_EQ(scan(bad), UNCERTAIN) << bad;
}

TEST(ContentInlineImage, EndFoundAfterFalseEndsInTheData)
{
    // The data holds "EI" between white space, followed by a Tf: what
    // follows that EI does not read as content, so the image goes on.
    std::string image = "BI /W 4 /H 2 /BPC 8 /CS /G ID \x00\x01 EI /F9 12 Tf \x93\x94 EI Tf\x01\xff"
                        " EI\nQ BT /F1 12 Tf ET"s;
    EXPECT_EQ(scan("q " + image), (names{"F:F1"}));
    // An image at the very end, and images one after another.
    EXPECT_EQ(scan("q BI /W 1 /H 1 ID \xff EI"s), names{});
    EXPECT_EQ(scan("BI /W 1 ID \x01 EI BI /W 1 ID \x02 EI /Im1 Do"s), (names{"X:Im1"}));
    // BI ends the first image: the second's length covers data that would
    // otherwise end the first.
    EXPECT_EQ(scan("BI /W 1 ID \x01 EI BI /L 10 ID x EI Q Q Q EI /Im1 Do"s), (names{"X:Im1"}));
    // Keys and values of every kind in the dictionary; ID's white-space
    // byte may be any.
    EXPECT_EQ(scan("BI /W 1 /D [1 0] /DP << /K -1 /Columns 1 >> /IM true /F /AHx ID\r"
                   "ff> EI /Im2 Do"),
              (names{"X:Im2"}));
}

TEST(ContentInlineImage, LengthGivesTheEnd)
{
    // What /L covers is data, however it reads.
    std::string data = " EI /F9 12 Tf Q q Q q ";
    for (const char *key : {"/L", "/Length", "/#4c"}) {
        std::string c = "BI /W 22 /H 1 " + std::string(key) + " " + std::to_string(data.size()) +
                        " ID " + data + "\nEI /F1 12 Tf";
        EXPECT_EQ(scan(c), (names{"F:F1"})) << key;
    }
    EXPECT_EQ(scan("BI /L 2 ID \x45\x49 EI /Im1 Do"s), (names{"X:Im1"}));
    // EI must follow the data; a length must be one.
    for (const std::string &bad : {
             "BI /L 4 ID ab EI /F1 12 Tf"s,  // a byte into EI
             "BI /L 1 ID ab EI /F1 12 Tf"s,  // a byte before it
             "BI /L 99 ID ab EI"s,           // beyond the content
             "BI /L -1 ID ab EI"s,
             "BI /L 2.0 ID ab EI"s,
             "BI /L [2] ID ab EI"s,
             "BI /L 2 /Length 2 ID ab EI"s,  // given twice
         })
        EXPECT_EQ(scan(bad), UNCERTAIN) << bad;
}

TEST(ContentInlineImage, UncertainEndsFail)
{
    for (const std::string &bad : {
             "BI /W 1 ID \x01\x02\x03"s,             // no EI
             "BI /W 1 ID \x01\x02\x03 EI"s + "x",    // no white space after it
             "BI /W 1 ID \x01\x02EI Q"s,             // none before it
             "BI /W 1 ID \x01 EI \x93\x94\x95"s,     // followed by binary data
             "BI /W 1 ID \x01 EI foo bar Q"s,         // by no operator of contents
             "BI /W 1 ID\x89PNG EI Q"s,              // no white space after ID
             "BI /W 1 /F ID x EI Q"s,                // a key without a value
             "BI W 1 ID x EI Q"s,                    // a key that is no name
             "BI /W 1 Q ID x EI Q"s,                 // a keyword among the entries
             "BI /W (1 ID x EI Q"s,
         })
        EXPECT_EQ(scan(bad), UNCERTAIN) << bad;
    // An end taken wrongly shows when the image's real EI comes as an
    // operator: ASCII data that reads as content to its false end.
    EXPECT_EQ(scan("BI /W 1 ID ab EI q Q n cd EI Q /F1 1 Tf"), UNCERTAIN);
}

TEST(ContentInlineImage, FalseEndChecksStopAtTheAllowance)
{
    // Every "EI" of this data is followed by a string running past the
    // window that a check reads: each check reads the whole window and
    // fails, and the checks overlap. They stop once they have read about
    // twice the content, though the last EI would end the image.
    std::string c = "BI /W 1 ID ";
    for (int i = 0; i < 20000; i++)
        c += " EI (x";
    c += "\n EI Q Q Q";
    EXPECT_EQ(scan(c), UNCERTAIN);
    // The same image with a few such ends is read.
    std::string few = "BI /W 1 ID ";
    for (int i = 0; i < 20; i++)
        few += " EI (x";
    EXPECT_EQ(scan(few + "\n EI Q Q Q"), names{});
}

TEST(ContentScan, NestingIsBounded)
{
    auto nested = [](int depth, const char *open, const char *close) {
        std::string s;
        for (int i = 0; i < depth; i++)
            s += open;
        for (int i = 0; i < depth; i++)
            s += close;
        return s + " /F1 1 Tf";
    };
    EXPECT_EQ(scan(nested(CONTENT_MAX_NESTING, "[", "]")), (names{"F:F1"}));
    EXPECT_EQ(scan(nested(CONTENT_MAX_NESTING / 2, "<</A[", "]>>")), (names{"F:F1"}));
    EXPECT_EQ(scan(nested(CONTENT_MAX_NESTING + 1, "[", "]")), UNCERTAIN);
    EXPECT_EQ(scan(nested(1000000, "[", "]")), UNCERTAIN);
}

TEST(ContentScan, ManyNamesAllKept)
{
    std::string c;
    for (int i = 0; i < 5000; i++)
        c += "/Font" + std::to_string(i) + " 1 Tf /I" + std::to_string(i) + " Do ";
    names found = scan(c);
    ASSERT_EQ(found.size(), 10000u);
    EXPECT_EQ(found[0], "F:Font0");
    EXPECT_EQ(found[9999], "X:I4999");
}
