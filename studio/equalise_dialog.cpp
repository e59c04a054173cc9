// The equalise dialog: its fields become the equalise command's words, so the
// dialog and the command line run the same options by the same rules.
#include "studio/equalise_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "model/glossary.h"
#include "model/record.h"
#include "studio/equalise_command.h"
#include "study/equalise_request.h"

// --- constants ---

enum dim_column { DIM_NAME, DIM_VALUE, DIM_LOWER, DIM_UPPER, DIM_COLUMNS };
constexpr int RESULT_COLUMNS = 10;  // target, direction, then 4 before and 4 after
constexpr double WEIGHT_MOST = 1e6; // the spin boxes' top
constexpr int WEIGHT_DECIMALS = 3;
constexpr int LENGTH_DECIMALS = 6; // the data file's

// --- internal declarations ---

static QString number_text(double v);
static QTableWidgetItem* fixed_item(const QString& text);

// --- public routines ---

EqualiseDialog::EqualiseDialog(const locodata& loco, apply_design_fn apply, int criterion,
                               QWidget* parent)
    : QDialog(parent), loco_(loco), apply_(std::move(apply)), criterion_(criterion),
      job_([this](std::function<void()> f) {
          // Queued, so each progress or result the worker posts runs later on this dialog's thread
          // through its event loop, never inside the worker.
          QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
      }),
      result_(std::make_unique<eq_result>())
{
    setWindowTitle(tr("Equalise %1").arg(QString::fromLatin1(loco.name)));
    // A default-built request is the report's defaults; the fields start from it, and
    // command_words compares against it so that only changed values are sent.
    const eq_request defaults;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Dimensions to vary, and their bounds:"), this));
    // Creates dims_ and fills lower0_ and upper0_, so it must come before dims_ is added and
    // before command_words reads those bounds.
    build_dimensions();
    layout->addWidget(dims_);

    auto* form = new QFormLayout;
    QStringList targets;
    for (double t : defaults.targets)
        targets << number_text(t);
    // Shown comma-joined in number_text form; command_words sends this text as --targets after
    // removing spaces.
    targets_ = new QLineEdit(targets.join(','), this);
    targets_->setObjectName("targets");
    targets_->setToolTip(tr("Cut-offs aimed at, percent of the stroke, forward and backward"));
    form->addRow(tr("Target cut-offs (%):"), targets_);
    auto weight_box = [this](double v, const char* name, const QString& tip) {
        auto* b = new QDoubleSpinBox(this);
        b->setObjectName(name);
        b->setRange(0, WEIGHT_MOST);
        b->setDecimals(WEIGHT_DECIMALS);
        b->setValue(v);
        b->setToolTip(tip);
        return b;
    };
    lead_weight_ = weight_box(defaults.lead_weight, "lead_weight",
                              tr("Weight of the squared lead imbalance, front less back"));
    form->addRow(tr("Lead weight:"), lead_weight_);
    spread_weight_ =
        weight_box(defaults.lead_spread_weight, "lead_spread_weight",
                   tr("Weight of the squared spread of lead over the targets (per mille of "
                      "the stroke); 0 lets the lead drift"));
    form->addRow(tr("Lead spread weight:"), spread_weight_);
    hold_ = new QCheckBox(tr("Hold the lead of each end at each target"), this);
    hold_->setObjectName("hold_lead");
    hold_->setChecked(defaults.hold_lead);
    form->addRow(QString(), hold_);
    // The default tolerance, the constant fraction times twice |ab|; it is kept so command_words
    // can tell whether the box was changed, and the box starts at it.
    tolerance0_ = EQ_LEAD_TOL_OF_STROKE * 2 * std::fabs(loco.ab);
    tolerance_ = new QDoubleSpinBox(this);
    tolerance_->setObjectName("lead_tolerance");
    tolerance_->setDecimals(LENGTH_DECIMALS);
    tolerance_->setRange(0, WEIGHT_MOST);
    tolerance_->setValue(tolerance0_);
    // Enabled only while the lead is held; the toggled connection below keeps the two in step.
    tolerance_->setEnabled(defaults.hold_lead);
    tolerance_->setToolTip(tr("How far a held lead may move (length; 0.1 % of the stroke)"));
    form->addRow(tr("Lead tolerance:"), tolerance_);
    connect(hold_, &QCheckBox::toggled, tolerance_, &QWidget::setEnabled);
    max_evals_ = new QSpinBox(this);
    max_evals_->setObjectName("max_evals");
    // The box cannot go outside the command's own range for the evaluation count.
    max_evals_->setRange(EQ_EVALS_LEAST, EQ_EVALS_MOST);
    max_evals_->setValue(defaults.max_evals);
    form->addRow(tr("Evaluations at most:"), max_evals_);
    layout->addLayout(form);

    auto* run_row = new QHBoxLayout;
    run_ = new QPushButton(tr("Run"), this);
    run_->setObjectName("run");
    cancel_ = new QPushButton(tr("Cancel run"), this);
    cancel_->setObjectName("cancel");
    // Run and Cancel are always enabled oppositely: run() swaps them, and cancel_run and
    // show_result swap them back.
    cancel_->setEnabled(false);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("progress");
    progress_->setValue(0);
    run_row->addWidget(run_);
    run_row->addWidget(progress_, 1);
    run_row->addWidget(cancel_);
    layout->addLayout(run_row);
    status_ = new QLabel(this);
    status_->setObjectName("status");
    status_->setWordWrap(true);
    layout->addWidget(status_);

    table_ = new QTableWidget(0, RESULT_COLUMNS, this);
    table_->setObjectName("before_after");
    table_->setHorizontalHeaderLabels(
        {tr("target %"), tr("direction"), tr("front cut\nbefore"), tr("back cut\nbefore"),
         tr("front cut\nafter"), tr("back cut\nafter"), tr("front lead\nbefore"),
         tr("back lead\nbefore"), tr("front lead\nafter"), tr("back lead\nafter")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // room for the forward targets at a glance, not one row behind a scroll bar
    constexpr int RESULT_ROWS_SHOWN = 5;
    // Header height plus five default rows.
    table_->setMinimumHeight(table_->horizontalHeader()->sizeHint().height() +
                             RESULT_ROWS_SHOWN * table_->verticalHeader()->defaultSectionSize());
    layout->addWidget(table_, 1);
    ended_ = new QLabel(this);
    ended_->setObjectName("ended");
    ended_->setWordWrap(true);
    layout->addWidget(ended_);

    auto* buttons = new QDialogButtonBox(this);
    apply_button_ = buttons->addButton(QDialogButtonBox::Apply);
    apply_button_->setObjectName("apply");
    // Stays disabled until a finished run has changed at least one varied dimension.
    apply_button_->setEnabled(false);
    discard_ = buttons->addButton(QDialogButtonBox::Discard);
    discard_->setObjectName("discard");
    layout->addWidget(buttons);

    connect(run_, &QPushButton::clicked, this, [this] { run(); });
    connect(cancel_, &QPushButton::clicked, this, &EqualiseDialog::cancel_run);
    connect(apply_button_, &QPushButton::clicked, this, &EqualiseDialog::apply);
    connect(discard_, &QPushButton::clicked, this, &QDialog::reject);
    // Closed by Escape or the title bar while running: the run is dropped too.
    connect(this, &QDialog::finished, this, [this] {
        if (job_.running())
            cancel_run();
    });
    // Both are reached only through the queued post, so they touch the widgets on this thread.
    job_.on_progress = [this](int evals, double best) { show_progress(evals, best); };
    job_.on_done = [this](const eq_result& r) { show_result(r); };
    // wide enough for the ten columns of the before and after, tall enough
    // for a few dimensions and a few targets at once
    constexpr int WIDTH_AT_LEAST = 1010, HEIGHT_AT_LEAST = 760;
    // std::max keeps any larger size the layout already asked for.
    resize(std::max(width(), WIDTH_AT_LEAST), std::max(height(), HEIGHT_AT_LEAST));
}

EqualiseDialog::~EqualiseDialog() = default; // the job stops its run and joins

// Names checked, then only what was changed from a default, so that an
// untouched dialog runs exactly the report's defaults.
std::vector<std::string> EqualiseDialog::command_words() const
{
    const eq_request defaults;
    // For example, defaults varying dimensions 3 and 1 give the order 3, 1, 0, 2, 4 and onward, so
    // an untouched dialog names them in the report's order.
    std::vector<int> order; // the report's defaults in its order, then the rest as the record's
    for (const std::string& name : defaults.vary)
        order.push_back(dimension_index(name));
    for (int i = 0; i < DIMENSIONS; i++)
        if (std::find(order.begin(), order.end(), i) == order.end())
            order.push_back(i);
    std::vector<std::string> words, bounds;
    for (int i : order) {
        const QTableWidgetItem* name = dims_->item(i, DIM_NAME);
        // An unchecked dimension sends neither its name nor its bounds.
        if (name->checkState() != Qt::Checked)
            continue;
        words.push_back(dimension_at(i).name);
        const QString lo = dims_->item(i, DIM_LOWER)->text().trimmed();
        const QString hi = dims_->item(i, DIM_UPPER)->text().trimmed();
        // Compared as text with the default's number_text; if either end differs, both ends are
        // sent, as in name=1.4:2.5.
        if (lo != number_text(lower0_[i]) || hi != number_text(upper0_[i]))
            bounds.push_back(std::string(dimension_at(i).name) + "=" + lo.toStdString() + ":" +
                             hi.toStdString());
    }
    // No dimension checked: an empty --vary is sent so that the command refuses it and run() shows
    // why, rather than falling back to the default names.
    if (words.empty())
        words = {"--vary", ""}; // refused in the command's words
    for (const std::string& b : bounds) {
        words.push_back("--bounds");
        words.push_back(b);
    }
    words.push_back("--targets");
    // The targets are always sent; removing spaces turns "10, 20" into the single word "10,20".
    words.push_back(targets_->text().remove(' ').toStdString());
    // Exact comparison: any value other than the default is sent.
    if (lead_weight_->value() != defaults.lead_weight)
        words.insert(words.end(),
                     {"--lead-weight", number_text(lead_weight_->value()).toStdString()});
    if (spread_weight_->value() != defaults.lead_spread_weight)
        words.insert(words.end(),
                     {"--lead-spread-weight", number_text(spread_weight_->value()).toStdString()});
    if (hold_->isChecked()) {
        words.push_back("--hold-lead");
        // The box rounds tolerance0_ to six decimals, so differences under half a unit of the last
        // one count as unchanged; 0.01234567 shows as 0.012346, a difference of about 3.3e-7,
        // below 5e-7, so nothing is sent.
        if (std::fabs(tolerance_->value() - tolerance0_) > std::pow(10.0, -LENGTH_DECIMALS) / 2)
            words.insert(words.end(),
                         {"--lead-tolerance", number_text(tolerance_->value()).toStdString()});
    }
    if (max_evals_->value() != defaults.max_evals)
        words.insert(words.end(), {"--max-evals", std::to_string(max_evals_->value())});
    // The criterion has no widget; it comes from the constructor and is sent only when it differs
    // from the default.
    if (criterion_ != defaults.criterion)
        words.insert(words.end(), {"--ro-criterion", std::to_string(criterion_)});
    return words;
}

bool EqualiseDialog::run()
{
    eq_options opt;
    std::string why;
    // Parsed by the command line's own routine, so a refusal here matches the command's; on
    // failure only the status line changes.
    if (!equalise_command_options(command_words(), loco_, &opt, &why)) {
        status_->setText(tr("Cannot run: %1").arg(QString::fromStdString(why)));
        return false;
    }
    // Cleared so that outcome() and apply() see no earlier result while this run goes.
    done_ = false;
    // The parsed indices, in the run's order; show_result pairs them with the result's at_bound
    // entries.
    ran_vary_ = opt.vary;
    QStringList names;
    for (int i : opt.vary)
        names << QString::fromLatin1(dimension_at(i).name);
    ran_what_ = tr("Equalise %1").arg(names.join(", "));
    table_->setRowCount(0);
    ended_->clear();
    apply_button_->setEnabled(false);
    // The bar's top is the evaluation limit; show_progress clamps to it.
    progress_->setRange(0, opt.max_evals);
    progress_->setValue(0);
    status_->setText(tr("Equalising..."));
    run_->setEnabled(false);
    cancel_->setEnabled(true);
    // The job cancels any earlier run itself, so nothing from that run reaches this dialog.
    job_.start(loco_, opt);
    return true;
}

// --- internal routines ---

// One row a dimension: checkable name with its meaning, value, bounds.
void EqualiseDialog::build_dimensions()
{
    const eq_request defaults;
    dims_ = new QTableWidget(DIMENSIONS, DIM_COLUMNS, this);
    dims_->setObjectName("dimensions");
    dims_->setHorizontalHeaderLabels({tr("vary"), tr("value"), tr("lower"), tr("upper")});
    dims_->verticalHeader()->hide();
    dims_->horizontalHeader()->setStretchLastSection(true);
    constexpr int DIM_ROWS_SHOWN = 6;
    dims_->setMinimumHeight(dims_->horizontalHeader()->sizeHint().height() +
                            DIM_ROWS_SHOWN * dims_->verticalHeader()->defaultSectionSize());
    // Reused for every dimension: each eq_vary call appends that dimension's default bounds, so
    // back() is the pair just added, and lower0_ and upper0_ end up indexed by dimension.
    eq_options bounds{};
    for (int i = 0; i < DIMENSIONS; i++) {
        eq_vary(bounds, loco_, i);
        lower0_.push_back(bounds.lower.back());
        upper0_.push_back(bounds.upper.back());
        auto* name = new QTableWidgetItem(QString::fromLatin1(dimension_at(i).name));
        // Checkable but not editable; the bound cells keep the default flags and are editable, and
        // the value cell is fixed.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        const bool vary = std::find(defaults.vary.begin(), defaults.vary.end(),
                                    dimension_at(i).name) != defaults.vary.end();
        name->setCheckState(vary ? Qt::Checked : Qt::Unchecked);
        // The glossary is read at the same index as dimension_at.
        name->setToolTip(QString::fromUtf8(GLOSSARY[i].meaning));
        dims_->setItem(i, DIM_NAME, name);
        // The dimension's current value, read through its pointer to member.
        dims_->setItem(i, DIM_VALUE, fixed_item(number_text(loco_.*dimension_at(i).member)));
        dims_->setItem(i, DIM_LOWER, new QTableWidgetItem(number_text(lower0_[i])));
        dims_->setItem(i, DIM_UPPER, new QTableWidgetItem(number_text(upper0_[i])));
    }
    dims_->resizeColumnsToContents();
}

// The run delivers nothing more; the dialog is as before it.
void EqualiseDialog::cancel_run()
{
    // Marks the run over, so anything it posts later is dropped.
    job_.cancel();
    run_->setEnabled(true);
    cancel_->setEnabled(false);
    progress_->setValue(0);
    status_->setText(tr("Cancelled: nothing changed."));
}

void EqualiseDialog::show_progress(int evals, double best)
{
    // Clamped so that the bar stays within its range.
    progress_->setValue(std::min(evals, progress_->maximum()));
    status_->setText(tr("Evaluation %1, best objective %2").arg(evals).arg(best, 0, 'g', 8));
}

// Before and after per target, the objective and where the dimensions ended.
void EqualiseDialog::show_result(const eq_result& r)
{
    // Reached once, for the current run only, when it was not cancelled.
    run_->setEnabled(true);
    cancel_->setEnabled(false);
    progress_->setValue(progress_->maximum());
    *result_ = r;
    done_ = true;
    // Infeasible: the table stays empty from run() and Apply stays disabled.
    if (!r.feasible) {
        status_->setText(
            tr("The starting design is infeasible: %1").arg(QString::fromLatin1(r.why)));
        return;
    }
    status_->setText(tr("Objective before %1, after %2 (%3 evaluations, %4 infeasible)")
                         .arg(r.f_before, 0, 'g', 8)
                         .arg(r.f_after, 0, 'g', 8)
                         .arg(r.evals)
                         .arg(r.infeasible));
    // The before and after rows are paired by index and sized from the before rows.
    const int n = static_cast<int>(r.rows_before.size());
    table_->setRowCount(n);
    for (int i = 0; i < n; i++) {
        const cut_point& b = r.rows_before[i];
        const cut_point& a = r.rows_after[i];
        table_->setItem(i, 0, fixed_item(number_text(b.percent)));
        table_->setItem(i, 1, fixed_item(b.dir > 0 ? tr("forward") : tr("backward")));
        for (int k = 0; k < 2; k++) {
            // end[0] is the front and end[1] the back, as in the headers; cut-offs use three
            // decimals and leads four.
            table_->setItem(i, 2 + k, fixed_item(QString::number(b.at.end[k].cutoff.pct, 'f', 3)));
            table_->setItem(i, 4 + k, fixed_item(QString::number(a.at.end[k].cutoff.pct, 'f', 3)));
            table_->setItem(i, 6 + k, fixed_item(QString::number(b.at.end[k].lead, 'f', 4)));
            table_->setItem(i, 8 + k, fixed_item(QString::number(a.at.end[k].lead, 'f', 4)));
        }
    }
    table_->resizeColumnsToContents();
    QStringList at, changed;
    // Bounded by both sizes, because at_bound runs parallel to the varied dimensions in the run's
    // order.
    for (std::size_t k = 0; k < ran_vary_.size() && k < r.at_bound.size(); k++) {
        const record_dimension d = dimension_at(ran_vary_[k]);
        // Exact comparison: any change, however small, is listed and enables Apply.
        if (r.after.*d.member != r.before.*d.member)
            changed << tr("%1 %2 → %3")
                           .arg(QString::fromLatin1(d.name))
                           .arg(number_text(r.before.*d.member))
                           .arg(number_text(r.after.*d.member));
        // Negative means the lower bound, positive the upper, and zero neither.
        if (r.at_bound[k] != 0)
            at << tr("%1 at its %2 bound")
                      .arg(QString::fromLatin1(d.name))
                      .arg(r.at_bound[k] < 0 ? tr("lower") : tr("upper"));
    }
    ended_->setText(
        (changed.isEmpty() ? tr("No dimension changed: the start is the best design found.")
                           : tr("Changed: %1.").arg(changed.join(", "))) +
        "\n" +
        (at.isEmpty() ? tr("No dimension ended at a bound.")
                      : tr("Ended at a bound: %1 (it may want more room).").arg(at.join(", "))));
    apply_button_->setEnabled(!changed.isEmpty());
}

// The new design to the window, once.
void EqualiseDialog::apply()
{
    // Apply is normally disabled in these cases; the guard makes a direct call do nothing.
    if (!done_ || !result_->feasible)
        return;
    // With no callback the dialog still closes as accepted.
    if (apply_)
        apply_(result_->after, ran_what_);
    accept();
}

// A number in full, without trailing zeros.
static QString number_text(double v)
{
    // Fifteen significant digits, with the 'g' format dropping trailing zeros, so 2.5 gives "2.5";
    // command_words compares bound text in this same form.
    return QString::number(v, 'g', 15);
}

static QTableWidgetItem* fixed_item(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Enabled only: neither editable nor selectable.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}
