// The equalise dialog on the offscreen platform: untouched it asks for the
// report's defaults; a short run fills the before / after table and Apply
// hands the after-design to the window's callback; a cancelled run, or
// Discard (which drops a run under way), applies nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <string>
#include <vector>

#include "model/loco.h"
#include "model/record.h"
#include "studio/equalise_dialog.h"

namespace
{

constexpr int RUN_WAIT_MS = 120000; // a short equalise on a slow, shared machine
constexpr int SETTLE_MS = 300;      // long enough for a cancelled run's posts to arrive

// What the window's callback was handed.
struct applied {
    int calls = 0;
    locodata loco{};
    QString what;
    apply_design_fn fn()
    {
        return [this](const locodata& l, const QString& w) {
            calls++;
            loco = l;
            what = w;
        };
    }
};

template <class T> T* child(QWidget& d, const char* name)
{
    T* w = d.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(StudioEqualiseDialog, UntouchedItAsksForTheReportsDefaults)
{
    applied got;
    EqualiseDialog d(builtin_loco(), got.fn());
    EXPECT_EQ(d.command_words(),
              (std::vector<std::string>{"es", "cs", "d1c", "tm", "--targets", "15,25,40,60,75"}));
    QTableWidget* dims = child<QTableWidget>(d, "dimensions");
    ASSERT_EQ(dims->rowCount(), DIMENSIONS);
    for (int i = 0; i < DIMENSIONS; i++)
        EXPECT_FALSE(dims->item(i, 0)->toolTip().isEmpty()) << dimension_at(i).name;
    // A bound edited, a dimension added, the lead held: each becomes its word.
    const int es = dimension_index("es"), yg = dimension_index("yg");
    dims->item(es, 2)->setText("760");
    dims->item(yg, 0)->setCheckState(Qt::Checked);
    child<QCheckBox>(d, "hold_lead")->setChecked(true);
    EXPECT_EQ(d.command_words(),
              (std::vector<std::string>{"es", "cs", "d1c", "tm", "yg", "--bounds", "es=760:813.75",
                                        "--targets", "15,25,40,60,75", "--hold-lead"}));
}

TEST(StudioEqualiseDialog, ARunFillsBeforeAndAfterAndApplyHandsOverTheAfterDesign)
{
    applied got;
    EqualiseDialog d(builtin_loco(), got.fn());
    d.show();
    QTableWidget* dims = child<QTableWidget>(d, "dimensions");
    for (const char* name : {"cs", "d1c"})
        dims->item(dimension_index(name), 0)->setCheckState(Qt::Unchecked);
    child<QLineEdit>(d, "targets")->setText("25, 50");
    child<QSpinBox>(d, "max_evals")->setValue(12);
    QPushButton* apply = child<QPushButton>(d, "apply");
    EXPECT_FALSE(apply->isEnabled());
    QTest::mouseClick(child<QPushButton>(d, "run"), Qt::LeftButton);
    EXPECT_TRUE(d.running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.outcome() != nullptr; }, RUN_WAIT_MS));
    const eq_result& r = *d.outcome();
    ASSERT_TRUE(r.feasible) << r.why;

    QTableWidget* t = child<QTableWidget>(d, "before_after");
    ASSERT_EQ(t->rowCount(), 4) << "two targets, forward and backward";
    for (int row = 0; row < t->rowCount(); row++)
        for (int col = 0; col < t->columnCount(); col++)
            ASSERT_NE(t->item(row, col), nullptr) << row << " " << col;
    EXPECT_EQ(t->item(0, 0)->text(), "25");
    EXPECT_EQ(t->item(3, 1)->text(), "backward");
    EXPECT_EQ(t->item(0, 4)->text(), QString::number(r.rows_after[0].at.end[0].cutoff.pct, 'f', 3));
    EXPECT_EQ(t->item(2, 7)->text(), QString::number(r.rows_before[2].at.end[1].lead, 'f', 4));
    EXPECT_FALSE(child<QLabel>(d, "ended")->text().isEmpty());

    ASSERT_TRUE(apply->isEnabled()) << "a run this short still moves something";
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_EQ(got.calls, 1);
    for (int i = 0; i < DIMENSIONS; i++)
        EXPECT_EQ(got.loco.*dimension_at(i).member, r.after.*dimension_at(i).member)
            << dimension_at(i).name;
    EXPECT_TRUE(got.loco.es != builtin_loco().es || got.loco.tm != builtin_loco().tm);
    EXPECT_EQ(got.what, "Equalise es, tm");
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(StudioEqualiseDialog, CancelAndDiscardApplyNothing)
{
    applied got;
    EqualiseDialog d(builtin_loco(), got.fn());
    d.show();
    child<QSpinBox>(d, "max_evals")->setValue(100000);
    QTest::mouseClick(child<QPushButton>(d, "run"), Qt::LeftButton);
    ASSERT_TRUE(d.running());
    QPushButton* cancel = child<QPushButton>(d, "cancel");
    EXPECT_TRUE(cancel->isEnabled());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(d.running());
    QTest::qWait(SETTLE_MS);
    EXPECT_EQ(d.outcome(), nullptr);
    EXPECT_EQ(child<QTableWidget>(d, "before_after")->rowCount(), 0);
    EXPECT_FALSE(child<QPushButton>(d, "apply")->isEnabled());
    // Discarded while a second run is under way: that run is dropped too.
    QTest::mouseClick(child<QPushButton>(d, "run"), Qt::LeftButton);
    ASSERT_TRUE(d.running());
    QTest::mouseClick(child<QPushButton>(d, "discard"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(d.running());
    QTest::qWait(SETTLE_MS);
    EXPECT_EQ(d.outcome(), nullptr);
    EXPECT_EQ(got.calls, 0);
}

// Values the command refuses are refused here in its words, and nothing runs.
TEST(StudioEqualiseDialog, ValuesThatCannotBeUsedAreRefusedBeforeARun)
{
    applied got;
    EqualiseDialog d(builtin_loco(), got.fn());
    child<QTableWidget>(d, "dimensions")->item(dimension_index("es"), 2)->setText("790");
    EXPECT_FALSE(d.run());
    EXPECT_FALSE(d.running());
    EXPECT_TRUE(child<QLabel>(d, "status")->text().contains("the start must be a candidate"))
        << child<QLabel>(d, "status")->text().toStdString();
}

} // namespace
