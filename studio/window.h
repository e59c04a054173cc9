// The studio's window: the gear in the middle, the reverser, the events, the
// valve and oval diagrams and the notch curves in docks round it, the keys,
// and the state written on quitting.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <QUndoStack>

#include <memory>
#include <string>
#include <vector>

#include "studio/command.h"
#include "studio/loco_choice.h"
#include "studio/model.h"
#include "studio/state.h"

class CommandLine;
class equalise_job;
struct eq_result;
class DimensionsView;
class EventsView;
class GearView;
class PlotView;
class ReverserView;
class QTabWidget;
class QToolBar;

// Steps of the keys (degrees).
constexpr double REVERSER_STEP = 0.5, REVERSER_FINE = 0.1, CRANK_STEP = 1.0;
constexpr double ANIMATION_STEP = 3.0; // crank degrees per frame of the animation
constexpr int FRAME_MS = 16;           // the animation's frame period

class StudioWindow : public QMainWindow
{
    Q_OBJECT
  public:
    // The loco found at start-up; state_out, when not empty, is written on quitting.
    StudioWindow(const loco_found& start, std::string state_out, QWidget* parent = nullptr);
    ~StudioWindow() override;

    studio_model& model() { return *model_; }
    EventsView* events_view() const { return events_; }
    ReverserView* reverser_view() const { return reverser_; }
    GearView* gear_view() const { return gear_; }
    bool animating() const { return timer_.isActive(); }
    // Saves the window as studio-NNN.png in the current directory (the next
    // free number); returns the file's name, empty when it could not be written.
    QString save_screenshot();
    // Opens a new design (File > Open Record).
    void open_loco(const locodata& loco, const QString& origin);
    // Sets the lift-arm angle as a key, a click or the wheel does.
    void set_angle(double w);

    // A whole new design as one undoable step named `what` (an applied
    // equalise, a command); the title gains its '*'.
    void apply_design(const locodata& loco, const QString& what);
    // Carries out one command line; false, with the reason in *why and in the
    // status bar, when it is refused (then nothing changed).
    bool run_command(const QString& line, QString* why = nullptr);
    // Runs a script's commands, one a line (blank lines and '#' comments
    // skipped), up to the first refused one: false with "FILE:LINE: reason".
    bool run_script(const QString& path, QString* why);
    // Saves the design under `title` into the data file `file` (empty: the
    // current one); false with the reason, and then the design's saved state
    // is as it was. *said gets the status bar's words.
    bool save_design(const QString& title, const QString& file, QString* said);
    // Lets every worker finish and takes their results (a scripted run's end).
    void settle();
    // Writes the state (--state-out) now, once.
    void write_state();
    // No question on closing with unsaved edits (a scripted run).
    void set_asking(bool ask) { asking_ = ask; }

    // Design > Equalise...: the dialog, modal, whose Apply is one undoable step.
    void open_equalise_dialog();
    // True while the command line's equalise runs.
    bool equalising() const;

    QUndoStack& undo_stack() { return undo_; }
    DimensionsView* dimensions_view() const { return dims_; }
    CommandLine* command_line() const { return command_; }
    QMenu* design_menu() const { return design_menu_; }
    const QString& data_file() const { return data_path_; }
    design_history history() const;

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    friend class DesignStep;
    void show_design(const locodata& loco, int field, const QString& what);
    void edit_dimension(int dim, double v);
    void edit_kind(int piston);
    bool edit(const studio_command& c, const QString& what, QString* why);
    bool refuse(const QString& why, QString* out);
    void ask_save(bool choose_file);
    void ask_export(export_kind what);
    void show_command_line();
    void bars_changed();
    void build_docks();
    void build_menus(const loco_found& start);
    void add_key(QMenu* menu, const QString& text, const QKeySequence& key,
                 std::function<void()> f);
    void angle_changed();
    void range_changed();
    void step_notch(int dir);
    void turn_crank(double c);
    void show_help();
    bool equalise(const std::string& args, const QString& what, QString* why);
    void equalised(const eq_result& r, const QString& what);

    std::unique_ptr<studio_model> model_;
    std::string state_out_;
    bool state_written_ = false;
    QTimer timer_;
    QTimer replot_; // coalesces the diagrams' redraws after a burst of keys
    GearView* gear_ = nullptr;
    ReverserView* reverser_ = nullptr;
    EventsView* events_ = nullptr;
    PlotView* valve_ = nullptr;
    PlotView* ovals_ = nullptr;
    PlotView* notch_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    DimensionsView* dims_ = nullptr;
    CommandLine* command_ = nullptr;
    QToolBar* command_bar_ = nullptr;
    QMenu* design_menu_ = nullptr;
    QUndoStack undo_;
    QString data_path_; // where Save appends
    long saved_record_ = 0;
    bool asking_ = true;
    bool scripting_ = false;               // a script's equalise ends before its next line
    std::unique_ptr<equalise_job> eq_job_; // the command line's equalise
    locodata eq_start_{};                  // the design it started from
};
