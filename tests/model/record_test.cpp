// Reading and writing loco records in the data-file format.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "model/loco.h"
#include "model/record.h"
#include "tests/support/locos.h"

namespace
{

// Field by field equality (the title up to its terminator).
void expect_same(const locodata& a, const locodata& b)
{
    EXPECT_STREQ(a.name, b.name);
    EXPECT_EQ(a.piston, b.piston);
    // Walks the 21 doubles from yg onward as one array, taking the dimensions to lie back to back
    // after yg; the failure message numbers them from 1.
    const double* da = &a.yg;
    const double* db = &b.yg;
    for (int i = 0; i < 21; i++)
        EXPECT_EQ(da[i], db[i]) << "dimension " << i + 1;
}

// The record text with item n (1-based) replaced.
std::string with_item(int n, const std::string& item)
{
    std::string text = default_loco_text();
    std::size_t start = 0;
    // The default text has one item per line, so item n starts after n-1 newlines: for n = 1 start
    // stays 0, for n = 2 it is one past the first '\n'.
    for (int i = 1; i < n; i++)
        start = text.find('\n', start) + 1;
    // The newline that ends the item is kept in the second half, so the replacement takes only the
    // item's own text.
    std::size_t end = text.find('\n', start);
    return text.substr(0, start) + item + text.substr(end);
}

// The built-in loco must format to the stored text byte for byte, line ends included.
TEST(ModelRecord, DefaultLocoWritesExactLines)
{
    EXPECT_EQ(format_record(builtin_loco()), default_loco_text());
}

TEST(ModelRecord, RoundTripKeepsWhatTheFormatHolds)
{
    locodata orig = builtin_loco();
    // A negative value with a fraction keeps its sign and decimals. 1e-7 falls under the six
    // written decimals, so dd1 is zeroed before the comparison. The title is 19 characters long,
    // the most a title may have.
    orig.qt = -412.25;
    orig.dd1 = 1e-7; // below the six decimals: written as 0
    std::strcpy(orig.name, "nineteen_characters");
    std::string text = format_record(orig);
    locodata back{};
    std::size_t pos = 0;
    ASSERT_EQ(read_record(text, pos, back), record_status::ok);
    EXPECT_EQ(pos,
              text.size() -
                  1); // past the last item; its line end is left, as a formatted read leaves it
    orig.dd1 = 0;
    expect_same(back, orig);
    // Formatting what was read must give the same text again, so a second round trip changes
    // nothing.
    EXPECT_EQ(format_record(back), text);
}

TEST(ModelRecord, AnyWhitespaceSeparates)
{
    // Three variants, each read as the built-in loco: CRLF line ends, the whole record on one line
    // with its first separator a tab, and leading whitespace.
    std::string crlf;
    for (char c : default_loco_text()) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    std::string one_line = default_loco_text();
    for (char& c : one_line)
        if (c == '\n')
            c = ' ';
    one_line[one_line.find(' ')] = '\t';
    for (const std::string& text : {crlf, one_line, "  \r\n\t" + default_loco_text()}) {
        locodata back{};
        std::size_t pos = 0;
        ASSERT_EQ(read_record(text, pos, back), record_status::ok) << text;
        expect_same(back, builtin_loco());
    }
}

TEST(ModelRecord, ConsecutiveRecordsThenEnd)
{
    locodata second = builtin_loco();
    std::strcpy(second.name, "second");
    second.piston = 1;
    // Two records back to back, then only whitespace; the third read must report end and leave pos
    // unmoved.
    std::string text = default_loco_text() + format_record(second) + "\r\n  \n";
    locodata got{};
    std::size_t pos = 0;
    ASSERT_EQ(read_record(text, pos, got), record_status::ok);
    EXPECT_STREQ(got.name, "De_Glehn_compound");
    ASSERT_EQ(read_record(text, pos, got), record_status::ok);
    EXPECT_STREQ(got.name, "second");
    EXPECT_EQ(got.piston, 1);
    std::size_t at_end = pos;
    EXPECT_EQ(read_record(text, pos, got), record_status::end);
    EXPECT_EQ(pos, at_end);
}

// One item of the default text replaced, with the exact reason read_record must report.
struct bad_item {
    int item;
    const char* text;
    const char* why;
};

// A title is one word, so a space or tab splits it and the next word is read as item 2, the
// piston. 1e999 overflows a double, so it is out of range, while nan, inf and hex forms are not
// numbers. 40000 and -32769 fall outside the range whose edge -32768 is accepted below.
const bad_item bad_items[] = {
    {5, "nan", "item 5 (eh) is not a number"},
    {5, "inf", "item 5 (eh) is not a number"},
    {5, "-INFINITY", "item 5 (eh) is not a number"},
    {5, "1e999", "item 5 (eh) is out of range"},
    {5, "0x1p3", "item 5 (eh) is not a number"},
    {5, "12abc", "item 5 (eh) is not a number"},
    {23, "-", "item 23 (ro) is not a number"},
    {2, "1.5", "item 2 (piston) is not an integer"},
    {2, "one",
     "item 2 (piston) is not an integer: a title is one word of at most 19 characters, so a "
     "title with a space in it reads as two items"},
    {1, "Big Loco",
     "item 2 (piston) is not an integer: a title is one word of at most 19 characters, so a "
     "title with a space in it reads as two items"},
    {1, "Class\tA",
     "item 2 (piston) is not an integer: a title is one word of at most 19 characters, so a "
     "title with a space in it reads as two items"},
    {2, "40000", "item 2 (piston) is out of range"},
    {2, "-32769", "item 2 (piston) is out of range"},
    {1, "twenty_five_characters_xx",
     "item 1 (name) title longer than 19 characters: a title is one word of at most 19 "
     "characters"},
    {1, "twenty_characters_xx",
     "item 1 (name) title longer than 19 characters: a title is one word of at most 19 "
     "characters"},
};

TEST(ModelRecord, ItemsThatDoNotConvertMakeTheRecordBad)
{
    for (const bad_item& c : bad_items) {
        std::string text = with_item(c.item, c.text);
        locodata got = builtin_loco();
        // Shows whether a failed read wrote into got.
        got.ab = 1; // must survive a bad read
        // The three spaces prepended below make 3 the start of the record, so a bad read must
        // leave pos exactly there.
        std::size_t pos = 3;
        text = "   " + text;
        std::string why;
        EXPECT_EQ(read_record(text, pos, got, &why), record_status::bad) << c.text;
        EXPECT_EQ(pos, 3u) << c.text;
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(got.ab, 1) << c.text;
    }
}

TEST(ModelRecord, EdgesThatDoConvert)
{
    struct {
        int item;
        const char* text;
    } good[] = {{2, "-32768"}, {2, "+1"}, {5, "1.39e3"}, {5, "-.5"}, {1, "nineteen_characters"}};
    for (auto c : good) {
        locodata got{};
        std::size_t pos = 0;
        EXPECT_EQ(read_record(with_item(c.item, c.text), pos, got), record_status::ok) << c.text;
    }
}

TEST(ModelRecord, TruncatedRecord)
{
    std::string text = default_loco_text();
    std::string why;
    locodata got{};
    std::size_t pos = 0;
    // The record cut at the first "2200" stops after item 10, and a bad read leaves pos at 0.
    EXPECT_EQ(read_record(text.substr(0, text.find("2200")), pos, got, &why), record_status::bad);
    EXPECT_EQ(why, "record ends after item 10 (ab)");
    EXPECT_EQ(pos, 0u);
    // Input of whitespace alone, or empty input, counts as the end of the records rather than a
    // bad record.
    EXPECT_EQ(read_record(" \r\n\t", pos, got, &why), record_status::end);
    EXPECT_EQ(read_record("", pos, got, &why), record_status::end);
}

TEST(ModelRecord, ReadFileTextKeepsBytes)
{
    std::string path = testing::TempDir() + "geometry_record_bytes";
    // The seven bytes include CR and an embedded NUL, kept because the length is given;
    // read_file_text must return them unchanged.
    const std::string bytes("a\r\nb\0c\n", 7);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::string got = "old";
    ASSERT_TRUE(read_file_text(path.c_str(), got));
    EXPECT_EQ(got, bytes);
    std::remove(path.c_str());
    // Once the file is gone the read fails and leaves got as it was.
    got = "old";
    EXPECT_FALSE(read_file_text(path.c_str(), got));
    EXPECT_EQ(got, "old");
}

// An index outside the field table is the caller's mistake, caught where it is
// made rather than read past the table's end.
TEST(ModelRecordDeathTest, DimensionIndexOutsideTheTableAsserts)
{
#ifdef NDEBUG
    GTEST_SKIP() << "assert() is compiled out of this build";
#endif
    // -1, one past the end and two past must each abort with the assert's message.
    for (int i : {-1, DIMENSIONS, DIMENSIONS + 2})
        EXPECT_DEATH(dimension_at(i), "comes from the field table") << "index " << i;
    // The last valid index still works and names ro, the field given as item 23 above.
    EXPECT_STREQ(dimension_at(DIMENSIONS - 1).name, "ro");
}

} // namespace
