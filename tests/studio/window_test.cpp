// The studio's window on the offscreen platform: the reverser's keys move the
// lift-arm angle by their steps, the events view follows, PageUp and PageDown
// land on the quadrant's notches, a dimension typed into its box or given on
// the command line changes the events as one undoable step, a bad command
// changes nothing, and Save appends a record the report reads back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <memory>

#include "base/leak_check.h"
#include "model/datafile_store.h"
#include "studio/state.h"
#include "studio/views.h"
#include "studio/window.h"
#include "tests/support/files.h"
#include "tests/support/tool_run.h"

namespace
{

constexpr double KEY_TOL = 1e-9;      // degrees: steps add exactly up to rounding
constexpr int WORKER_WAIT_MS = 60000; // the range's two workers, on a slow machine

// A window on the built-in loco, shown, with its range computed.
class StudioWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        loco_found start;
        start.loco = builtin_loco();
        start.origin = "the built-in loco";
        w = std::make_unique<StudioWindow>(start, "");
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !w->model().stale(); }, WORKER_WAIT_MS));
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(w->gear_view(), k, mods);
    }
    // The events table's cell of the row named `row`, column 0 front, 1 back, 2 difference.
    QString cell(const QString& row, int col)
    {
        QTableWidget* t = w->events_view()->table();
        for (int r = 0; r < t->rowCount(); r++)
            if (t->verticalHeaderItem(r)->text() == row)
                return t->item(r, col)->text();
        ADD_FAILURE() << "no row " << row.toStdString();
        return {};
    }
    // Types a value into a box and commits it with RETURN, as a user does.
    void type_into(QWidget* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The command line opened with its key, a line typed and RETURN.
    void command(const QString& line)
    {
        QTest::keyClick(w->gear_view(), Qt::Key_L, Qt::ControlModifier);
        QLineEdit* c = w->command_line();
        EXPECT_TRUE(c->isVisible());
        EXPECT_TRUE(c->hasFocus());
        QTest::keyClicks(c, line);
        QTest::keyClick(c, Qt::Key_Return);
    }
    // Everything on show, as exact text.
    std::string shown()
    {
        w->settle();
        return studio_state(w->model()).dump();
    }
    std::unique_ptr<StudioWindow> w;
};

struct key_case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int presses;
    double from, to; // degrees
};

// Each key from a starting angle, pressed a few times.
TEST_F(StudioWindowTest, ReverserKeysMoveTheAngleByTheirSteps)
{
    const key_case cases[] = {
        {Qt::Key_Right, Qt::NoModifier, 3, 0, 1.5},
        {Qt::Key_Left, Qt::NoModifier, 4, 10, 8},
        {Qt::Key_Right, Qt::ShiftModifier, 5, 2, 2.5},
        {Qt::Key_Left, Qt::ShiftModifier, 2, -3, -3.2},
        {Qt::Key_Home, Qt::NoModifier, 1, 17.3, 0},
        {Qt::Key_Right, Qt::NoModifier, 3, QUADRANT_LIMIT - 0.5, QUADRANT_LIMIT},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.from);
        w->set_angle(c.from);
        for (int i = 0; i < c.presses; i++)
            key(c.key, c.mods);
        EXPECT_NEAR(w->model().angle(), c.to, KEY_TOL);
    }
}

// The table shows the model's numbers at the new angle, and the difference
// of the cut-offs is highlighted only beyond the threshold.
TEST_F(StudioWindowTest, TheEventsViewFollowsTheReverser)
{
    w->set_angle(0);
    const QString before = cell("cut-off, %", 0);
    for (int i = 0; i < 30; i++)
        key(Qt::Key_Right);
    ASSERT_NEAR(w->model().angle(), 15, KEY_TOL);
    const notch_result& ev = w->model().events();
    ASSERT_TRUE(ev.solved);
    EXPECT_EQ(cell("cut-off, %", 0), QString::number(ev.end[0].cutoff.pct, 'f', 2));
    EXPECT_EQ(cell("cut-off, %", 1), QString::number(ev.end[1].cutoff.pct, 'f', 2));
    EXPECT_EQ(cell("lead", 1), QString::number(ev.end[1].lead, 'f', 4));
    EXPECT_NE(cell("cut-off, %", 0), before);
    EXPECT_EQ(w->events_view()->verdict()->text().toStdString(), w->model().verdict());

    const double diff = std::fabs(ev.end[0].cutoff.pct - ev.end[1].cutoff.pct);
    QTableWidget* t = w->events_view()->table();
    int row = 0;
    while (t->verticalHeaderItem(row)->text() != "cut-off, %")
        row++;
    w->events_view()->threshold()->setValue(diff + 0.5);
    EXPECT_EQ(t->item(row, 2)->background().style(), Qt::NoBrush);
    w->events_view()->threshold()->setValue(std::max(0.0, diff - 0.5));
    EXPECT_NE(t->item(row, 2)->background().style(), Qt::NoBrush);
}

// An angle that cannot be assembled: no numbers, the gear's words instead.
TEST_F(StudioWindowTest, AnUnassembledAngleShowsTheReasonNotNumbers)
{
    w->set_angle(-35);
    ASSERT_FALSE(w->model().events().solved);
    for (int col = 0; col < 3; col++)
        EXPECT_TRUE(cell("cut-off, %", col).isEmpty());
    const QString words = w->events_view()->verdict()->text();
    EXPECT_TRUE(words.contains("cannot be assembled")) << words.toStdString();
    EXPECT_TRUE(
        words.contains(QString::fromStdString(w->model().angle_fault().reason).toHtmlEscaped()))
        << words.toStdString();
}

// From mid gear forwards through every notch, then back through all of them.
TEST_F(StudioWindowTest, PageUpAndPageDownLandOnTheNotches)
{
    const std::vector<quadrant_notch> notches = w->model().range().notches;
    ASSERT_GE(notches.size(), 4u);
    w->set_angle(0);
    std::vector<double> forward, backward;
    for (const quadrant_notch& n : notches)
        (n.angle > 0 ? forward : backward).push_back(n.angle);
    for (double a : forward) {
        key(Qt::Key_PageUp);
        EXPECT_EQ(w->model().angle(), a);
    }
    key(Qt::Key_PageUp); // none beyond the last: the angle stays
    EXPECT_EQ(w->model().angle(), forward.back());
    // back down through the forward ones, past mid gear, through the backward ones
    for (auto it = forward.rbegin() + 1; it != forward.rend(); ++it) {
        key(Qt::Key_PageDown);
        EXPECT_EQ(w->model().angle(), *it);
    }
    for (auto it = backward.rbegin(); it != backward.rend(); ++it) {
        key(Qt::Key_PageDown);
        EXPECT_EQ(w->model().angle(), *it);
    }
    // between two notches, the nearest one beyond in each direction
    const double mid = (forward[0] + forward[1]) / 2;
    w->set_angle(mid);
    key(Qt::Key_PageUp);
    EXPECT_EQ(w->model().angle(), forward[1]);
    w->set_angle(mid);
    key(Qt::Key_PageDown);
    EXPECT_EQ(w->model().angle(), forward[0]);
}

// The crank keys and the animation's start and stop.
TEST_F(StudioWindowTest, CrankKeysTurnTheCrank)
{
    w->model().set_crank(0);
    key(Qt::Key_Period);
    key(Qt::Key_Period);
    EXPECT_NEAR(w->model().crank(), 2, KEY_TOL);
    key(Qt::Key_Comma);
    key(Qt::Key_Comma);
    key(Qt::Key_Comma);
    EXPECT_NEAR(w->model().crank(), 359, KEY_TOL);
    key(Qt::Key_Space);
    EXPECT_TRUE(w->animating());
    key(Qt::Key_Space);
    EXPECT_FALSE(w->animating());
}

// At the window's default size every event row is in view: the reader
// compares front and back without scrolling.
TEST_F(StudioWindowTest, TheEventsTableShowsEveryRowAtTheDefaultSize)
{
    QCoreApplication::processEvents(); // the docks' sizes are set once shown
    ASSERT_EQ(w->size(), QSize(1280, 800));
    QTableWidget* t = w->events_view()->table();
    ASSERT_GT(t->rowCount(), 0);
    EXPECT_GE(t->viewport()->height(), t->verticalHeader()->length());
    EXPECT_GE(t->viewport()->width(), t->horizontalHeader()->length());
}

// A value typed into the es box: the design, the events and the title follow,
// in one step that Undo takes back to the very same numbers.
TEST_F(StudioWindowTest, ASpinBoxEditChangesTheEventsAsOneUndoableStep)
{
    w->set_angle(15);
    const std::string before = shown();
    const QString cut_before = cell("cut-off, %", 0);
    ASSERT_FALSE(w->isWindowModified());
    type_into(w->dimensions_view()->box(dimension_index("es")), "780");
    EXPECT_EQ(w->model().loco().es, 780);
    EXPECT_NE(cell("cut-off, %", 0), cut_before);
    EXPECT_EQ(cell("cut-off, %", 0),
              QString::number(w->model().events().end[0].cutoff.pct, 'f', 2));
    EXPECT_EQ(w->undo_stack().count(), 1);
    EXPECT_TRUE(w->isWindowModified());
    const std::string after = shown();
    ASSERT_NE(after, before);
    // the bars are the edited design's, at the angle, numbers or marks, never NaN
    EXPECT_EQ(w->model().bars().w, 15);
    for (int i = 0; i < DIMENSIONS; i++) {
        SensitivityBar* bar = w->dimensions_view()->bar(i);
        EXPECT_EQ(bar->entry().state, w->model().bars().d[i].state);
        EXPECT_FALSE(bar->toolTip().contains("nan", Qt::CaseInsensitive)) << i;
    }

    // Ctrl+Z with the box still holding the focus undoes the design
    QDoubleSpinBox* es = w->dimensions_view()->box(dimension_index("es"));
    ASSERT_TRUE(es->hasFocus());
    QTest::keyClick(es, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->model().loco().es, builtin_loco().es);
    EXPECT_EQ(es->value(), builtin_loco().es);
    EXPECT_FALSE(w->isWindowModified());
    // the history aside, the state is the one before, to the last bit
    const auto strip = [](std::string s) {
        auto j = nlohmann::ordered_json::parse(s);
        j.erase("modified");
        j.erase("undo_depth");
        return j.dump();
    };
    EXPECT_EQ(strip(shown()), strip(before));
    QTest::keyClick(es, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(strip(shown()), strip(after));
    const design_history h = w->history();
    EXPECT_TRUE(h.modified);
    EXPECT_EQ(h.undo_depth, 1);
    // an angle is no change of the design
    w->set_angle(5);
    EXPECT_EQ(w->undo_stack().count(), 1);
}

// es 780 on the command line is the same edit; a bad command changes
// nothing and says why in the status bar.
TEST_F(StudioWindowTest, TheCommandLineSetsADimensionAndRefusesABadCommand)
{
    w->set_angle(15);
    command("es 780");
    EXPECT_EQ(w->model().loco().es, 780);
    EXPECT_EQ(w->dimensions_view()->box(dimension_index("es"))->value(), 780);
    EXPECT_EQ(w->undo_stack().count(), 1);
    EXPECT_TRUE(w->command_line()->text().isEmpty());
    const std::string before = shown();
    const char* const bad[] = {"es abc", "frobnicate 3", "ab -5", "kind rotary", "redo"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        command(line);
        const QString said = w->statusBar()->currentMessage();
        EXPECT_TRUE(said.startsWith("Refused: ")) << said.toStdString();
        EXPECT_EQ(w->undo_stack().count(), 1);
        EXPECT_EQ(shown(), before);
        w->command_line()->clear();
    }
    // Up brings the commands back, newest first
    QTest::keyClick(w->command_line(), Qt::Key_Up);
    EXPECT_EQ(w->command_line()->text(), "redo");
    for (int i = 0; i < 5; i++)
        QTest::keyClick(w->command_line(), Qt::Key_Up);
    EXPECT_EQ(w->command_line()->text(), "es 780");
    command("undo");
    EXPECT_EQ(w->model().loco().es, builtin_loco().es);
    command("angle -12.5");
    EXPECT_EQ(w->model().angle(), -12.5);
}

// The command line's equalise runs behind the window and lands as one undoable
// step whose cut-off imbalance is smaller; bad words are refused and run nothing;
// a design changed while it runs drops its result.
TEST_F(StudioWindowTest, TheEqualiseCommandAppliesItsResultAsOneStep)
{
    command("equalise es --bogus");
    EXPECT_TRUE(w->statusBar()->currentMessage().startsWith("Refused: "));
    EXPECT_FALSE(w->equalising());
    w->command_line()->clear();

    const locodata start = w->model().loco();
    command("equalise es,eg --max-evals 30");
    EXPECT_EQ(w->undo_stack().count(), 0); // nothing yet: it runs behind the window
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->equalising(); }, 60000));
    QTest::qWait(0);
    ASSERT_EQ(w->undo_stack().count(), 1);
    const locodata& after = w->model().loco();
    EXPECT_TRUE(after.es != start.es || after.eg != start.eg);
    EXPECT_EQ(after.ro, start.ro);
    EXPECT_TRUE(w->isWindowModified());
    command("undo");
    EXPECT_EQ(w->model().loco().es, start.es);
    EXPECT_EQ(w->model().loco().eg, start.eg);

    // an edit while it runs: the result answers another design and is dropped
    command("equalise es --max-evals 30");
    command("cs 400");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->equalising(); }, 60000));
    QTest::qWait(0);
    EXPECT_EQ(w->model().loco().es, start.es);
    EXPECT_EQ(w->undo_stack().count(), 1); // the edit alone
}

// A union link too short to set the gear: the last good events stay, the
// box is framed with the reason, and Undo returns to the good design.
TEST_F(StudioWindowTest, AnEditThatCannotBeSetIsMarkedAndOneUndoAway)
{
    w->set_angle(15);
    const QString cut = cell("cut-off, %", 0);
    QDoubleSpinBox* cs = w->dimensions_view()->box(dimension_index("cs"));
    type_into(cs, "100");
    ASSERT_FALSE(w->model().design_ok());
    EXPECT_EQ(cell("cut-off, %", 0), cut);
    const QString said = w->statusBar()->currentMessage();
    EXPECT_TRUE(said.contains("cannot be set")) << said.toStdString();
    EXPECT_TRUE(said.contains("at crank angle")) << said.toStdString();
    EXPECT_FALSE(cs->styleSheet().isEmpty());
    EXPECT_TRUE(cs->toolTip().contains("cannot be set"));
    QTest::keyClick(w->gear_view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w->model().design_ok());
    EXPECT_TRUE(cs->styleSheet().isEmpty());
    EXPECT_FALSE(w->isWindowModified());
}

// Save appends to the data file; the report lists the record; the title
// loses its star. A bad title and an unwritable file save nothing.
TEST_F(StudioWindowTest, SaveAppendsARecordTheReportReadsBack)
{
    temp_cwd dir;
    const std::string data = dir.path() + "/designs";
    loco_found start;
    start.loco = builtin_loco();
    start.data_path = data;
    w = std::make_unique<StudioWindow>(start, "");
    w->show();
    ASSERT_TRUE(w->run_command("es 780"));
    ASSERT_TRUE(w->isWindowModified());
    QString why;
    EXPECT_FALSE(w->run_command("save AVeryLongTitleOfTwentyFive", &why));
    EXPECT_FALSE(w->save_design("two words", {}, &why));
    EXPECT_TRUE(why.contains("blank")) << why.toStdString();
    EXPECT_FALSE(
        w->save_design("Bench_1", QString::fromStdString(dir.path() + "/no/such/dir/file"), &why));
    EXPECT_TRUE(w->isWindowModified());
    EXPECT_FALSE(exists(data.c_str()));

    ASSERT_TRUE(w->run_command("save Bench_1", &why)) << why.toStdString();
    EXPECT_FALSE(w->isWindowModified());
    const QString said = w->statusBar()->currentMessage();
    EXPECT_TRUE(said.contains("record 1 of")) << said.toStdString();
    EXPECT_TRUE(said.contains("walschaerts offers it")) << said.toStdString();
    EXPECT_EQ(w->history().saved_record, 1);
    const tool_run list = run_report({"list", "--file", data});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("Bench_1"), std::string::npos) << list.out;
    // read back, it is the design as edited
    std::vector<locodata> recs;
    ASSERT_TRUE(datafile_read(data, [&](const locodata& r) {
                    recs.push_back(r);
                    return true;
                }).ok());
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].es, 780);
    EXPECT_STREQ(recs[0].name, "Bench_1");
    // the tenth record is saved, and said not to be offered
    for (int i = 2; i <= DATAFILE_OFFERED; i++)
        ASSERT_TRUE(w->run_command(QString("save Bench_%1").arg(i)));
    ASSERT_TRUE(w->run_command("save Bench_10"));
    EXPECT_TRUE(w->statusBar()->currentMessage().contains("will not offer it"));
    EXPECT_EQ(w->history().saved_record, DATAFILE_OFFERED + 1);
    w.reset(); // before the directory goes
}

// Closing with unsaved edits asks: Cancel keeps the window and writes no
// state, Discard closes it; with nothing unsaved, nothing is asked.
TEST_F(StudioWindowTest, ClosingWithUnsavedEditsAsksFirst)
{
    temp_cwd dir;
    loco_found start;
    start.loco = builtin_loco();
    w = std::make_unique<StudioWindow>(start, "state.json");
    w->show();
    ASSERT_TRUE(w->run_command("es 780"));
    int asked = 0;
    const auto answer = [&asked](QMessageBox::StandardButton b) {
        QTimer::singleShot(0, [&asked, b] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked++;
            box->button(b)->click();
        });
    };
    answer(QMessageBox::Cancel);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(exists("state.json"));
    answer(QMessageBox::Discard);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(asked, 2);
    const auto state = nlohmann::json::parse(slurp("state.json"));
    EXPECT_EQ(state["modified"], true);
    EXPECT_EQ(state["loco"]["es"], 780);

    w = std::make_unique<StudioWindow>(start, "");
    w->show();
    EXPECT_TRUE(w->close()); // unmodified: no question (a box would hang the test)
    w.reset();
}

} // namespace

int main(int argc, char** argv)
{
    // ctest sets the platform; test discovery runs this without it
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
