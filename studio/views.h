// The studio's views: each shows the model and sends it commands, and holds
// nothing of the design itself.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <thread>

#include "plot/plots.h"
#include "studio/model.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTableWidget;

// The gear moving: the linkage to scale with its pins lettered, the link and
// its die, and an inset of the valve over its ports. Drawn with QPainter, as
// fast as a frame must be; dragging the crank pin turns the crank.
class GearView : public QWidget
{
    Q_OBJECT
  public:
    explicit GearView(studio_model& m, QWidget* parent = nullptr);
    // The whole view at the model's crank angle, onto any painter of that size.
    void paint_to(QPainter& p, const QSize& size);
    // The design or the angle changed: the drawing's scale is found anew.
    void refit();
    std::function<void(double)> on_crank; // the crank dragged to this angle

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    QPointF to_screen(double x, double y) const;
    double crank_under(QPointF pos) const;
    studio_model& m_;
    bool fitted_ = false;
    double x0_ = 0, x1_ = 1, y0_ = 0, y1_ = 1; // the model's extent over a revolution
    double scale_ = 1, ox_ = 0, oy_ = 0;       // model to screen
    double phi0_ = 0, sense_ = 1;              // the crank pin's direction at crank 0, turning
    bool dragging_ = false;
};

// The reverser's quadrant: full backward to full forward, the angles that
// cannot be assembled greyed, the notches labelled, the current angle.
class ReverserView : public QWidget
{
    Q_OBJECT
  public:
    explicit ReverserView(studio_model& m, QWidget* parent = nullptr);
    std::function<void(double)> on_angle; // clicked or wheeled to this angle
    QSize sizeHint() const override { return {900, 96}; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

  private:
    double x_of(double w) const;
    double w_of(double x) const;
    studio_model& m_;
};

// Both ends' notch row at the current angle, front - back with the cut-off
// imbalance highlighted beyond a threshold, and explain's verdict.
class EventsView : public QWidget
{
    Q_OBJECT
  public:
    explicit EventsView(studio_model& m, QWidget* parent = nullptr);
    void refresh();
    static const int ROWS; // lead, port opening, the four events (deg, %), maxdie, die slip
    QTableWidget* table() const { return table_; }
    QLabel* verdict() const { return verdict_; }
    QDoubleSpinBox* threshold() const { return threshold_; }

  private:
    studio_model& m_;
    QTableWidget* table_;
    QLabel* verdict_;
    QDoubleSpinBox* threshold_;
};

// A plot of the plot layer drawn into an image the widget shows, with marks
// drawn over it. The drawing (tens of milliseconds) runs on a thread of its
// own, one at a time, on copies of what it needs; until it is done the last
// image stays on show, and a drawing overtaken by an invalidation is drawn
// again once it ends, so the UI thread never waits for cairo.
class PlotView : public QWidget
{
    Q_OBJECT
  public:
    // Draws on any thread, from what the preparation copied.
    using render_fn = std::function<plot_result(cairo_surface_t*)>;
    // On the UI thread: copies what the drawing needs and returns it.
    using prepare_fn = std::function<render_fn()>;
    using overlay_fn = std::function<void(QPainter&, const plot_view&)>;
    PlotView(prepare_fn prepare, overlay_fn overlay, QWidget* parent = nullptr);
    ~PlotView() override; // waits for a drawing under way
    void invalidate();
    std::function<void(double)> on_click; // the data x clicked
    const plot_view& view() const { return view_; }
    // Whether a drawing is under way or due (the image on show is not the newest).
    bool drawing() const { return running_ || dirty_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    void start();
    void finished(std::uint64_t gen, QImage image, plot_result res);
    prepare_fn prepare_;
    overlay_fn overlay_;
    QImage image_;
    plot_view view_;
    QString message_;
    bool dirty_ = true, running_ = false;
    std::uint64_t gen_ = 0; // of the newest drawing started
    std::thread worker_;
};

// One dimension's sensitivity: a bar signed as the cut-off imbalance moves
// when the dimension grows, its length against the largest of the design's;
// a mark and words instead where the study has no reliable number.
class SensitivityBar : public QWidget
{
    Q_OBJECT
  public:
    explicit SensitivityBar(QWidget* parent = nullptr);
    // scale: the largest |per_unit| of the bars shown together; grey when stale.
    void set(const sens_entry& e, double scale, bool stale);
    QSize sizeHint() const override { return {70, 14}; }
    const sens_entry& entry() const { return e_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    sens_entry e_{sens_state::unstudied, 0};
    double scale_ = 0;
    bool stale_ = true;
};

// The design's dimensions: the valve kind and the 21 dimensions in the
// record's unit, each with its meaning as a tooltip, its step a power of ten
// of the stroke, and its sensitivity bar.
class DimensionsView : public QWidget
{
    Q_OBJECT
  public:
    explicit DimensionsView(studio_model& m, QWidget* parent = nullptr);
    // The design's values into the boxes (no edit is sent for them).
    void refresh();
    // The model's bars into the bars.
    void refresh_bars();
    // A red frame and the words on field `dim` (KIND_FIELD: the valve kind;
    // NO_FIELD clears every mark).
    void mark(int dim, const QString& why);
    static constexpr int KIND_FIELD = -1, NO_FIELD = -2;
    QDoubleSpinBox* box(int dim) const { return boxes_[dim]; }
    QComboBox* kind() const { return kind_; }
    SensitivityBar* bar(int dim) const { return bars_[dim]; }
    QLabel* bars_note() const { return note_; }
    std::function<void(int, double)> on_edit; // dimension `dim` typed or stepped to a value
    std::function<void(int)> on_kind;         // +1 piston, -1 slide chosen

  protected:
    // Ctrl+Z and Ctrl+Shift+Z in a box undo and redo the design, not the box's text.
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void set_steps();
    studio_model& m_;
    QComboBox* kind_;
    QDoubleSpinBox* boxes_[DIMENSIONS];
    SensitivityBar* bars_[DIMENSIONS];
    QString tips_[DIMENSIONS];
    QLabel* note_;
    double stroke_ = 0; // the steps were chosen for this stroke
};

// The command line: a one-line field whose Up and Down walk through the
// commands given before, RETURN hands the line over, ESC leaves it.
class CommandLine : public QLineEdit
{
    Q_OBJECT
  public:
    explicit CommandLine(QWidget* parent = nullptr);
    std::function<bool(const QString&)> on_command; // true: done, the field is cleared
    std::function<void()> on_leave;
    const QStringList& history() const { return history_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QStringList history_;
    int at_ = 0; // in history_; its size: the line being typed
    QString typed_;
};
