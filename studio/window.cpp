// The studio's window.
#include "studio/window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextStream>
#include <QToolBar>
#include <QUndoCommand>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "model/datafile_store.h"
#include "model/glossary.h"
#include "model/record.h"
#include "studio/equalise_command.h"
#include "studio/equalise_dialog.h"
#include "studio/equalise_job.h"
#include "studio/export.h"
#include "studio/views.h"

// --- constants ---

static constexpr int SCREENSHOTS_MAX = 999; // studio-001.png .. studio-999.png
// The pen and brush of every position mark drawn over a plot: the angle line on the notch curves,
// the crank line on the valve plot and the dot on the ovals.
static const QColor CURSOR(204, 26, 26);
// A few showMessage calls leave the timeout out; Qt's default timeout is also 0, so all status bar
// words behave the same way.
static constexpr int MESSAGE_MS = 0; // status bar words stay until the next ones

// Rich text shown by show_help with Qt::RichText; the keys it lists are the ones bound in
// build_menus, so a changed shortcut there needs the same change here.
static const char* const HELP_TEXT =
    "<h3>Keys</h3><table>"
    "<tr><td>Right / Left</td><td>lift-arm angle +/- 0.5 degree</td></tr>"
    "<tr><td>Shift+Right / Shift+Left</td><td>lift-arm angle +/- 0.1 degree</td></tr>"
    "<tr><td>PageUp / PageDown</td><td>the next notch forwards / backwards of the current "
    "angle</td></tr>"
    "<tr><td>Home</td><td>mid gear (0 degrees)</td></tr>"
    "<tr><td>Space</td><td>start / stop the animation</td></tr>"
    "<tr><td>. and ,</td><td>turn the crank by +/- 1 degree</td></tr>"
    "<tr><td>F12</td><td>save the window as studio-NNN.png here</td></tr>"
    "<tr><td>Ctrl+Z / Ctrl+Shift+Z</td><td>undo / redo a change of the design</td></tr>"
    "<tr><td>Ctrl+L</td><td>the command line (Up / Down: earlier commands)</td></tr>"
    "<tr><td>Ctrl+S</td><td>save the design into the data file under a title</td></tr>"
    "<tr><td>F1</td><td>this help</td></tr><tr><td>Ctrl+Q</td><td>quit</td></tr></table>"
    "<h3>Commands</h3><p><tt>NAME VALUE</tt> (a dimension, <tt>es 780</tt>), <tt>kind "
    "piston|slide</tt>, <tt>angle W</tt>, <tt>crank C</tt>, <tt>equalise ...</tt>, <tt>save "
    "TITLE</tt>, <tt>undo</tt>, <tt>redo</tt>, <tt>export ovals|notch|valve|gear|table "
    "FILE</tt>.</p>"
    "<p>Mouse: drag the crank pin (b) to turn the crank; click or wheel on the reverser; "
    "click on the notch curves to set the angle.</p>"
    "<h3>Numbers</h3><p>Lengths are in the record's unit. Angles of an event are crank "
    "degrees from that end's dead centre in the direction of running; % is the piston's "
    "distance from that end in percent of the stroke.</p><ul>"
    "<li><b>lead</b>: the port's opening to steam at the dead centre</li>"
    "<li><b>port opening</b>: the largest opening to steam during the stroke (the valve's "
    "travel past the lap)</li>"
    "<li><b>admission, cut-off, release, compression</b>: where the valve opens to steam, "
    "closes to it, opens to exhaust and closes to it</li>"
    "<li><b>maxdie</b>: the largest distance of the die from the trunnion; <b>die slip</b>: "
    "its range over the revolution</li>"
    "<li><b>front \u2212 back</b>: the difference of the two ends, the cut-off highlighted "
    "beyond the threshold (points of the stroke)</li>"
    "<li><b>mean cut-off</b>: the mean of the two ends' cut-off; the quadrant's notches are "
    "the lift-arm angles of 10 to 80 % by 5</li></ul>"
    "<p>An angle at which the gear cannot be assembled shows no numbers: the views give the "
    "gear's reason and the crank angle where it fails.</p>";

// One change of the design: undoing it shows the design before, redoing the one after.
class DesignStep : public QUndoCommand
{
  public:
    // The step holds two whole designs by value, so undo and redo restore every dimension and the
    // valve kind at once, whatever the edit touched; the text given is what the Edit menu and the
    // status bar show.
    DesignStep(StudioWindow* w, const locodata& before, const locodata& after, int field,
               const QString& what)
        : QUndoCommand(what), w_(w), before_(before), after_(after), field_(field)
    {
    }
    // The status bar reads "Undone: " before the step's text, so an undo reads apart from a redo
    // of the same step.
    void undo() override { w_->show_design(before_, field_, "Undone: " + text()); }
    // QUndoStack::push calls redo at once, so pushing a step is what shows the new design; no
    // caller sets the model itself before pushing.
    void redo() override { w_->show_design(after_, field_, text()); }

  private:
    // Not owned: every step lives in the window's own undo_ stack, so the window outlives it.
    StudioWindow* w_;
    // Each design carries its name too, but show_design keeps the name on show, so undoing never
    // changes the title.
    locodata before_, after_;
    int field_; // the dimension the step edits, or a DimensionsView field constant
};

// --- public routines ---

// The model posts its workers' results through the window's event queue.
StudioWindow::StudioWindow(const loco_found& start, std::string state_out, QWidget* parent)
    : QMainWindow(parent), state_out_(std::move(state_out))
{
    // Each result the model's workers post is queued onto the window's event loop, so the model's
    // hooks and the view updates always run on the window's thread and never inside a worker.
    model_ = std::make_unique<studio_model>([this](std::function<void()> f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    });
    // The views must exist before the model's hooks are set and before open_loco, since the hooks
    // and open_loco call events_, dims_, gear_, notch_ and the diagrams.
    build_docks();
    build_menus(start);
    model_->on_angle = [this] { angle_changed(); };
    model_->on_range = [this] { range_changed(); };
    model_->on_bars = [this] { bars_changed(); };
    // With no data file given by the start-up search, saves go to STUDIO_DATA_FILE until Save As
    // picks another.
    data_path_ =
        QString::fromStdString(start.data_path.empty() ? STUDIO_DATA_FILE : start.data_path);
    // The window title carries a [*] placeholder, so the title shows a mark exactly while the undo
    // stack is off its clean index.
    connect(&undo_, &QUndoStack::cleanChanged, this,
            [this](bool clean) { setWindowModified(!clean); });
    // While Space has the timer running, each tick turns the crank on by ANIMATION_STEP from where
    // it stands.
    timer_.setInterval(FRAME_MS);
    connect(&timer_, &QTimer::timeout, this,
            [this] { turn_crank(model_->crank() + ANIMATION_STEP); });
    // start() on an active single-shot timer restarts it, so several angle changes handled before
    // control returns to the event loop give only one new rendering of the two diagrams.
    replot_.setSingleShot(true);
    replot_.setInterval(0);
    connect(&replot_, &QTimer::timeout, this, [this] {
        valve_->invalidate();
        ovals_->invalidate();
    });
    resize(1280, 800);
    // The first design is opened like any later one: an empty undo stack, nothing modified, and
    // the status bar says where it came from.
    open_loco(start.loco, QString::fromStdString(start.origin));
    model_->enable_bars();
}

StudioWindow::~StudioWindow() = default;

// A new document: nothing to undo, nothing modified.
void StudioWindow::open_loco(const locodata& loco, const QString& origin)
{
    // After clear the empty stack is marked as the clean state, so the newly opened design reads
    // as unmodified and the title's [*] stays hidden.
    undo_.clear();
    undo_.setClean();
    // 0 means no record has been saved since this design was opened; history() reports the value.
    saved_record_ = 0;
    // Set straight into the model and not as a DesignStep, so opening a design is not a step that
    // Undo could take back.
    model_->set_loco(loco);
    setWindowTitle(QString("walschaerts studio - %1[*]").arg(QString::fromLocal8Bit(loco.name)));
    dims_->refresh();
    // A red frame and reason left from the previous design's failed edit would not apply to this
    // one.
    dims_->mark(DimensionsView::NO_FIELD, {});
    gear_->refit();
    statusBar()->showMessage(model_->gear_ok()
                                 ? "Opened " + origin
                                 : "Opened " + origin + ": the gear cannot be set: " +
                                       QString::fromStdString(model_->gear_fault().text));
}

// The model calls on_angle when the angle changes, and angle_changed brings every view to it.
void StudioWindow::set_angle(double w)
{
    model_->set_angle(w);
}

// The next free number; grab() is the window as it is on screen.
QString StudioWindow::save_screenshot()
{
    // The first number with no file in the working folder wins: with studio-001.png and
    // studio-002.png present, the name is studio-003.png; the padding turns 7 into "007".
    QString name;
    for (int n = 1; n <= SCREENSHOTS_MAX; n++) {
        name = QString("studio-%1.png").arg(n, 3, 10, QChar('0'));
        if (!QFile::exists(name))
            break;
        // An empty name after the loop means all SCREENSHOTS_MAX names are taken.
        name.clear();
    }
    // Grabbed before any dialog or file work, so the picture is the window exactly as it stood
    // when the key was pressed.
    const QPixmap shot = grab();
    // whole or not at all: the file appears under its name only once written
    QSaveFile file(name);
    // The empty name is tested first so no file is opened under it; any later failure stops the
    // chain, and a QSaveFile that was never committed drops its temporary file.
    if (name.isEmpty() || !file.open(QIODevice::WriteOnly) || !shot.save(&file, "PNG") ||
        !file.commit()) {
        statusBar()->showMessage(name.isEmpty() ? "No free screenshot name left here"
                                                : "Could not write " + name);
        // An empty string tells the caller no file was written; success returns the name.
        return {};
    }
    statusBar()->showMessage(
        QString("Saved %1 (%2 x %3)").arg(name).arg(shot.width()).arg(shot.height()));
    return name;
}

// Unsaved edits are asked about: saved, discarded, or the window stays.
void StudioWindow::closeEvent(QCloseEvent* e)
{
    // The question is asked only while asking_ is set and the undo stack is off its clean index;
    // otherwise the window closes without a word.
    if (asking_ && !undo_.isClean()) {
        const auto answer = QMessageBox::question(
            this, "walschaerts studio",
            "The design has changes that are not saved. Save them into the data file?",
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
        // The title dialog can be cancelled or the save refused; either way the stack stays off
        // clean, which the next test catches.
        if (answer == QMessageBox::Save)
            ask_save(false);
        // Discard closes at once; Save closes only if the save really left the stack clean, so a
        // failed or cancelled save keeps the window and its edits.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !undo_.isClean())) {
            e->ignore();
            return;
        }
    }
    // No further animation tick can change the crank while the state is written and the window
    // goes.
    timer_.stop();
    // write_state writes at most once, so a script that already wrote the state does not write it
    // again here.
    write_state();
    e->accept();
}

void StudioWindow::apply_design(const locodata& loco, const QString& what)
{
    // NO_FIELD because a whole new design has no single box to frame when it cannot be set.
    undo_.push(new DesignStep(this, model_->loco(), loco, DimensionsView::NO_FIELD, what));
}

void StudioWindow::open_equalise_dialog()
{
    // The dialog hands each design it applies back through apply_design, so every one becomes one
    // undoable step; exec blocks until the dialog closes.
    EqualiseDialog d(
        model_->loco(), [this](const locodata& l, const QString& what) { apply_design(l, what); },
        model_->criterion(), this);
    d.exec();
}

bool StudioWindow::equalising() const
{
    // False also when no equalisation has been started since the window opened.
    return eq_job_ && eq_job_->running();
}

// Parsed in the model layer; carried out here.
bool StudioWindow::run_command(const QString& line, QString* why)
{
    // Any line the parser cannot read is refused with the parser's own words before anything
    // changes.
    studio_command c;
    std::string err;
    if (!parse_command(line.toStdString(), &c, &err))
        return refuse(QString::fromStdString(err), why);
    switch (c.word) {
    case command_word::dimension:
    case command_word::kind:
        // The simplified line is the step's text: "  es   780 " becomes "es 780" in the Edit menu.
        return edit(c, line.simplified(), why);
    case command_word::angle:
        // Angle and crank are views of the design, not changes of it, so neither makes an undo
        // step.
        set_angle(c.value);
        return true;
    case command_word::crank:
        turn_crank(c.value);
        return true;
    case command_word::equalise:
        return equalise(c.text, line.simplified(), why);
    case command_word::save: {
        QString said;
        // An empty file name means the current data file, data_path_.
        if (!save_design(QString::fromStdString(c.text), {}, &said))
            return refuse(said, why);
        return true;
    }
    case command_word::undo:
    case command_word::redo: {
        const bool undo = c.word == command_word::undo;
        // Refused rather than ignored, so a script stops at an undo with nothing left to undo.
        if (undo ? !undo_.canUndo() : !undo_.canRedo())
            return refuse(undo ? "nothing to undo" : "nothing to redo", why);
        undo ? undo_.undo() : undo_.redo();
        return true;
    }
    case command_word::export_file: {
        // The export is drawn at the angle and crank on show, the same as the menu's export.
        const export_request r{c.what, c.text, model_->angle(), model_->crank()};
        std::string err2;
        if (!export_design(model_->loco(), model_->criterion(), r, &err2))
            return refuse("export: " + QString::fromStdString(err2), why);
        statusBar()->showMessage("Exported " + QString::fromStdString(c.text), MESSAGE_MS);
        return true;
    }
    }
    // Reached only if c.word holds a value that no case above handles.
    return refuse("unknown command", why);
}

// The same valve kind and dimensions (a title is no part of the design).
static bool same_design(const locodata& a, const locodata& b)
{
    // The name is left out on purpose: two designs that differ only in title count as one.
    if (a.piston != b.piston)
        return false;
    // Exact comparison of every dimension by its member pointer; a value that differs only in its
    // last bit counts as a change.
    for (int i = 0; i < DIMENSIONS; i++)
        if (a.*dimension_at(i).member != b.*dimension_at(i).member)
            return false;
    return true;
}

// The report's words read by the report's rules. A script waits for the
// result; at the command line the run goes on behind the window, its progress
// in the status bar, and is applied as one step unless the design changed
// meanwhile (then it answers a question no longer asked, and is dropped).
bool StudioWindow::equalise(const std::string& args, const QString& what, QString* why)
{
    // Runs of spaces give no empty words: "equalise  a   b" gives the two words a and b.
    std::vector<std::string> words;
    for (const QString& w : QString::fromStdString(args).split(' ', Qt::SkipEmptyParts))
        words.push_back(w.toStdString());
    eq_options opt;
    std::string err;
    // The options are checked against the design on show, before any job starts.
    if (!equalise_command_options(words, model_->loco(), &opt, &err))
        return refuse(QString::fromStdString(err), why);
    // The job is made on first use and reused; it posts through the window's event queue like the
    // model.
    if (!eq_job_)
        eq_job_ = std::make_unique<equalise_job>([this](std::function<void()> f) {
            QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
        });
    // The design the run starts from, kept to compare against when the result comes back.
    eq_start_ = model_->loco();
    // The callbacks are set anew for every run, so on_done carries this run's command text as the
    // undo step's text.
    eq_job_->on_progress = [this](int evals, double best) {
        statusBar()->showMessage(
            QString("Equalising: %1 evaluations, objective %2").arg(evals).arg(best, 0, 'g', 6));
    };
    eq_job_->on_done = [this, what](const eq_result& r) { equalised(r, what); };
    eq_job_->start(eq_start_, opt);
    // A script needs the result before its next line, so here the call blocks until the job ends
    // and applies the result itself.
    if (scripting_) {
        auto r = std::make_unique<eq_result>();
        // A false finish means the run did not end with a result.
        if (!eq_job_->finish(r.get()))
            return refuse("the equalisation was cancelled", why);
        if (!r->feasible)
            return refuse(QString("the starting design is infeasible: %1").arg(r->why), why);
        equalised(*r, what);
    }
    // At the command line the answer comes back at once; the outcome reaches the status bar later
    // through on_done.
    return true;
}

void StudioWindow::equalised(const eq_result& r, const QString& what)
{
    // Any edit, undo or opened record during the run makes its result answer an old design, so it
    // is not applied.
    if (!same_design(eq_start_, model_->loco())) {
        statusBar()->showMessage("Equalise dropped: the design changed while it ran", MESSAGE_MS);
        return;
    }
    if (!r.feasible) {
        statusBar()->showMessage(
            QString("Equalise: the starting design is infeasible: %1").arg(r.why), MESSAGE_MS);
        return;
    }
    // The whole result is one undoable step, labelled with the command's text.
    apply_design(r.after, what);
    statusBar()->showMessage(QString("Equalised in %1 evaluations: objective %2 to %3")
                                 .arg(r.evals)
                                 .arg(r.f_before, 0, 'g', 6)
                                 .arg(r.f_after, 0, 'g', 6),
                             MESSAGE_MS);
}

// Stops at the first refused line: the rest was written after it.
bool StudioWindow::run_script(const QString& path, QString* why)
{
    // why is written without a null check on every failure path here, so callers must pass a
    // string.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *why = path + ": " + f.errorString();
        return false;
    }
    QTextStream in(&f);
    // While set, equalise waits for its result; the scope guard clears it again on every return,
    // the early ones included.
    scripting_ = true;
    const auto done = qScopeGuard([this] { scripting_ = false; });
    // n counts every line read, comment lines included, so the error names the file's own line: a
    // refused third line gives "path:3: reason".
    for (int n = 1; !in.atEnd(); n++) {
        const QString line = in.readLine();
        if (is_script_comment(line.toStdString()))
            continue;
        QString err;
        if (!run_command(line, &err)) {
            *why = QString("%1:%2: %3").arg(path).arg(n).arg(err);
            return false;
        }
    }
    return true;
}

// Through the data file's own append; the record must read back as written.
bool StudioWindow::save_design(const QString& title, const QString& file, QString* said)
{
    const std::string t = title.toStdString();
    // title_fault returns null for a usable title, else the reason in words.
    if (const char* bad = title_fault(t.c_str())) {
        *said = QString("Not saved: %1 (%2)").arg(bad, title);
        statusBar()->showMessage(*said, MESSAGE_MS);
        return false;
    }
    // A design whose gear cannot be set is never written, so every saved record can be studied.
    if (!model_->design_ok()) {
        *said = "Not saved: the design's gear cannot be set: " +
                QString::fromStdString(model_->design_fault().text);
        statusBar()->showMessage(*said, MESSAGE_MS);
        return false;
    }
    const QString path = file.isEmpty() ? data_path_ : file;
    locodata rec = model_->loco();
    // snprintf cuts the title to fit NAME_LEN with its terminator, so the record's name field can
    // never overflow.
    std::snprintf(rec.name, NAME_LEN, "%s", t.c_str());
    save_place at;
    // The record is appended, never written over an existing one; at tells its number and whether
    // unreadable data came before it.
    const store_status st = append_record(path.toStdString().c_str(), rec, &at);
    if (!st.ok()) {
        *said = QString("Not saved into %1: %2").arg(path, QString::fromStdString(st.why));
        statusBar()->showMessage(*said, MESSAGE_MS);
        return false;
    }
    // After a Save As into another file, later saves go to that file too.
    data_path_ = path;
    // The number goes into history(), which write_state reports.
    saved_record_ = at.number;
    model_->set_title(rec.name);
    setWindowTitle(QString("walschaerts studio - %1[*]").arg(title));
    // The current undo index becomes the clean one, so undoing past this save marks the window
    // modified again.
    undo_.setClean();
    QString offer;
    // Whether the start-up search will list the new record depends only on its number against
    // DATAFILE_OFFERED.
    if (at.number <= DATAFILE_OFFERED)
        offer = QString("walschaerts offers it at start-up (it offers the first %1 readable "
                        "records)")
                    .arg(DATAFILE_OFFERED);
    else
        offer = QString("walschaerts will not offer it at start-up: it offers only the first %1 "
                        "readable records, until records before it are deleted")
                    .arg(DATAFILE_OFFERED);
    *said = QString("Saved %1 as record %2 of %3%4; %5")
                .arg(title)
                .arg(at.number)
                .arg(path,
                     at.ahead_of_unread ? " (ahead of a part of the file that cannot be read)" : "",
                     offer);
    // A save of "K4" as record 3 of a fully readable file P reads "Saved K4 as record 3 of P;
    // walschaerts offers it at start-up (...)".
    statusBar()->showMessage(*said, MESSAGE_MS);
    return true;
}

// Until no worker has a result for the design and angle on show still to come.
void StudioWindow::settle()
{
    // A round of results can set off more work, so the loop waits and handles the queued posts
    // again until nothing for the design and angle on show is still pending or stale.
    for (;;) {
        model_->wait_workers();
        // The workers' results arrive as queued calls, and only processing events runs them and
        // updates the views.
        QCoreApplication::processEvents();
        if (!model_->range_pending() && !model_->bars_stale())
            return;
    }
}

design_history StudioWindow::history() const
{
    // Whether edits are unsaved, how many steps the stack stands at, and the record last saved (0
    // if none).
    return {!undo_.isClean(), undo_.index(), saved_record_};
}

// --- internal routines ---

// The design every step shows: the views, and where it cannot be set, the
// field edited framed red and the reason in the status bar.
void StudioWindow::show_design(const locodata& loco, int field, const QString& what)
{
    locodata d = loco;
    // The name is copied from the design on show, so undo and redo never bring back an older
    // title.
    std::memcpy(d.name, model_->loco().name, NAME_LEN); // a title is no step of the design
    model_->set_loco(d);
    dims_->refresh();
    gear_->refit();
    // Open and edit go through the same test, so a failing step is shown but framed, and the next
    // good step clears the frame.
    if (model_->design_ok()) {
        dims_->mark(DimensionsView::NO_FIELD, {});
        statusBar()->showMessage(what, MESSAGE_MS);
        return;
    }
    const QString why =
        "the gear cannot be set: " + QString::fromStdString(model_->design_fault().text) +
        "; the results on show are the last good design's (Undo returns to it)";
    // field is the box the step edited, so the red frame sits on the value that broke the gear.
    dims_->mark(field, why);
    statusBar()->showMessage(what + ": " + why, MESSAGE_MS);
}

// A value the study core could not take is refused and the box shows the design again.
void StudioWindow::edit_dimension(int dim, double v)
{
    // The same command a typed "NAME VALUE" line builds, so box and command line edit alike.
    studio_command c;
    c.word = command_word::dimension;
    c.dim = dim;
    c.value = v;
    // The step's text is the dimension's name and the value to 10 significant digits, as "es 780";
    // on refusal the box is refreshed so it shows the design's value again rather than the one
    // typed.
    if (!edit(c, QString("%1 %2").arg(GLOSSARY[dim].name).arg(v, 0, 'g', 10), nullptr))
        dims_->refresh();
}

void StudioWindow::edit_kind(int piston)
{
    studio_command c;
    c.word = command_word::kind;
    c.piston = piston;
    // Any positive value reads as piston and anything else as slide.
    if (!edit(c, piston > 0 ? "kind piston" : "kind slide", nullptr))
        dims_->refresh();
}

// One undoable step, unless the design would not change or could not be studied.
bool StudioWindow::edit(const studio_command& c, const QString& what, QString* why)
{
    locodata d;
    std::string err;
    // edited_design builds the new design from the one on show, or says why the value cannot be
    // taken.
    if (!edited_design(model_->loco(), c, &d, &err))
        return refuse(QString::fromStdString(err), why);
    const locodata& now = model_->loco();
    // The same test as same_design, with the name left out.
    bool same = d.piston == now.piston;
    for (int i = 0; i < DIMENSIONS; i++)
        same = same && d.*dimension_at(i).member == now.*dimension_at(i).member;
    // An edit to the value already there makes no step and is not refused, so a script goes on.
    if (same) {
        statusBar()->showMessage(what + ": the design is already so", MESSAGE_MS);
        return true;
    }
    // A kind change frames the kind control, otherwise the edited dimension's box.
    const int field = c.word == command_word::kind ? DimensionsView::KIND_FIELD : c.dim;
    // The push runs DesignStep::redo, which puts the design on show through show_design.
    undo_.push(new DesignStep(this, model_->loco(), d, field, what));
    return true;
}

// Refused in words: the status bar says so, and the caller learns why.
bool StudioWindow::refuse(const QString& why, QString* out)
{
    statusBar()->showMessage("Refused: " + why, MESSAGE_MS);
    // Callers without a use for the reason pass null and get only the status bar words.
    if (out)
        *out = why;
    return false;
}

// The title asked for, then the save; Save As asks for the data file first.
void StudioWindow::ask_save(bool choose_file)
{
    QString file;
    if (choose_file) {
        // Overwrite is not asked about because the record is appended to the chosen file, not
        // written over it.
        file = QFileDialog::getSaveFileName(this, "Save into data file", data_path_, {}, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
        if (file.isEmpty())
            return;
    }
    bool ok = false;
    // The name on show is offered as the default title.
    const QString title = QInputDialog::getText(
        this, "Save the design",
        "Title (one word of at most 19 characters, no blanks):", QLineEdit::Normal,
        QString::fromLocal8Bit(model_->loco().name), &ok);
    // A cancelled title dialog leaves the file and the undo stack as they were.
    if (!ok)
        return;
    QString said;
    // A refused save also gets a box, since the status bar words are easy to miss after a dialog.
    if (!save_design(title, file, &said))
        QMessageBox::warning(this, "walschaerts studio", said);
}

// The file chosen in a dialog, then the same export as the command's.
void StudioWindow::ask_export(export_kind what)
{
    // The table is CSV; every other kind is a plot in one of the listed formats.
    const bool table = what == export_kind::table;
    const QString file = QFileDialog::getSaveFileName(
        this, "Export", {}, table ? "CSV (*.csv)" : "Plots (*.svg *.pdf *.png)");
    if (file.isEmpty())
        return;
    // Drawn at the angle and crank on show, as the command's export is.
    const export_request r{what, file.toStdString(), model_->angle(), model_->crank()};
    std::string why;
    if (!export_design(model_->loco(), model_->criterion(), r, &why))
        QMessageBox::warning(this, "walschaerts studio",
                             "Not exported: " + QString::fromStdString(why));
    else
        statusBar()->showMessage("Exported " + file, MESSAGE_MS);
}

void StudioWindow::show_command_line()
{
    command_bar_->show();
    command_->setFocus();
    // Selecting the whole line lets the next typing replace the last command.
    command_->selectAll();
}

void StudioWindow::bars_changed()
{
    dims_->refresh_bars();
}

// The gear in the middle; the events and notch curves at the right; the
// diagrams and the reverser along the bottom.
void StudioWindow::build_docks()
{
    // The gear view turns the crank through the window, so the diagrams' marks move with it.
    gear_ = new GearView(*model_, this);
    gear_->on_crank = [this](double c) { turn_crank(c); };
    setCentralWidget(gear_);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    // the right column runs the window's full height, so the events table fits
    // whole; the diagrams share the bottom with the gear's width
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

    // Every dock is movable and floatable but cannot be closed; the object name is its key in
    // QMainWindow's saved state.
    const auto dock = [this](const QString& title, QWidget* w, Qt::DockWidgetArea area) {
        auto* d = new QDockWidget(title, this);
        d->setObjectName(title);
        d->setWidget(w);
        d->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        addDockWidget(area, d);
        return d;
    };
    events_ = new EventsView(*model_, this);
    QDockWidget* ev = dock("Events", events_, Qt::RightDockWidgetArea);

    // The factory runs on the window's thread and returns a closure that owns copies of the design
    // and rows, so the rendering never reads the model while it changes.
    notch_ = new PlotView(
        [this]() -> PlotView::render_fn {
            const range_results& r = model_->range();
            // No rows yet means the range worker has not finished, and a gear that cannot be set
            // has no curves at all; each case gets its own words.
            if (!model_->gear_ok() || r.rows.empty()) {
                const std::string why = model_->gear_ok() ? "yet: the curves are being computed"
                                                          : "(the gear cannot be set)";
                return [why](cairo_surface_t*) {
                    return plot_result{plot_fault::nothing_solved, why, {}, {}};
                };
            }
            return [loco = model_->shown_loco(), rows = r.rows](cairo_surface_t* s) {
                plot_target t{"", plot_format::png, 0, 0, s};
                return plot_notch_rows(loco, rows, 0, t);
            };
        },
        [this](QPainter& p, const plot_view& v) {
            // A linear map of the angle onto the plot's width: with x_lo -25, x_hi 25, w 400 and
            // angle 0, the line is 200 pixels right of v.x.
            const double x = v.x + (model_->angle() - v.x_lo) / (v.x_hi - v.x_lo) * v.w;
            p.setPen(QPen(CURSOR, 2));
            p.drawLine(QPointF(x, v.y), QPointF(x, v.y + v.h));
        },
        this);
    // A click on the curves gives its angle straight to set_angle.
    notch_->on_click = [this](double w) { set_angle(w); };
    QDockWidget* nd = dock("Notch curves", notch_, Qt::RightDockWidgetArea);
    // The notch curves sit under the events table in the right column.
    splitDockWidget(ev, nd, Qt::Vertical);

    // the crank as the valve plot's theta: in the direction of running
    const auto theta_of = [this] {
        const double c = model_->crank();
        // In backward gear the crank runs the other way: crank 90 gives theta 270, and crank 0
        // gives 360, which fmod brings back to 0.
        return model_->angle() < 0 ? std::fmod(360.0 - c, 360.0) : c;
    };
    // The plot thread draws from a copy of the gear and the angle as they
    // stand; a gear that cannot be set draws its reason instead.
    const auto gear_plot =
        [this](std::function<plot_result(study_gear&, double, plot_target&)> draw) {
            // Wraps a drawing routine into a factory for PlotView, so the valve plot and the ovals
            // share the copy-and-fault logic.
            return [this, draw]() -> PlotView::render_fn {
                if (!model_->gear_ok())
                    return [why = model_->gear_fault().text](cairo_surface_t*) {
                        return plot_result{plot_fault::unassembled, why, {}, {}};
                    };
                // A copy of the gear as it stands, held by shared_ptr so every copy of the closure
                // shares one copy.
                auto sg = std::make_shared<study_gear>(model_->gear());
                // The angle is taken when the factory runs; the crank is not captured, so turning
                // the crank needs only a repaint of the mark, not a new rendering.
                return [sg, w = model_->angle(), draw](cairo_surface_t* s) {
                    plot_target t{"", plot_format::png, 0, 0, s};
                    return draw(*sg, w, t);
                };
            };
        };
    valve_ = new PlotView(
        gear_plot([](study_gear& sg, double w, plot_target& t) { return plot_valve(sg, w, 0, t); }),
        [theta_of](QPainter& p, const plot_view& v) {
            const double x = v.x + (theta_of() - v.x_lo) / (v.x_hi - v.x_lo) * v.w;
            p.setPen(QPen(CURSOR, 2));
            p.drawLine(QPointF(x, v.y), QPointF(x, v.y + v.h));
        },
        this);
    ovals_ = new PlotView(
        gear_plot([](study_gear& sg, double w, plot_target& t) {
            // Drawn at the single current angle; a note on an otherwise good result is shown as
            // the reason the gear fails, its first note only.
            plot_result r = plot_ovals(sg, {w}, t);
            if (r.fault == plot_fault::none && !r.notes.empty())
                r = {plot_fault::unassembled, r.notes[0], {}, {}};
            return r;
        }),
        [this](QPainter& p, const plot_view& v) {
            double val, pos;
            // No dot where the model gives no valve and piston position for the crank.
            if (!model_->motion_at(model_->crank(), &val, &pos))
                return;
            const double x = v.x + (pos - v.x_lo) / (v.x_hi - v.x_lo) * v.w;
            // The vertical axis is flipped: with y_lo -2, y_hi 2, h 200 and val 1, the dot is 50
            // pixels below v.y.
            const double y = v.y + (v.y_hi - val) / (v.y_hi - v.y_lo) * v.h;
            p.setPen(QPen(CURSOR, 2));
            p.setBrush(CURSOR);
            p.drawEllipse(QPointF(x, y), 6, 6);
        },
        this);
    tabs_ = new QTabWidget(this);
    tabs_->addTab(valve_, "Valve");
    tabs_->addTab(ovals_, "Ovals");
    // Neither tabs nor scroll area take the focus, so the window's keys keep reaching the gear
    // view.
    tabs_->setFocusPolicy(Qt::NoFocus);
    QDockWidget* vd = dock("Valve and ovals", tabs_, Qt::BottomDockWidgetArea);

    dims_ = new DimensionsView(*model_, this);
    dims_->on_edit = [this](int dim, double v) { edit_dimension(dim, v); };
    dims_->on_kind = [this](int piston) { edit_kind(piston); };
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(dims_);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    QDockWidget* dd = dock("Dimensions", scroll, Qt::LeftDockWidgetArea);

    command_ = new CommandLine(this);
    // Typed lines run without asking for the reason; run_command's own status bar words say it.
    command_->on_command = [this](const QString& line) { return run_command(line); };
    // Leaving the line hides it and gives the keys back to the gear view.
    command_->on_leave = [this] {
        command_bar_->hide();
        gear_->setFocus();
    };
    command_bar_ = new QToolBar("Command line", this);
    command_bar_->setObjectName("Command line");
    command_bar_->setMovable(false);
    command_bar_->addWidget(command_);
    addToolBar(Qt::BottomToolBarArea, command_bar_);
    // Hidden until Ctrl+L shows it.
    command_bar_->hide();

    reverser_ = new ReverserView(*model_, this);
    reverser_->on_angle = [this](double w) { set_angle(w); };
    QDockWidget* rd = dock("Reverser", reverser_, Qt::BottomDockWidgetArea);
    // The reverser sits under the valve and ovals tabs, both along the bottom.
    splitDockWidget(vd, rd, Qt::Vertical);
    gear_->setFocus();
    // the docks take their sizes once the window has its own
    QTimer::singleShot(0, this, [this, ev, nd, vd, rd, dd] {
        // Heights of the events table over the notch curves, widths of the right column against
        // the dimensions, and heights of the diagrams over the reverser.
        resizeDocks({ev, nd}, {410, 340}, Qt::Vertical);
        resizeDocks({ev, dd}, {440, 290}, Qt::Horizontal);
        resizeDocks({vd, rd}, {220, 96}, Qt::Vertical);
    });
}

// Every key is a menu action, so that the menus list them too.
void StudioWindow::build_menus(const loco_found& start)
{
    QMenu* file = menuBar()->addMenu("&File");
    QMenu* open = file->addMenu("Open &Record");
    // With no records found the submenu stays but cannot be opened.
    if (start.records.empty())
        open->setEnabled(false);
    // Numbered from 1, so the menu entry and the status bar's "record N" name the same record.
    for (std::size_t i = 0; i < start.records.size(); i++) {
        // Each action keeps its own copy of the record, so opening it later does not depend on
        // start.
        const locodata rec = start.records[i];
        const QString origin =
            QString("%1, record %2").arg(QString::fromStdString(start.data_path)).arg(i + 1);
        open->addAction(QString("%1  %2").arg(i + 1).arg(QString::fromLocal8Bit(rec.name)), this,
                        [this, rec, origin] { open_loco(rec, origin); });
    }
    file->addAction("&Built-in loco", this,
                    [this] { open_loco(builtin_loco(), "the built-in loco"); });
    // Every key goes through add_key so the shortcut also works while the menus are hidden.
    add_key(file, "&Save...", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { ask_save(false); });
    add_key(file, "Save &As (another data file)...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
            [this] { ask_save(true); });
    // The export entries carry no shortcut, so they are plain actions.
    QMenu* exp = file->addMenu("&Export");
    exp->addAction("&Ovals (SVG, PDF, PNG)...", this, [this] { ask_export(export_kind::ovals); });
    exp->addAction("&Notch curves...", this, [this] { ask_export(export_kind::notch); });
    exp->addAction("&Valve motion...", this, [this] { ask_export(export_kind::valve); });
    exp->addAction("&Gear to scale...", this, [this] { ask_export(export_kind::gear); });
    exp->addAction("Notch &table (CSV)...", this, [this] { ask_export(export_kind::table); });
    add_key(file, "Save s&creenshot", Qt::Key_F12, [this] { save_screenshot(); });
    file->addSeparator();
    add_key(file, "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });

    QMenu* edit = menuBar()->addMenu("&Edit");
    // Undo and redo go through run_command, so an empty stack is refused in the status bar as at
    // the command line.
    add_key(edit, "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { run_command("undo"); });
    add_key(edit, "&Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
            [this] { run_command("redo"); });
    add_key(edit, "&Command line", QKeySequence(Qt::CTRL | Qt::Key_L),
            [this] { show_command_line(); });

    // Kept in a member, unlike the other menus.
    design_menu_ = menuBar()->addMenu("&Design");
    design_menu_->addAction("&Equalise...", this, [this] { open_equalise_dialog(); });

    QMenu* rev = menuBar()->addMenu("&Reverser");
    // Each press moves the lift arm by the step from where it stands, through set_angle and the
    // model.
    add_key(rev, "Forward 0.5\u00b0", Qt::Key_Right,
            [this] { set_angle(model_->angle() + REVERSER_STEP); });
    add_key(rev, "Backward 0.5\u00b0", Qt::Key_Left,
            [this] { set_angle(model_->angle() - REVERSER_STEP); });
    add_key(rev, "Forward 0.1\u00b0", QKeySequence(Qt::SHIFT | Qt::Key_Right),
            [this] { set_angle(model_->angle() + REVERSER_FINE); });
    add_key(rev, "Backward 0.1\u00b0", QKeySequence(Qt::SHIFT | Qt::Key_Left),
            [this] { set_angle(model_->angle() - REVERSER_FINE); });
    add_key(rev, "Next notch forward", Qt::Key_PageUp, [this] { step_notch(1); });
    add_key(rev, "Next notch backward", Qt::Key_PageDown, [this] { step_notch(-1); });
    add_key(rev, "Mid gear", Qt::Key_Home, [this] { set_angle(0); });

    QMenu* crank = menuBar()->addMenu("&Crank");
    // Space toggles the animation timer; the crank stays where the last tick left it.
    add_key(crank, "Start / stop", Qt::Key_Space, [this] {
        if (timer_.isActive())
            timer_.stop();
        else
            timer_.start();
    });
    // One crank step at a time, the same route the animation takes.
    add_key(crank, "Turn +1\u00b0", Qt::Key_Period,
            [this] { turn_crank(model_->crank() + CRANK_STEP); });
    add_key(crank, "Turn \u22121\u00b0", Qt::Key_Comma,
            [this] { turn_crank(model_->crank() - CRANK_STEP); });

    QMenu* help = menuBar()->addMenu("&Help");
    add_key(help, "&Keys and numbers", Qt::Key_F1, [this] { show_help(); });
}

// A window-wide shortcut: it works whichever view has the focus.
void StudioWindow::add_key(QMenu* menu, const QString& text, const QKeySequence& key,
                           std::function<void()> f)
{
    QAction* a = menu->addAction(text);
    a->setShortcut(key);
    // WindowShortcut lets the key work whichever child of the window has the focus.
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a); // stays live while the menu bar is hidden
    // The lambda takes no arguments, so triggered's checked flag is dropped.
    connect(a, &QAction::triggered, this, std::move(f));
}

// Every view follows the angle in the same frame; the diagrams redraw once a
// burst of keys is over.
void StudioWindow::angle_changed()
{
    // The cheap views follow at once; replot_ restarts, so the two diagrams render again only
    // after the queued changes are handled.
    events_->refresh();
    dims_->refresh_bars();
    reverser_->update();
    notch_->update();
    gear_->refit();
    replot_.start();
}

void StudioWindow::range_changed()
{
    // New range results mean new notch curves, so that plot renders again; the reverser repaints
    // with them.
    reverser_->update();
    notch_->invalidate();
}

// The notches come from the worker; until they do there is nowhere to go.
void StudioWindow::step_notch(int dir)
{
    double w;
    // next_notch gives the notch next to the current angle in the given direction, if there is
    // one.
    if (model_->next_notch(dir, &w))
        set_angle(w);
    else
        statusBar()->showMessage(model_->range_pending() ? "The notches are still being computed"
                                 : dir > 0               ? "No notch further forward"
                                                         : "No notch further backward");
}

// The crank turns the gear and moves the marks on the diagrams.
void StudioWindow::turn_crank(double c)
{
    // A crank change moves the gear and the marks only; the valve and ovals plots keep their
    // rendering, since it was drawn from the angle alone.
    model_->set_crank(c);
    gear_->update();
    valve_->update();
    ovals_->update();
}

void StudioWindow::show_help()
{
    // Modal, with only Close; the text is rich text so its tables and lists show.
    QMessageBox box(QMessageBox::NoIcon, "walschaerts studio: keys and numbers", HELP_TEXT,
                    QMessageBox::Close, this);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

// Once, however the window closes or the script ends.
void StudioWindow::write_state()
{
    // No state file was asked for, or it is written already; a script's end and the window's close
    // can each call this.
    if (state_out_.empty() || state_written_)
        return;
    // Set before writing, so even a failed write is not tried again.
    state_written_ = true;
    std::ofstream out(state_out_, std::ios::binary | std::ios::trunc);
    // Indented by two spaces, non-ASCII kept as is, and bad UTF-8 replaced rather than throwing.
    out << studio_state(*model_, history())
               .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
        << '\n';
    out.close();
    // The stream's state after close covers both a failed open and a failed write.
    if (!out)
        std::fprintf(stderr, "walschaerts-studio: cannot write %s\n", state_out_.c_str());
}
