// The whole program in-process, from the title screen to "any key to quit",
// with a key script in a temporary directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "geometry/gear.h"
#include "model/datafile_store.h"
#include "model/loco.h"
#include "model/record.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/startup.h"
#include "tests/e2e/whole_run.h"
#include "tests/support/files.h"
#include "tests/support/keys.h"
#include "tests/support/locos.h"
#include "tests/support/screen.h"

namespace
{

// Every field of the editor's pass, RETURN at each but pk and the port width.
const std::string EDIT_PK_AND_PW = std::string("\r") /* piston */ + "\r\r" /* yg eh */ +
                                   "1300\r" /* pk */ + std::string(6, '\r') /* qf..d_d1 */ +
                                   "62\r" /* pw */ + "\r" /* lap */ +
                                   std::string(9, '\r') /* eg..tm */ + "\r" /* ro */;

// The bytes of a text with every line end a DOS one.
std::string dos_text(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST_F(E2E, NoDataFileDefaultLocoOvalsThenQuit)
{
    type_keys(" "); // title screen
    type_keys(" "); // the loader's key after "default values will be used"
    type_keys("N"); // no changes
    type_keys("O0\r15\r-15\r99\rq");
    EXPECT_EQ(run(), 0);

    const std::string& out = headless_console();
    const std::size_t title = out.find("Walchearts valve gear, lifting link version\n");
    const std::size_t prompt = out.find("any key to continue", title);
    const std::size_t missing = out.find("cannot open file vorndata\n"
                                         "default values will be used\n"
                                         "any key to continue");
    ASSERT_EQ(title, 0u) << out;
    ASSERT_NE(prompt, std::string::npos);
    ASSERT_NE(missing, std::string::npos) << out;
    EXPECT_LT(prompt, missing);
    EXPECT_EQ(headless_text_fg(), BLUE);
    EXPECT_EQ(headless_text_bg(), LIGHTGRAY);
    EXPECT_STREQ(x->name, "De_Glehn_compound");
    EXPECT_TRUE(dir_names().empty()) << "nothing saved, no file created";
    EXPECT_FALSE(graph_active());
    EXPECT_EQ(typed_left(), 0);

    // The analysis screen as the program left it.
    for (int col : {63, 114, 165, 216, 267, 318, 369, 420, 471, 522, 573}) {
        int red = 0;
        for (int y = 47; y <= 239; ++y)
            red += screen_pixel(col, y) == RED;
        EXPECT_GT(red, 100) << "grid column " << col;
    }
    EXPECT_TRUE(text_at(
        50, 315, "angle     lead     port      cut     lead     port      cut   diedisp", BLUE));
    EXPECT_TRUE(text_at(50, 335, "0", BLUE));
    EXPECT_TRUE(text_at(50, 350, "15", BLUE));
    EXPECT_TRUE(text_at(50, 365, "-15", BLUE));
    EXPECT_TRUE(text_at(50, 450, "any key to quit", BLUE));
    expect_screen_matches(GOLDEN_DIR, ACTUAL_DIR, "default_three_ovals");
}

TEST_F(E2E, OneRecordWithRoZeroAsksOnTheTerminalThenDraws)
{
    locodata rec = loco_named("Needs_ro", 1310);
    rec.ro = 0;
    spit("vorndata", format_record(rec));
    type_keys(" "); // title screen
    type_keys("1"); // equal total swing
    type_keys(" "); // any key to proceed
    type_keys("NO99\rq");
    EXPECT_EQ(run(), 0);

    const std::string& out = headless_console();
    const std::size_t menu = out.find("to equalise total swing of expansion link     1\n"
                                      "to equalise swing at half stroke              2\n");
    ASSERT_NE(menu, std::string::npos) << out;
    EXPECT_EQ(out.find("Files available"), std::string::npos) << "one record: no dialogue";
    double front = NAN, back = NAN;
    const std::size_t swing = out.find("front swing=", menu);
    ASSERT_NE(swing, std::string::npos);
    ASSERT_EQ(std::sscanf(out.c_str() + swing, "front swing=%lf     backswing=%lf", &front, &back),
              2);
    EXPECT_EQ(front, back) << "criterion 1 equalises the swings to the printed precision";
    EXPECT_NE(out.find("any key to proceed\n", swing), std::string::npos);

    EXPECT_TRUE(std::isfinite(x->ro));
    EXPECT_GT(x->ro, x->ao);
    EXPECT_NEAR(errt(x->ro), 0.0, 1e-3); // length units; rtbis stops within 0.001 of ro
    EXPECT_EQ(slurp("vorndata"), format_record(rec)) << "loading never writes the file";
    EXPECT_TRUE(text_at(50, 450, "any key to quit", BLUE));
}

TEST_F(E2E, DeleteLoadEditSaveAndDrawTwoOvals)
{
    const locodata a = loco_named("Alpha", 1300), b = loco_named("Bravo", 1310),
                   c = loco_named("Charlie", 1320);
    spit("vorndata", format_record(a) + format_record(b) + format_record(c));
    type_keys(" ");    // title screen
    type_keys("1\rD"); // delete Alpha
    type_keys("2\rL"); // load Charlie, now number 2
    type_keys("Y" + EDIT_PK_AND_PW + "N");
    type_keys("Y"
              "NewLoco\r");      // save under a new title
    type_keys("O10\r-20\r99\r"); // two ovals
    type_screenshot();
    type_keys("q");
    EXPECT_EQ(run(), 0);

    const std::string& out = headless_console();
    const std::size_t first = out.find("Files available are:-\n\n1 Alpha\n2 Bravo\n3 Charlie\n");
    const std::size_t second = out.find("Files available are:-\n\n1 Bravo\n2 Charlie\n", first);
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_NE(second, std::string::npos) << out;

    locodata saved = c;
    std::strcpy(saved.name, "NewLoco");
    saved.pk = 1300;
    saved.pw = 62;
    EXPECT_EQ(slurp("vorndata"), format_record(b) + format_record(c) + format_record(saved));
    EXPECT_EQ(format_record(*x), format_record(saved));

    EXPECT_TRUE(text_at(50, 335, "10", BLUE));
    EXPECT_TRUE(text_at(50, 350, "-20", BLUE));
    EXPECT_TRUE(text_at(50, 365, "99", LIGHTGRAY)) << "the 99 is erased";
    EXPECT_TRUE(text_at(50, 450, "any key to quit", BLUE));
    EXPECT_TRUE(exists("screen-001.png"));
    expect_screen_matches(GOLDEN_DIR, ACTUAL_DIR, "delete_load_edit_save");
}

TEST_F(E2E, LocoSavedIntoADosFileIsOfferedAtTheNextStart)
{
    // DOS's end-of-file byte after the last line end
    const std::string dos =
        dos_text(format_record(loco_named("Alpha", 1300)) + format_record(loco_named("Bravo"))) +
        "\x1a";
    spit("vorndata", dos);
    type_keys(" 1\rL");
    type_keys("Y" + EDIT_PK_AND_PW + "N");
    type_keys("YSaved\r");
    type_keys("O99\rq");
    ASSERT_EQ(run(), 0);
    locodata saved = *x;
    EXPECT_STREQ(saved.name, "Saved");
    // The old bytes stand; the record goes before the end-of-file byte, in
    // the file's own line ends.
    EXPECT_EQ(slurp("vorndata"),
              dos.substr(0, dos.size() - 1) + dos_text(format_record(saved)) + "\x1a");

    headless_start();
    type_keys(" 3\rL");
    type_keys("NO99\rq");
    ASSERT_EQ(run(), 0);
    EXPECT_NE(headless_console().find("1 Alpha\n2 Bravo\n3 Saved\n"), std::string::npos)
        << headless_console();
    EXPECT_EQ(format_record(*x), format_record(saved));
}

// A record that does not convert (its title has a blank) stands between
// readable ones: under each list the loader says where and why reading
// stopped, counting as the file will stand once the choice is made.
TEST_F(E2E, LoaderSaysWhereReadingStopped)
{
    const locodata a = loco_named("Alpha", 1300), b = loco_named("Bravo", 1310),
                   c = loco_named("Charlie", 1320), d = loco_named("Delta", 1330);
    const std::string bad = "Two words -1 348 1310\n";
    spit("vorndata",
         format_record(a) + format_record(b) + format_record(c) + bad + format_record(d));
    type_keys(" ");    // title screen
    type_keys("1\rD"); // delete Alpha
    type_keys("2\rL"); // load Charlie, now number 2
    type_keys("NO99\rq");
    EXPECT_EQ(run(), 0);

    const std::string why = "item 2 (piston) is not an integer: a title is one word of at most 19 "
                            "characters, so a title with a space in it reads as two items";
    const std::string& out = headless_console();
    const std::size_t first = out.find("Files available are:-\n\n1 Alpha\n2 Bravo\n3 Charlie\n"
                                       "reading stopped at record 4: " +
                                       why + "\n\nselect loco\t");
    const std::size_t second = out.find("Files available are:-\n\n1 Bravo\n2 Charlie\n"
                                        "reading stopped at record 3: " +
                                            why + "\n\nselect loco\t",
                                        first);
    EXPECT_NE(first, std::string::npos) << out;
    EXPECT_NE(second, std::string::npos) << out;
    EXPECT_STREQ(x->name, "Charlie");
    // The number said after the deletion is the one the rewritten file gives.
    EXPECT_EQ(slurp("vorndata"), format_record(b) + format_record(c) + bad + format_record(d));
    datafile_reading how;
    ASSERT_TRUE(datafile_read(
                    "vorndata", [](const locodata&) { return true; }, &how)
                    .ok());
    EXPECT_EQ(how.records + 1, 3);
    EXPECT_EQ(how.stop, why);
}

// A DOS file through a deletion and a save stays a DOS file: CR LF line ends
// and its end-of-file byte last.
TEST_F(E2E, DosFileStaysADosFileThroughADeletionAndASave)
{
    const locodata a = loco_named("Alpha", 1300), b = loco_named("Bravo", 1310),
                   c = loco_named("Charlie", 1320);
    spit("vorndata", dos_text(format_record(a) + format_record(b) + format_record(c)) + "\x1a");
    type_keys(" ");    // title screen
    type_keys("1\rD"); // delete Alpha
    type_keys("1\rL"); // load Bravo
    type_keys("Y" + EDIT_PK_AND_PW + "N");
    type_keys("YSaved\r"); // save under a new title
    type_keys("O99\rq");
    EXPECT_EQ(run(), 0);

    locodata saved = b;
    std::strcpy(saved.name, "Saved");
    saved.pk = 1300;
    saved.pw = 62;
    EXPECT_EQ(format_record(*x), format_record(saved));
    EXPECT_EQ(slurp("vorndata"),
              dos_text(format_record(b) + format_record(c) + format_record(saved)) + "\x1a");
}

} // namespace
