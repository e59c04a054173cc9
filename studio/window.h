// The studio's window: the gear in the middle, the reverser, the events, the
// valve and oval diagrams and the notch curves in docks round it, the keys,
// and the state written on quitting.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "studio/loco_choice.h"
#include "studio/model.h"

class EventsView;
class GearView;
class PlotView;
class ReverserView;
class QTabWidget;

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

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void build_docks();
    void build_menus(const loco_found& start);
    void add_key(QMenu* menu, const QString& text, const QKeySequence& key,
                 std::function<void()> f);
    void angle_changed();
    void range_changed();
    void step_notch(int dir);
    void turn_crank(double c);
    void show_help();
    void write_state();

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
};
