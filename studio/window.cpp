// The studio's window.
#include "studio/window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabWidget>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "studio/state.h"
#include "studio/views.h"

// --- constants ---

static constexpr int SCREENSHOTS_MAX = 999; // studio-001.png .. studio-999.png
static const QColor CURSOR(204, 26, 26);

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
    "<tr><td>F1</td><td>this help</td></tr><tr><td>Ctrl+Q</td><td>quit</td></tr></table>"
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

// --- public routines ---

// The model posts its workers' results through the window's event queue.
StudioWindow::StudioWindow(const loco_found& start, std::string state_out, QWidget* parent)
    : QMainWindow(parent), state_out_(std::move(state_out))
{
    model_ = std::make_unique<studio_model>([this](std::function<void()> f) {
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
    });
    build_docks();
    build_menus(start);
    model_->on_angle = [this] { angle_changed(); };
    model_->on_range = [this] { range_changed(); };
    timer_.setInterval(FRAME_MS);
    connect(&timer_, &QTimer::timeout, this,
            [this] { turn_crank(model_->crank() + ANIMATION_STEP); });
    replot_.setSingleShot(true);
    replot_.setInterval(0);
    connect(&replot_, &QTimer::timeout, this, [this] {
        valve_->invalidate();
        ovals_->invalidate();
    });
    resize(1280, 800);
    open_loco(start.loco, QString::fromStdString(start.origin));
}

StudioWindow::~StudioWindow() = default;

void StudioWindow::open_loco(const locodata& loco, const QString& origin)
{
    model_->set_loco(loco);
    setWindowTitle(QString("walschaerts studio - %1").arg(QString::fromLocal8Bit(loco.name)));
    gear_->refit();
    statusBar()->showMessage(model_->gear_ok()
                                 ? "Opened " + origin
                                 : "Opened " + origin + ": the gear cannot be set: " +
                                       QString::fromStdString(model_->gear_fault().text));
}

void StudioWindow::set_angle(double w)
{
    model_->set_angle(w);
}

// The next free number; grab() is the window as it is on screen.
QString StudioWindow::save_screenshot()
{
    QString name;
    for (int n = 1; n <= SCREENSHOTS_MAX; n++) {
        name = QString("studio-%1.png").arg(n, 3, 10, QChar('0'));
        if (!QFile::exists(name))
            break;
        name.clear();
    }
    const QPixmap shot = grab();
    // whole or not at all: the file appears under its name only once written
    QSaveFile file(name);
    if (name.isEmpty() || !file.open(QIODevice::WriteOnly) || !shot.save(&file, "PNG") ||
        !file.commit()) {
        statusBar()->showMessage(name.isEmpty() ? "No free screenshot name left here"
                                                : "Could not write " + name);
        return {};
    }
    statusBar()->showMessage(
        QString("Saved %1 (%2 x %3)").arg(name).arg(shot.width()).arg(shot.height()));
    return name;
}

void StudioWindow::closeEvent(QCloseEvent* e)
{
    timer_.stop();
    write_state();
    e->accept();
}

// --- internal routines ---

// The gear in the middle; the events and notch curves at the right; the
// diagrams and the reverser along the bottom.
void StudioWindow::build_docks()
{
    gear_ = new GearView(*model_, this);
    gear_->on_crank = [this](double c) { turn_crank(c); };
    setCentralWidget(gear_);
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    // the right column runs the window's full height, so the events table fits
    // whole; the diagrams share the bottom with the gear's width
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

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

    notch_ = new PlotView(
        [this](cairo_surface_t* s) {
            const range_results& r = model_->range();
            if (!model_->gear_ok() || r.rows.empty())
                return plot_result{plot_fault::nothing_solved,
                                   model_->gear_ok() ? "yet: the curves are being computed"
                                                     : "(the gear cannot be set)",
                                   {},
                                   {}};
            plot_target t{"", plot_format::png, 0, 0, s};
            return plot_notch_rows(model_->loco(), r.rows, 0, t);
        },
        [this](QPainter& p, const plot_view& v) {
            const double x = v.x + (model_->angle() - v.x_lo) / (v.x_hi - v.x_lo) * v.w;
            p.setPen(QPen(CURSOR, 2));
            p.drawLine(QPointF(x, v.y), QPointF(x, v.y + v.h));
        },
        this);
    notch_->on_click = [this](double w) { set_angle(w); };
    QDockWidget* nd = dock("Notch curves", notch_, Qt::RightDockWidgetArea);
    splitDockWidget(ev, nd, Qt::Vertical);

    // the crank as the valve plot's theta: in the direction of running
    const auto theta_of = [this] {
        const double c = model_->crank();
        return model_->angle() < 0 ? std::fmod(360.0 - c, 360.0) : c;
    };
    valve_ = new PlotView(
        [this](cairo_surface_t* s) {
            plot_target t{"", plot_format::png, 0, 0, s};
            if (!model_->gear_ok())
                return plot_result{plot_fault::unassembled, model_->gear_fault().text, {}, {}};
            return plot_valve(model_->gear(), model_->angle(), 0, t);
        },
        [theta_of](QPainter& p, const plot_view& v) {
            const double x = v.x + (theta_of() - v.x_lo) / (v.x_hi - v.x_lo) * v.w;
            p.setPen(QPen(CURSOR, 2));
            p.drawLine(QPointF(x, v.y), QPointF(x, v.y + v.h));
        },
        this);
    ovals_ = new PlotView(
        [this](cairo_surface_t* s) {
            plot_target t{"", plot_format::png, 0, 0, s};
            if (!model_->gear_ok())
                return plot_result{plot_fault::unassembled, model_->gear_fault().text, {}, {}};
            plot_result r = plot_ovals(model_->gear(), {model_->angle()}, t);
            if (r.fault == plot_fault::none && !r.notes.empty())
                r = {plot_fault::unassembled, r.notes[0], {}, {}};
            return r;
        },
        [this](QPainter& p, const plot_view& v) {
            double val, pos;
            if (!model_->motion_at(model_->crank(), &val, &pos))
                return;
            const double x = v.x + (pos - v.x_lo) / (v.x_hi - v.x_lo) * v.w;
            const double y = v.y + (v.y_hi - val) / (v.y_hi - v.y_lo) * v.h;
            p.setPen(QPen(CURSOR, 2));
            p.setBrush(CURSOR);
            p.drawEllipse(QPointF(x, y), 6, 6);
        },
        this);
    tabs_ = new QTabWidget(this);
    tabs_->addTab(valve_, "Valve");
    tabs_->addTab(ovals_, "Ovals");
    tabs_->setFocusPolicy(Qt::NoFocus);
    QDockWidget* vd = dock("Valve and ovals", tabs_, Qt::BottomDockWidgetArea);

    reverser_ = new ReverserView(*model_, this);
    reverser_->on_angle = [this](double w) { set_angle(w); };
    QDockWidget* rd = dock("Reverser", reverser_, Qt::BottomDockWidgetArea);
    splitDockWidget(vd, rd, Qt::Vertical);
    gear_->setFocus();
    // the docks take their sizes once the window has its own
    QTimer::singleShot(0, this, [this, ev, nd, vd, rd] {
        resizeDocks({ev, nd}, {410, 340}, Qt::Vertical);
        resizeDocks({ev}, {480}, Qt::Horizontal);
        resizeDocks({vd, rd}, {220, 96}, Qt::Vertical);
    });
}

// Every key is a menu action, so that the menus list them too.
void StudioWindow::build_menus(const loco_found& start)
{
    QMenu* file = menuBar()->addMenu("&File");
    QMenu* open = file->addMenu("Open &Record");
    if (start.records.empty())
        open->setEnabled(false);
    for (std::size_t i = 0; i < start.records.size(); i++) {
        const locodata rec = start.records[i];
        const QString origin =
            QString("%1, record %2").arg(QString::fromStdString(start.data_path)).arg(i + 1);
        open->addAction(QString("%1  %2").arg(i + 1).arg(QString::fromLocal8Bit(rec.name)), this,
                        [this, rec, origin] { open_loco(rec, origin); });
    }
    file->addAction("&Built-in loco", this,
                    [this] { open_loco(builtin_loco(), "the built-in loco"); });
    add_key(file, "Save &screenshot", Qt::Key_F12, [this] { save_screenshot(); });
    file->addSeparator();
    add_key(file, "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });

    QMenu* rev = menuBar()->addMenu("&Reverser");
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
    add_key(crank, "Start / stop", Qt::Key_Space, [this] {
        if (timer_.isActive())
            timer_.stop();
        else
            timer_.start();
    });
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
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a); // stays live while the menu bar is hidden
    connect(a, &QAction::triggered, this, std::move(f));
}

// Every view follows the angle in the same frame; the diagrams redraw once a
// burst of keys is over.
void StudioWindow::angle_changed()
{
    events_->refresh();
    reverser_->update();
    notch_->update();
    gear_->refit();
    replot_.start();
}

void StudioWindow::range_changed()
{
    reverser_->update();
    notch_->invalidate();
}

// The notches come from the worker; until they do there is nowhere to go.
void StudioWindow::step_notch(int dir)
{
    double w;
    if (model_->next_notch(dir, &w))
        set_angle(w);
    else
        statusBar()->showMessage(model_->stale() ? "The notches are still being computed"
                                 : dir > 0       ? "No notch further forward"
                                                 : "No notch further backward");
}

// The crank turns the gear and moves the marks on the diagrams.
void StudioWindow::turn_crank(double c)
{
    model_->set_crank(c);
    gear_->update();
    valve_->update();
    ovals_->update();
}

void StudioWindow::show_help()
{
    QMessageBox box(QMessageBox::NoIcon, "walschaerts studio: keys and numbers", HELP_TEXT,
                    QMessageBox::Close, this);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

// Once, however the window closes.
void StudioWindow::write_state()
{
    if (state_out_.empty() || state_written_)
        return;
    state_written_ = true;
    std::ofstream out(state_out_, std::ios::binary | std::ios::trunc);
    out << studio_state(*model_).dump(2, ' ', false,
                                      nlohmann::ordered_json::error_handler_t::replace)
        << '\n';
    out.close();
    if (!out)
        std::fprintf(stderr, "walschaerts-studio: cannot write %s\n", state_out_.c_str());
}
