// The data editor run in-process on the headless screen: the gear picture and
// the table drawn as at start-up, then data() with a typed key script.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "display/picture.h"
#include "geometry/gear.h"
#include "model/record.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "shell/datafile.h"
#include "shell/editor.h"
#include "tests/support/files.h"
#include "tests/support/keys.h"
#include "tests/support/locos.h"
#include "tests/support/screen.h"
#include "tests/support/screen_counts.h"
#include "tests/support/screenshot.h"

namespace
{

constexpr int strip = 300; // screen row of the strip's top

// RETURN at each of: the piston kind and the ten fields before the lap.
const std::string first_fields(11, '\r');
// RETURN at each of: eg, es, pr, ao, d1c, cs, ka, em, tm.
const std::string later_fields(9, '\r');

class ShellEditor : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        headless_graphics();
        use_default_loco();
        lead = 0;
        backset();
        incline();
        picture();
        table();
    }
    void run(const std::string& keys)
    {
        type_keys(keys.c_str());
        data();
        EXPECT_EQ(typed_left(), 0) << "keys left over";
    }
    bool strip_text(int x0, int y0, const char* s) { return text_at(x0, strip + y0, s, BLUE); }
    temp_cwd dir;
};

// Byte-equal records: every field and the whole title buffer.
bool same(const locodata& a, const locodata& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST_F(ShellEditor, NoChangesLeavesEverything)
{
    locodata before = *x;
    run("N");
    EXPECT_TRUE(same(*x, before));
    EXPECT_TRUE(strip_text(50, 170, "Any changes?"));
    EXPECT_TRUE(strip_text(50, 35, "pk=1310.000")); // the table still stands
    EXPECT_TRUE(dir_names().empty());
}

TEST_F(ShellEditor, ReturnAtEveryFieldKeepsTheRecordAndRedrawsTheTable)
{
    locodata before = *x;
    double b0 = b, zr0 = zr;
    b = 0; // recomputed by the pass
    run("Y" + first_fields + "\r" + later_fields + "\r" + "N" + "N");
    EXPECT_TRUE(same(*x, before));
    EXPECT_EQ(b, b0);
    EXPECT_EQ(zr, zr0);
    EXPECT_TRUE(strip_text(50, 50, "eh=1390.000  qf=1120.000  qt= 400.000  cs= 500.000"));
    // The save question replaced "Any more changes?", which was erased.
    EXPECT_TRUE(strip_text(50, 170, "do you want to save this new data?"));
    for (int xx = 50; xx < 50 + 8 * 17; xx++)
        for (int y = strip + 155; y < strip + 163; y++)
            ASSERT_NE(screen_pixel(xx, y), BLUE) << xx << "," << y;
    EXPECT_TRUE(dir_names().empty());
}

TEST_F(ShellEditor, PistonOtherThanPlusOrMinusOneIsAskedAgain)
{
    type_keys("Y5\r");
    type_screenshot();
    type_keys(("0\r1\r" + std::string(10, '\r') + "\r" + later_fields + "\rNN").c_str());
    data();
    EXPECT_EQ(typed_left(), 0);
    EXPECT_EQ(x->piston, 1);
    EXPECT_TRUE(strip_text(450, 80, "  piston valves"));
    std::vector<unsigned> shot = read_screenshot();
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(shot_has_text(shot, 0, strip, "must be +- 1, try again", BLUE));
    std::string label = "piston(+1) or slide(-1) valves" + std::string(7, ' ') + "5";
    EXPECT_TRUE(shot_has_text(shot, 0, strip + 15, label.c_str(), BLUE));
}

TEST_F(ShellEditor, LapZeroHandsTheRestToTheDesignCalculator)
{
    // dalby: presets, 0 for eg, preset swing; then the ro criterion 1 and a key
    // after the swing line. Nothing from eg to ro is asked.
    run("Y" + first_fields + "0\r" + "\r\r\r0\r\r" + "1" + " " + "N" + "N");
    EXPECT_NEAR(x->lap, 40, 1e-9);
    EXPECT_NEAR(x->em, 1180, 1e-9);
    EXPECT_TRUE(std::isfinite(x->ro));
    EXPECT_GT(x->ro, x->ao);
    char want[64];
    std::snprintf(want, sizeof want, "ro=%8.3f", x->ro);
    EXPECT_TRUE(strip_text(50 + 8 * 53, 35, want));
    EXPECT_TRUE(strip_text(50 + 8 * 52, 65, "lap=  40.000"));
}

TEST_F(ShellEditor, ChangedPrShowsTheWarningAboveRo)
{
    type_keys(("Y" + first_fields + "\r" + "\r\r" + "300\r" + std::string(6, '\r')).c_str());
    type_screenshot();
    type_keys("\rNN");
    data();
    EXPECT_EQ(typed_left(), 0);
    EXPECT_EQ(x->pr, 300);
    std::vector<unsigned> shot = read_screenshot();
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(
        shot_has_text(shot, 0, strip, "You have changed pr, recommend change ro to suit", BLUE));
    EXPECT_TRUE(shot_has_text(shot, 0, strip + 15, "enter zero for computer calculation", BLUE));
    EXPECT_TRUE(shot_has_text(shot, 0, strip + 30, "ro   1313.183", BLUE));
}

TEST_F(ShellEditor, UnchangedPrShowsNoWarning)
{
    type_keys(("Y" + first_fields + "\r" + later_fields).c_str());
    type_screenshot();
    type_keys("\rNN");
    data();
    std::vector<unsigned> shot = read_screenshot();
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(shot_has_text(shot, 0, strip + 15, "enter zero for computer calculation", BLUE));
    EXPECT_FALSE(shot_has_text(shot, 0, strip, "You have", BLUE));
}

TEST_F(ShellEditor, WeighshaftBehindMTurnsTheArmBack)
{
    // eh - em + pk = 1540 < qf = 1600: qt 400 becomes -400.
    run("Y" + std::string(4, '\r') + "1600\r" + std::string(6, '\r') + "\r" + later_fields + "\r" +
        "N" + "N");
    EXPECT_EQ(x->qf, 1600);
    EXPECT_EQ(x->qt, -400);
    EXPECT_TRUE(strip_text(50, 50, "eh=1390.000  qf=1600.000  qt=-400.000"));
}

TEST_F(ShellEditor, NegativeQtIsNeverMadePositive)
{
    run("Y" + std::string(6, '\r') + "-300\r" + std::string(4, '\r') + "\r" + later_fields + "\r" +
        "N" + "N");
    EXPECT_EQ(x->qt, -300);
}

TEST_F(ShellEditor, SavedRecordIsAppendedAndLoadsBack)
{
    spit("vorndata", format_record(loco_named("First")));
    // The title entry ends by itself at the 19th character: no RETURN follows.
    run("Y" + first_fields + "\r" + "\r\r" + "300\r" + std::string(6, '\r') + "\r" + "N" + "Y" +
        "ABCDEFGHIJKLMNOPQRS");
    EXPECT_STREQ(x->name, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(slurp("vorndata"), format_record(loco_named("First")) + format_record(*x));

    locodata saved = *x;
    headless_start();
    headless_push_keys("2\rL");
    input("vorndata");
    EXPECT_TRUE(same(*x, saved));
}

TEST_F(ShellEditor, SaveWithReturnAtTheTitleKeepsTheOldTitle)
{
    run("Y" + first_fields + "\r" + later_fields + "\r" + "N" + "Y" + "\r");
    EXPECT_EQ(slurp("vorndata"), format_record(loco_named("De_Glehn_compound")));
}

TEST_F(ShellEditor, NoSaveLeavesTheFileAlone)
{
    run("Y" + first_fields + "\r" + "\r\r" + "300\r" + std::string(6, '\r') + "\r" + "N" + "N");
    EXPECT_EQ(x->pr, 300);
    EXPECT_TRUE(dir_names().empty());
}

TEST_F(ShellEditor, TwoPassesThenSave)
{
    run("Y" + first_fields + "\r" + later_fields + "\r" + "Y" + first_fields + "\r" + "\r\r" +
        "300\r" + std::string(6, '\r') + "\r" + "N" + "Y" + "Two\r");
    locodata back{};
    std::size_t pos = 0;
    ASSERT_EQ(read_record(slurp("vorndata"), pos, back), record_status::ok);
    EXPECT_STREQ(back.name, "Two");
    EXPECT_EQ(back.pr, 300);
}

namespace
{

// A pass that makes the gear impossible to assemble: which later field gets
// which value, and the solvers' reason the strip shows for it.
struct broken_pass {
    int field; // index among eg, es, pr, ao, d1c, cs, ka, em, tm
    const char* value;
    const char* reason;
};

class ShellEditorBroken : public ShellEditor, public ::testing::WithParamInterface<broken_pass>
{
};

// The keys of a pass: RETURN everywhere but the later field `at`, which gets `value`.
std::string pass_with(int at, const char* value)
{
    std::string keys = "Y" + first_fields + "\r";
    for (int i = 0; i < 9; i++)
        keys += i == at ? std::string(value) + "\r" : std::string("\r");
    return keys + "\r"; // ro
}

} // namespace

TEST_P(ShellEditorBroken, UndoesThatPassOnlyAndAsksAgain)
{
    const broken_pass& p = GetParam();
    // A good pass (pk 1300), then the broken one, then no more changes and a save.
    type_keys(("Y" + std::string(3, '\r') + "1300\r" + std::string(7, '\r') + "\r" + later_fields +
               "\r" + pass_with(p.field, p.value))
                  .c_str());
    type_screenshot();
    type_keys(" NYKept\r");
    data();
    EXPECT_EQ(typed_left(), 0);

    const locodata kept = *x;
    defaults();
    locodata want = *x;
    *x = kept;
    std::strcpy(want.name, "Kept");
    want.pk = 1300;
    EXPECT_EQ(slurp("vorndata"), format_record(want)) << "the first pass kept, the second undone";

    std::vector<unsigned> shot = read_screenshot();
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(shot_has_text(shot, 0, strip + 155, p.reason, BLUE)) << p.reason;
    EXPECT_TRUE(
        shot_has_text(shot, 0, strip + 170, "the values of this pass are undone; any key", BLUE));
    EXPECT_TRUE(shot_has_text(shot, 50, strip + 35, "pk=1300.000", BLUE)) << "table as restored";

    // The setting in force is the one of the restored record.
    const double b1 = b, zr1 = zr, incl1 = incl, wmid1 = wmid;
    backset();
    incline();
    EXPECT_EQ(b, b1);
    EXPECT_EQ(zr, zr1);
    EXPECT_EQ(incl, incl1);
    EXPECT_EQ(wmid, wmid1);
}

INSTANTIATE_TEST_SUITE_P(
    Solvers, ShellEditorBroken,
    ::testing::Values(
        broken_pass{
            1, "100",
            "gear cannot be assembled: crank ab longer than combination lever es in BACKSET"},
        broken_pass{3, "2000",
                    "gear cannot be assembled: eccentric rod ro not longer than return crank ao in "
                    "BACKSET"},
        broken_pass{8, "1", "set points too far apart in SEEKER"}));

namespace
{

// A record field that holds no number, and its name in the data file.
struct unsaveable {
    double locodata::*member;
    const char* name;
};

void PrintTo(const unsaveable& u, std::ostream* os)
{
    *os << u.name;
}

class ShellEditorUnsaveable : public ShellEditor, public ::testing::WithParamInterface<unsaveable>
{
};

} // namespace

// A record that still holds something other than a finite number after a
// pass is never written; the strip names the field by its name in the file.
TEST_P(ShellEditorUnsaveable, IsRefusedWithTheFieldsName)
{
    x->*GetParam().member = NAN;
    // A pass of RETURNs (undone: the gear cannot be assembled), no more
    // changes, save under the old title, and a key for the refusal.
    run("Y" + first_fields + "\r" + later_fields + "\r" + " " + "N" + "Y" + "\r" + " ");
    EXPECT_TRUE(dir_names().empty());
    const std::string why =
        std::string("not saved: ") + GetParam().name + " is not a finite number; any key";
    EXPECT_TRUE(strip_text(50, 155, why.c_str())) << why;
}

INSTANTIATE_TEST_SUITE_P(Fields, ShellEditorUnsaveable,
                         ::testing::Values(unsaveable{&locodata::yg, "yg"},
                                           unsaveable{&locodata::dd1, "dd1"},
                                           unsaveable{&locodata::ro, "ro"}),
                         [](const ::testing::TestParamInfo<unsaveable>& i) {
                             return i.param.name;
                         });
