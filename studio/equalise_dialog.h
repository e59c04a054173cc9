// Design > Equalise...: the dimensions to vary and their bounds, the target
// cut-offs and the lead's protection, with the report's defaults; Run on a
// worker with progress and Cancel; then before / after per target and where
// the varied dimensions ended; Apply hands the new design to the window.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/loco.h"
#include "studio/equalise_job.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

// What Apply calls: the design after, and a line saying what made it.
using apply_design_fn = std::function<void(const locodata&, const QString& what)>;

class EqualiseDialog : public QDialog
{
    Q_OBJECT
  public:
    // criterion answers a record with ro = 0, as the model does.
    EqualiseDialog(const locodata& loco, apply_design_fn apply, int criterion = 1,
                   QWidget* parent = nullptr);
    ~EqualiseDialog() override;

    // The command's words for what the dialog shows (the dimensions checked,
    // bounds and lead values changed from their defaults), as `equalise` takes them.
    std::vector<std::string> command_words() const;
    // Starts the run the dialog shows; false, with the reason shown, when its
    // values cannot be used.
    bool run();
    bool running() const { return job_.running(); }
    // The result shown, when a run has finished.
    const eq_result* outcome() const { return done_ ? result_.get() : nullptr; }

  private:
    void build_dimensions();
    void cancel_run();
    void show_progress(int evals, double best);
    void show_result(const eq_result& r);
    void apply();

    locodata loco_;
    apply_design_fn apply_;
    int criterion_;
    equalise_job job_;
    std::unique_ptr<eq_result> result_;
    bool done_ = false;
    std::vector<int> ran_vary_;           // the dimensions of the run shown
    QString ran_what_;                    // and its words for Apply
    std::vector<double> lower0_, upper0_; // the default bounds, per dimension
    double tolerance0_ = 0;
    QTableWidget* dims_ = nullptr;
    QLineEdit* targets_ = nullptr;
    QDoubleSpinBox* lead_weight_ = nullptr;
    QDoubleSpinBox* spread_weight_ = nullptr;
    QCheckBox* hold_ = nullptr;
    QDoubleSpinBox* tolerance_ = nullptr;
    QSpinBox* max_evals_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* ended_ = nullptr;
    QPushButton* apply_button_ = nullptr;
    QPushButton* discard_ = nullptr;
};
