// The studio's views.
#include "studio/views.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "base/angles.h"
#include "model/glossary.h"
#include "model/loco_check.h"
#include "study/notch_row.h"

// --- constants ---

static const QColor MEMBER_INK(0, 114, 178); // the plots' first series colour
// Also the pen of the marker and words for an angle that cannot be assembled, and the ink of a
// highlighted cut-off difference.
static const QColor LINK_INK(204, 121, 167); // the link, as the gear plot draws it
static const QColor PIN_INK(26, 26, 26);     // pins and text
static const QColor STEAM(213, 94, 0);       // a port open to steam
static const QColor EXHAUST(86, 180, 233);   // a port open to exhaust
static const QColor CLOSED(200, 200, 200);   // a port covered
static const QColor BAD(204, 26, 26);        // what cannot be assembled, an imbalance
// Also the colour of a sensitivity bar or mark while the bars are stale.
static const QColor GREYED(215, 215, 215);   // angles that cannot be assembled
static constexpr double PIN_PX = 4.5;        // pin radius (pixels)
static constexpr double PICK_PX = 14;        // the crank pin is caught within this (pixels)
static constexpr double FIT_MARGIN = 0.06;   // of the figure's extent, round it
static constexpr int FIT_SAMPLES = 12;       // crank angles the extent is taken over
static constexpr double WHEEL_STEP = 0.5;    // degrees of lift-arm per wheel notch
static constexpr double STRIP_PAD = 24;      // pixels each side of the quadrant
static constexpr int STEP_BELOW_STROKE =
    3;                                    // a dimension's step: the stroke's power of ten less this
static constexpr int MOST_DECIMALS = 6;   // the data file's own (it writes %f)
static constexpr int BOX_WIDTH = 110;     // a dimension's box (pixels): room for 0000.000
static const QColor BAR_UP(0, 114, 178);  // a dimension that raises front - back cut-off
static const QColor BAR_DOWN(213, 94, 0); // one that lowers it
// mark() puts this on the one field at fault; an empty style sheet is how mark() tells a plain
// field from a framed one.
static const char* const FAULT_FRAME = "QDoubleSpinBox, QComboBox { border: 2px solid #cc1a1a; }";

// The table's rows: a column of the notch row each.
struct events_row {
    // The vertical header label of the row.
    const char* name;
    // Which entry of a notch row's at[] fills the row, in both end columns and their difference.
    notch_column value;
    // Digits after the point, for the two ends and for the difference alike.
    int decimals;
};
// The order here is the order of the table's rows.
static const events_row EVENT_ROWS[] = {
    {"lead", NC_LEAD, 4},
    {"port opening", NC_PORT, 4},
    {"overtravel", NC_OVERTRAVEL, 4},
    {"admission, deg", NC_ADMISSION_DEG, 2},
    {"admission, %", NC_ADMISSION_PCT, 2},
    {"cut-off, deg", NC_CUTOFF_DEG, 2},
    {"cut-off, %", NC_CUTOFF_PCT, 2},
    {"release, deg", NC_RELEASE_DEG, 2},
    {"release, %", NC_RELEASE_PCT, 2},
    {"compression, deg", NC_COMPRESSION_DEG, 2},
    {"compression, %", NC_COMPRESSION_PCT, 2},
    {"maxdie", NC_MAXDIE, 4},
    {"die slip", NC_DIE_SLIP, 4},
};
// Index, from 0, of the "cut-off, %" entry above; if the rows are reordered this must follow, or
// the threshold highlight lands on another row.
static constexpr int CUTOFF_PCT_ROW = 6;

// Counted from the array, so a new entry grows the table without any other change.
const int EventsView::ROWS = sizeof EVENT_ROWS / sizeof EVENT_ROWS[0];

// --- GearView ---

GearView::GearView(studio_model& m, QWidget* parent) : QWidget(parent), m_(m)
{
    setMinimumSize(320, 240);
    // paint_to fills the whole area with white first, so Qt need not erase behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

// The extent over a revolution, so the scale holds while the crank turns.
void GearView::refit()
{
    // The extent starts empty; if no sampled crank angle assembles, fitted_ stays false and
    // paint_to shows the fault instead of a figure.
    fitted_ = false;
    x0_ = y0_ = INFINITY;
    x1_ = y1_ = -INFINITY;
    gear_figure f;
    studio_fault why;
    // A direction whose figure fails stays a zero vector; atan2(0, 0) is 0 and the sense then
    // comes out +1.
    double bx[2] = {0, 0}, by[2] = {0, 0};
    for (int k = 0; k < FIT_SAMPLES; k++) {
        // With 12 samples: crank angles 0, 30, 60 and so on up to 330.
        if (!m_.figure_at(360.0 * k / FIT_SAMPLES, &f, &why))
            continue;
        for (int i = 0; i < PINS; i++) {
            x0_ = std::min(x0_, f.x[i]);
            x1_ = std::max(x1_, f.x[i]);
            y0_ = std::min(y0_, f.y[i]);
            y1_ = std::max(y1_, f.y[i]);
        }
        fitted_ = true;
    }
    // the crank pin's direction at 0 and a quarter turn on: dragging maps back through them
    for (int k = 0; k < 2; k++)
        if (m_.figure_at(90.0 * k, &f, &why)) {
            bx[k] = f.x[PIN_B] - f.x[PIN_A];
            by[k] = f.y[PIN_B] - f.y[PIN_A];
        }
    // The model-space angle of the crank pin about the axle at crank angle 0.
    phi0_ = std::atan2(by[0], bx[0]);
    // The sign of the cross product: +1 when a quarter turn moves the pin anticlockwise in model
    // coordinates, -1 when clockwise. For example (1, 0) then (0, -1) gives 1*-1 - 0*0 = -1.
    // figure_at turns the crank backwards for a negative lift-arm angle, so this sign follows the
    // angle's sign too.
    sense_ = bx[0] * by[1] - by[0] * bx[1] >= 0 ? 1 : -1;
    update();
}

QPointF GearView::to_screen(double x, double y) const
{
    // Model y points up and screen y down, hence the minus. ox_, oy_ and scale_ come from the last
    // paint_to, so this and crank_under use the layout last drawn.
    return {ox_ + x * scale_, oy_ - y * scale_};
}

// The crank angle whose pin lies in the direction of pos from the axle.
double GearView::crank_under(QPointF pos) const
{
    // to_screen inverted: pixels back to model coordinates.
    const double ax = (pos.x() - ox_) / scale_, ay = (oy_ - pos.y()) / scale_;
    // The axle stands at x = db, y = 0 in the figure's coordinates.
    const double phi = std::atan2(ay, ax - m_.shown_loco().db);
    // Not wrapped here: with sense +1, phi - phi0 of -pi/2 gives -90; the model's set_crank takes
    // it into [0, 360) as 270.
    return degrees(sense_ * (phi - phi0_));
}

void GearView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The drawing takes its painter and size, so it does not depend on painting this widget.
    paint_to(p, size());
}

// Members, slot, pins and letters, then the valve inset in the top-left corner.
void GearView::paint_to(QPainter& p, const QSize& size)
{
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    gear_figure f;
    studio_fault why;
    // why must hold a reason. When fitted_ is false the call in the condition was never made, so
    // it is made here; when there is no gear at all, the gear's own fault is used.
    if (!fitted_ || !m_.figure_at(m_.crank(), &f, &why)) {
        if (fitted_ || m_.gear_ok())
            m_.figure_at(m_.crank(), &f, &why);
        else
            why = m_.gear_fault();
        p.setPen(BAD);
        p.drawText(QRect(QPoint(0, 0), size).adjusted(20, 20, -20, -20),
                   Qt::AlignCenter | Qt::TextWordWrap,
                   QString("The gear cannot be assembled at lift-arm angle %1\u00b0, crank angle "
                           "%2\u00b0:\n%3")
                       .arg(m_.angle(), 0, 'f', 2)
                       .arg(m_.crank(), 0, 'f', 1)
                       .arg(QString::fromStdString(why.text)));
        return;
    }
    // For example, an extent of 1000 by 400 gives a pad of 60, so w = 1120 and h = 520.
    const double pad = FIT_MARGIN * std::max(x1_ - x0_, y1_ - y0_);
    const double w = x1_ - x0_ + 2 * pad, h = y1_ - y0_ + 2 * pad;
    // Only 0.78 of the height takes part in the fit, and the figure's middle is put 60% of the way
    // down. With 800 by 600 pixels and the example above, scale = min(0.714, 0.9) = 0.714.
    scale_ = std::min(size.width() / w, size.height() * 0.78 / h);
    ox_ = size.width() / 2.0 - (x0_ + x1_) / 2 * scale_;
    oy_ = size.height() * 0.6 + (y0_ + y1_) / 2 * scale_;

    // the cylinder's centre line
    p.setPen(QPen(QColor(213, 94, 0), 1, Qt::DashLine));
    // Model y = 0 maps to oy_, so this is the line through the axle's height.
    p.drawLine(QPointF(0, oy_), QPointF(size.width(), oy_));
    // the slot, then the members over it
    double xs[SLOT_POINTS], ys[SLOT_POINTS];
    // When the slot cannot be traced, the members are drawn without it.
    if (gear_slot(m_.gear(), f, xs, ys)) {
        QPainterPath slot(to_screen(xs[0], ys[0]));
        for (int i = 1; i < SLOT_POINTS; i++)
            slot.lineTo(to_screen(xs[i], ys[i]));
        p.setPen(QPen(LINK_INK, 7, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(slot);
    }
    p.setPen(QPen(MEMBER_INK, 3.5, Qt::SolidLine, Qt::RoundCap));
    for (const auto& mb : MEMBER)
        p.drawLine(to_screen(f.x[mb[0]], f.y[mb[0]]), to_screen(f.x[mb[1]], f.y[mb[1]]));
    p.setPen(QPen(PIN_INK, 1.5));
    p.setBrush(Qt::white);
    // Every joint gets a pin: fixed ones as squares, moving ones as circles; only the first PINS
    // also get a letter below.
    for (int i = 0; i < JOINTS; i++) {
        const QPointF c = to_screen(f.x[i], f.y[i]);
        if (pin_is_fixed(i))
            p.drawRect(QRectF(c.x() - PIN_PX, c.y() - PIN_PX, 2 * PIN_PX, 2 * PIN_PX));
        else
            p.drawEllipse(c, PIN_PX, PIN_PX);
    }
    // the die on the slot
    p.setBrush(LINK_INK.darker(140));
    // The die block: a 12-pixel square at pin H, drawn over the slot and the pins.
    p.drawRect(QRectF(to_screen(f.x[PIN_H], f.y[PIN_H]) - QPointF(6, 6), QSizeF(12, 12)));
    p.setBrush(Qt::NoBrush);
    p.setPen(PIN_INK);
    for (int i = 0; i < PINS; i++)
        p.drawText(to_screen(f.x[i], f.y[i]) + QPointF(7, -7), PIN_LETTER[i]);

    // the valve over its ports
    const int side = m_.steam_side();
    double v, pp;
    // steam_side is 0 when the revolution is unsolved, so the inset appears only with solved
    // events and a motion at this crank angle.
    if (side == 0 || !m_.motion_at(m_.crank(), &v, &pp))
        return;
    const locodata& r = m_.shown_loco();
    // At most 300 pixels wide, or a third of the widget when that is less.
    const QRectF box(12, 12, std::min(300, size.width() / 3), 80);
    p.setPen(PIN_INK);
    p.drawRect(box);
    // Valve units across the inset: both ports with room, plus twice the travel. For example lap
    // 1, pw 1.5 and v 2 give 2*2.5*1.6 + 4 = 12, so a 300-pixel box has k = 25 pixels per unit.
    const double span = 2 * (r.lap + r.pw) * 1.6 + std::fabs(v) * 2;
    const double k = box.width() / span, cx = box.center().x(), base = box.bottom() - 22;
    // the ports: front end's on the steam side of the front, the back's opposite
    for (int end = 0; end < 2; end++) {
        const double sigma = end == 0 ? side : -side;
        // As steam_side defines it: sigma*v - lap opens the port to steam; -sigma*v > 0 opens it
        // to exhaust; otherwise it is covered.
        const double open_steam = sigma * v - r.lap, open_exhaust = -sigma * v;
        const QColor c = open_steam > 0 ? STEAM : open_exhaust > 0 ? EXHAUST : CLOSED;
        // Each port runs from lap to lap + pw out from the middle, on its own end's side.
        const double x_in = cx + sigma * r.lap * k, x_out = cx + sigma * (r.lap + r.pw) * k;
        p.fillRect(
            QRectF(QPointF(std::min(x_in, x_out), base), QPointF(std::max(x_in, x_out), base + 14)),
            c);
        p.drawText(QPointF(std::min(x_in, x_out), base + 28 - 2), end == 0 ? "front" : "back");
    }
    // the valve: its two edges a lap beyond the middle, moved by v
    p.setBrush(QColor(120, 120, 120));
    // The valve spans v - lap to v + lap, so its middle moves by v*k pixels from the centre.
    p.drawRect(QRectF(cx + (v - r.lap) * k, base - 18, 2 * r.lap * k, 16));
    p.setBrush(Qt::NoBrush);
    p.drawText(QPointF(box.left() + 6, box.top() + 14),
               QString("valve %1 (crank %2\u00b0)").arg(v, 0, 'f', 3).arg(m_.crank(), 0, 'f', 0));
}

void GearView::mousePressEvent(QMouseEvent* e)
{
    gear_figure f;
    studio_fault why;
    // A drag can only start at an angle that assembles, since the pin's place comes from the
    // figure.
    if (!m_.figure_at(m_.crank(), &f, &why))
        return;
    const QPointF b = to_screen(f.x[PIN_B], f.y[PIN_B]);
    // Any press further than PICK_PX from crank pin B clears a drag as well.
    dragging_ = std::hypot(e->position().x() - b.x(), e->position().y() - b.y()) < PICK_PX;
}

void GearView::mouseMoveEvent(QMouseEvent* e)
{
    // on_crank gets the angle unwrapped, straight from crank_under.
    if (dragging_ && on_crank)
        on_crank(crank_under(e->position()));
}

void GearView::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = false;
}

// --- ReverserView ---

ReverserView::ReverserView(studio_model& m, QWidget* parent) : QWidget(parent), m_(m)
{
    setMinimumHeight(90);
    setFocusPolicy(Qt::ClickFocus);
}

double ReverserView::x_of(double w) const
{
    // -QUADRANT_LIMIT maps to STRIP_PAD and +QUADRANT_LIMIT to width - STRIP_PAD. With a width of
    // 848: w = 0 gives 424, and w = 10 gives 24 + 50/80*800 = 524.
    return STRIP_PAD + (w + QUADRANT_LIMIT) / (2 * QUADRANT_LIMIT) * (width() - 2 * STRIP_PAD);
}

double ReverserView::w_of(double x) const
{
    // x_of inverted; a press in the padding gives an angle beyond the quadrant, and it is not
    // clamped here.
    return (x - STRIP_PAD) / (width() - 2 * STRIP_PAD) * 2 * QUADRANT_LIMIT - QUADRANT_LIMIT;
}

// The strip, the greyed angles, the notches and the current angle with its words.
void ReverserView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().window());
    const double top = 30, h = 22;
    const QRectF strip(x_of(-QUADRANT_LIMIT), top, x_of(QUADRANT_LIMIT) - x_of(-QUADRANT_LIMIT), h);
    p.fillRect(strip, Qt::white);
    // While a newer range is pending, these are still the previous generation's rows and notches.
    const range_results& rg = m_.range();
    // Each failed angle greys one CURVE_STEP of strip centred on it.
    for (const notch_result& r : rg.rows)
        if (!r.solved)
            p.fillRect(QRectF(QPointF(x_of(r.w - CURVE_STEP / 2), top),
                              QPointF(x_of(r.w + CURVE_STEP / 2), top + h)),
                       GREYED);
    p.setPen(PIN_INK);
    p.drawRect(strip);
    // mid gear and the ends
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.8);
    p.setFont(small);
    for (double w : {-QUADRANT_LIMIT, 0.0, QUADRANT_LIMIT}) {
        p.drawLine(QPointF(x_of(w), top + h), QPointF(x_of(w), top + h + 5));
        const QString t = w == 0 ? "mid" : w < 0 ? "full back" : "full fwd";
        p.drawText(QRectF(x_of(w) - 40, top + h + 5, 80, 14), Qt::AlignHCenter, t);
    }
    // the notches, labelled with their cut-off
    for (const quadrant_notch& n : rg.notches) {
        const double x = x_of(n.angle);
        p.setPen(QPen(PIN_INK, 1));
        p.drawLine(QPointF(x, top), QPointF(x, top + h));
        // With notches from 10 to 80 in steps of 5, only 10, 20 and so on up to 80 are labelled;
        // 15, 25 and the like are bare ticks.
        if (static_cast<int>(std::lround(n.percent)) % 10 == 0 || n.percent == NOTCH_FIRST)
            p.drawText(QRectF(x - 20, top - 14, 40, 13), Qt::AlignHCenter,
                       QString::number(n.percent, 'g', 3));
    }
    // the current angle
    const double x = x_of(m_.angle());
    // A red marker when the current angle cannot be assembled.
    p.setPen(QPen(m_.events().solved ? QColor(0, 0, 0) : BAD, 3));
    p.drawLine(QPointF(x, top - 4), QPointF(x, top + h + 4));
    p.setFont(font());
    double mean;
    QString words = QString("lift-arm %1\u00b0").arg(m_.angle(), 0, 'f', 2);
    if (!m_.events().solved)
        words += "  cannot be assembled: " + QString::fromStdString(m_.angle_fault().text);
    else if (m_.mean_cut(&mean))
        words += QString("   mean cut-off %1 %").arg(mean, 0, 'f', 2);
    else
        words += "   no cut-off";
    // A design that cannot be set is named before a pending range.
    if (m_.results_stale())
        words += "   (the last good design's: the current one cannot be set)";
    else if (m_.range_pending())
        words += "   (notches being computed)";
    p.setPen(m_.events().solved ? PIN_INK : BAD);
    p.drawText(QRectF(STRIP_PAD, 2, width() - 2 * STRIP_PAD, 14), Qt::AlignLeft, words);
}

void ReverserView::mousePressEvent(QMouseEvent* e)
{
    // A press anywhere on the widget, not only on the strip, sets the angle.
    if (on_angle)
        on_angle(w_of(e->position().x()));
}

void ReverserView::wheelEvent(QWheelEvent* e)
{
    // 120 units per wheel notch; integer division drops part notches, so a delta of 60 moves
    // nothing and 240 moves 1 degree.
    const int notches = e->angleDelta().y() / 120;
    if (notches != 0 && on_angle)
        on_angle(m_.angle() + notches * WHEEL_STEP);
}

// --- EventsView ---

EventsView::EventsView(studio_model& m, QWidget* parent) : QWidget(parent), m_(m)
{
    auto* lay = new QVBoxLayout(this);
    table_ = new QTableWidget(ROWS, 3, this);
    table_->setObjectName("events");
    table_->setHorizontalHeaderLabels({"front", "back", "front \u2212 back"});
    QStringList names;
    for (const events_row& r : EVENT_ROWS)
        names << r.name;
    table_->setVerticalHeaderLabels(names);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->verticalHeader()->setDefaultSectionSize(19);
    table_->setFocusPolicy(Qt::NoFocus);
    // Items are made once here; refresh only sets their text and colours.
    for (int r = 0; r < ROWS; r++)
        for (int c = 0; c < 3; c++) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c, item);
        }
    // every row in view: front and back are read against each other, never scrolled
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height of every row, the header and the frame, so that no row is hidden.
    table_->setMinimumHeight(table_->verticalHeader()->length() +
                             table_->horizontalHeader()->sizeHint().height() +
                             2 * table_->frameWidth());
    lay->addWidget(table_);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("highlight |front \u2212 back cut-off| above", this));
    threshold_ = new QDoubleSpinBox(this);
    threshold_->setObjectName("threshold");
    threshold_->setRange(0, 100);
    threshold_->setSingleStep(0.5);
    threshold_->setValue(CUT_THRESHOLD);
    threshold_->setSuffix(" points");
    // the arrow keys belong to the reverser unless the box was clicked
    threshold_->setFocusPolicy(Qt::ClickFocus);
    row->addWidget(threshold_);
    lay->addLayout(row);
    verdict_ = new QLabel(this);
    verdict_->setObjectName("verdict");
    verdict_->setWordWrap(true);
    lay->addWidget(verdict_);
    // The threshold only changes the highlight, but refresh redraws everything from the model.
    connect(threshold_, &QDoubleSpinBox::valueChanged, this, [this] { refresh(); });
}

// Numbers only for an angle that assembles; otherwise the gear's words.
void EventsView::refresh()
{
    const notch_result& ev = m_.events();
    const double pw = m_.shown_loco().pw;
    // Both ends' rows are read against the port width of the loco whose results are on show, not
    // the one being edited.
    const notch_row v[2] = {notch_row_of(ev, 0, pw), notch_row_of(ev, 1, pw)};
    for (int r = 0; r < ROWS; r++) {
        const events_row& er = EVENT_ROWS[r];
        for (int end = 0; end < 2; end++) {
            const notch_value& x = v[end].at[er.value];
            // An absent value reads "-" when the angle solved but the event does not occur, and
            // blank when the angle failed.
            table_->item(r, end)->setText(x.present ? QString::number(x.v, 'f', er.decimals)
                                                    : QString(ev.solved ? "-" : ""));
        }
        const notch_value &a = v[0].at[er.value], &b = v[1].at[er.value];
        QTableWidgetItem* d = table_->item(r, 2);
        // maxdie and die slip belong to the angle, not to an end: no difference
        const bool diff =
            a.present && b.present && er.value != NC_MAXDIE && er.value != NC_DIE_SLIP;
        d->setText(diff ? QString::number(a.v - b.v, 'f', er.decimals) : QString());
        // For example, with a threshold of 2, front 45.3 and back 42.8 differ by 2.5, so the cell
        // turns red.
        const bool loud = diff && r == CUTOFF_PCT_ROW && std::fabs(a.v - b.v) > threshold_->value();
        d->setBackground(loud ? QBrush(QColor(255, 200, 190)) : QBrush());
        d->setForeground(loud ? QBrush(BAD) : QBrush());
    }
    // The label renders rich text (the bold lead), so the gear's reason is HTML-escaped.
    if (!ev.solved) {
        const studio_fault& f = m_.angle_fault();
        QString where =
            f.at_crank ? QString(" at crank angle %1\u00b0").arg(f.crank, 0, 'g', 6) : QString();
        verdict_->setText(QString("<b>No numbers at lift-arm angle %1\u00b0:</b> the gear cannot "
                                  "be assembled there: %2%3.")
                              .arg(m_.angle(), 0, 'f', 2)
                              .arg(QString::fromStdString(f.reason).toHtmlEscaped(), where));
        return;
    }
    // Escaped as well, so the verdict shows as plain text.
    verdict_->setText(QString::fromStdString(m_.verdict()).toHtmlEscaped());
}

// --- PlotView ---

PlotView::PlotView(prepare_fn prepare, overlay_fn overlay, QWidget* parent)
    : QWidget(parent), prepare_(std::move(prepare)), overlay_(std::move(overlay))
{
    setMinimumSize(240, 160);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PlotView::~PlotView()
{
    // A drawing still in flight is waited for; its posted image then meets a null QPointer and is
    // dropped.
    if (worker_.joinable())
        worker_.join();
}

void PlotView::invalidate()
{
    dirty_ = true;
    update();
}

// A drawing at the widget's size; the one before has posted its image.
void PlotView::start()
{
    // paintEvent starts a drawing only when running_ is false, which finished() sets after the
    // thread posted, so this join waits at most for the thread's exit.
    if (worker_.joinable())
        worker_.join();
    dirty_ = false;
    running_ = true;
    // finished() compares with this count to keep only the newest drawing.
    const std::uint64_t gen = ++gen_;
    // prepare_ runs here on the UI thread; the render function it returns runs on the worker.
    render_fn render = prepare_();
    const QSize size = this->size();
    QPointer<PlotView> self(this);
    worker_ = std::thread([self, gen, render = std::move(render), size] {
        // cairo's ARGB32 is QImage's premultiplied ARGB32: the plot draws straight into the image
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        // The surface borrows the image's pixels; it is destroyed before the image is moved away.
        cairo_surface_t* s = cairo_image_surface_create_for_data(
            image.bits(), CAIRO_FORMAT_ARGB32, image.width(), image.height(),
            static_cast<int>(image.bytesPerLine()));
        plot_result res = render(s);
        cairo_surface_destroy(s);
        // Queued on qApp, so finished() runs on the UI thread.
        QMetaObject::invokeMethod(
            qApp,
            [self, gen, image = std::move(image), res = std::move(res)]() mutable {
                if (self)
                    self->finished(gen, std::move(image), std::move(res));
            },
            Qt::QueuedConnection);
    });
}

// The newest image on show; an invalidation meanwhile draws again.
void PlotView::finished(std::uint64_t gen, QImage image, plot_result res)
{
    running_ = false;
    if (gen == gen_) {
        image_ = std::move(image);
        view_ = res.view;
        message_ = res.fault == plot_fault::none ? QString() : QString::fromStdString(res.message);
        // A fault clears view_.set, so no overlay is drawn and clicks are ignored.
        if (res.fault != plot_fault::none)
            view_.set = false;
    }
    // A resize during the drawing leaves a mismatched image, which is drawn again.
    if (image_.size() != size())
        dirty_ = true;
    update();
}

void PlotView::paintEvent(QPaintEvent*)
{
    // Painting starts the drawing; on the first paint the image is still null, so only white
    // shows.
    if ((dirty_ || image_.size() != size()) && !running_)
        start();
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (image_.isNull())
        return;
    p.drawImage(0, 0, image_);
    if (!message_.isEmpty()) {
        p.fillRect(rect(), Qt::white);
        p.setPen(BAD);
        p.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap,
                   "Nothing to draw " + message_);
        return;
    }
    // view_'s pixel frame belongs to the image's size, so an overlay on a mismatched image would
    // be misplaced.
    if (view_.set && overlay_ && image_.size() == size()) {
        p.setRenderHint(QPainter::Antialiasing);
        overlay_(p, view_);
    }
}

void PlotView::mousePressEvent(QMouseEvent* e)
{
    if (!view_.set || !on_click || view_.w <= 0)
        return;
    // Pixels to data along x. For example x_lo 0, x_hi 80, view x 40 and w 400: a press at 240
    // gives 200/400*80 = 40.
    const double x =
        view_.x_lo + (e->position().x() - view_.x) / view_.w * (view_.x_hi - view_.x_lo);
    on_click(x);
}

// --- SensitivityBar ---

SensitivityBar::SensitivityBar(QWidget* parent) : QWidget(parent)
{
    setMinimumWidth(50);
}

void SensitivityBar::set(const sens_entry& e, double scale, bool stale)
{
    e_ = e;
    scale_ = scale;
    stale_ = stale;
    update();
}

// From the middle, right for a positive derivative; marks for the rest.
void SensitivityBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const double mid = width() / 2.0, h = height();
    p.setPen(QColor(160, 160, 160));
    p.drawLine(QPointF(mid, 1), QPointF(mid, h - 1));
    // "?" unreliable, a cross when the gear fails at a step, a dash for the rest (unstudied).
    if (e_.state != sens_state::reliable) {
        p.setPen(stale_ ? GREYED : PIN_INK);
        const char* mark = e_.state == sens_state::unreliable ? "?"
                           : e_.state == sens_state::fails    ? "\u00d7"
                                                              : "\u2013";
        p.drawText(rect(), Qt::AlignCenter, QString::fromUtf8(mark));
        return;
    }
    // The largest reliable bar reaches mid - 2 pixels. For example per_unit -0.5, scale 2, mid 50:
    // len = -0.25*48 = -12, a bar 12 pixels left of the middle.
    const double len = scale_ > 0 ? e_.per_unit / scale_ * (mid - 2) : 0;
    const QColor c = stale_ ? GREYED : e_.per_unit >= 0 ? BAR_UP : BAR_DOWN;
    p.fillRect(QRectF(std::min(mid, mid + len), 3, std::fabs(len), h - 6), c);
}

// --- DimensionsView ---

DimensionsView::DimensionsView(studio_model& m, QWidget* parent) : QWidget(parent), m_(m)
{
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(1);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->addWidget(new QLabel("valve", this), 0, 0);
    kind_ = new QComboBox(this);
    kind_->setObjectName("kind");
    kind_->addItems({"piston", "slide"});
    kind_->setToolTip("the kind of valve: piston valves take steam between their heads, slide "
                      "valves outside them");
    kind_->setFocusPolicy(Qt::ClickFocus);
    grid->addWidget(kind_, 0, 1);
    note_ = new QLabel(this);
    note_->setObjectName("bars_note");
    note_->setWordWrap(true);
    // The note takes the row below the last dimension and spans all three columns.
    grid->addWidget(note_, DIMENSIONS + 1, 0, 1, 3);
    for (int i = 0; i < DIMENSIONS; i++) {
        const dimension_gloss& g = GLOSSARY[i];
        tips_[i] = QString("<b>%1</b>%2: %3")
                       .arg(g.name, *g.pins ? QString(" (%1)").arg(g.pins) : QString(), g.meaning);
        auto* name = new QLabel(g.name, this);
        name->setToolTip(tips_[i]);
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(QString("dim_") + g.name);
        // One range, ±LOCO_MAX_CRANK, for every dimension.
        box->setRange(-LOCO_MAX_CRANK, LOCO_MAX_CRANK);
        box->setKeyboardTracking(false); // one edit per value typed, not per key
        box->setFocusPolicy(Qt::ClickFocus);
        box->setToolTip(tips_[i]);
        box->setMaximumWidth(BOX_WIDTH);
        // The filter keeps Undo and Redo away from the box; see eventFilter.
        box->installEventFilter(this);
        boxes_[i] = box;
        bars_[i] = new SensitivityBar(this);
        grid->addWidget(name, i + 1, 0);
        grid->addWidget(box, i + 1, 1);
        grid->addWidget(bars_[i], i + 1, 2);
        // Fires once per committed value, since keyboard tracking is off; values set by refresh
        // are blocked and raise no edit.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, i](double v) {
            if (on_edit)
                on_edit(i, v);
        });
    }
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(DIMENSIONS + 2, 1);
    // activated comes only from the user, not from refresh's setCurrentIndex. Index 0 (piston)
    // sends +1 and index 1 (slide) sends -1, matching refresh, which shows a negative piston value
    // as slide.
    connect(kind_, &QComboBox::activated, this, [this](int k) {
        if (on_kind)
            on_kind(k == 0 ? 1 : -1);
    });
    refresh();
    refresh_bars();
}

// A box's own text undo would leave the design's Undo out of reach while the
// box has the focus, and its undone text would be committed as a new edit.
bool DimensionsView::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->matches(QKeySequence::Undo) || k->matches(QKeySequence::Redo) ||
            k->keyCombination() == QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_Z)) {
            // An accepted ShortcutOverride lets the box take the key; ignored, the key goes on to
            // the window's shortcut. Ctrl+Shift+Z is tested on its own as well, beside Undo and
            // Redo.
            e->ignore();
            return true; // not the box's: the window's shortcut takes it
        }
    }
    return QWidget::eventFilter(o, e);
}

// Steps of a thousandth of the stroke's power of ten, as the record's unit makes it.
void DimensionsView::set_steps()
{
    const double stroke = std::fabs(2 * m_.loco().ab);
    // An unchanged stroke, or one that is zero or not finite, keeps the current steps.
    if (stroke == stroke_ || !std::isfinite(stroke) || stroke <= 0)
        return;
    stroke_ = stroke;
    // For example a stroke of 28: floor(log10 28) = 1, power = -2, step 0.01. A stroke of 700
    // gives power -1 and step 0.1.
    const int power = static_cast<int>(std::floor(std::log10(stroke))) - STEP_BELOW_STROKE;
    // Two digits finer than the step: step 0.01 shows 4 decimals. A stroke of 0.7 gives power -4,
    // and 2 - (-4) = 6, the most allowed.
    const int decimals = std::clamp(2 - power, 0, MOST_DECIMALS);
    for (QDoubleSpinBox* b : boxes_) {
        // Changing decimals can round a box's value; blocked, that rounding raises no edit.
        const QSignalBlocker quiet(b);
        b->setDecimals(decimals);
        b->setSingleStep(std::pow(10.0, power));
    }
}

void DimensionsView::refresh()
{
    // Decimals are set before values, since setValue rounds to the box's decimals.
    set_steps();
    const locodata& r = m_.loco();
    for (int i = 0; i < DIMENSIONS; i++) {
        const QSignalBlocker quiet(boxes_[i]);
        boxes_[i]->setValue(r.*dimension_at(i).member);
    }
    const QSignalBlocker quiet(kind_);
    kind_->setCurrentIndex(r.piston < 0 ? 1 : 0);
}

// Each bar against the largest reliable one; the words say what the bars are.
void DimensionsView::refresh_bars()
{
    const sensitivity_bars& b = m_.bars();
    // The bars are greyed when a newer request runs or when they belong to the last good design.
    const bool stale = m_.bars_stale() || m_.results_stale();
    double scale = 0;
    // With no reliable entry the scale stays 0, and each bar is drawn with zero length.
    for (const sens_entry& e : b.d)
        if (e.state == sens_state::reliable)
            scale = std::max(scale, std::fabs(e.per_unit));
    // Indexed by the sens_state value; the empty first entry is never shown, as a reliable entry
    // gets the numeric tip.
    static const char* const STATE_WORDS[] = {"", "unreliable: the two steps disagree",
                                              "the gear cannot be assembled at a step",
                                              "not studied: the gear fails at this angle"};
    for (int i = 0; i < DIMENSIONS; i++) {
        const sens_entry& e = b.d[i];
        bars_[i]->set(e, scale, stale);
        bars_[i]->setToolTip(
            e.state == sens_state::reliable
                ? QString("front \u2212 back cut-off moves %1 points of the stroke per unit of "
                          "%2 at lift-arm angle %3\u00b0")
                      .arg(e.per_unit, 0, 'g', 4)
                      .arg(GLOSSARY[i].name)
                      .arg(b.w, 0, 'f', 2)
                : QString("%1: %2").arg(GLOSSARY[i].name, STATE_WORDS[static_cast<int>(e.state)]));
    }
    QString note = "bars: d(front \u2212 back cut-off)/d(dimension)";
    // generation > 0 keeps the initial empty bars, which are not studied, from reading "no bars".
    if (m_.bars_stale())
        note += ", being computed";
    else if (!b.studied && b.generation > 0)
        note = "no bars: " + QString::fromStdString(b.status);
    if (m_.results_stale())
        note += " (the last good design's)";
    note_->setText(note);
}

// Style sheets are costly to apply: only a field whose frame changes gets one.
void DimensionsView::mark(int dim, const QString& why)
{
    const auto frame = [](QWidget* w, bool on) {
        // A style sheet is set when the frame is wanted and absent, and cleared when it is present
        // and not wanted.
        if (w->styleSheet().isEmpty() == on)
            w->setStyleSheet(on ? FAULT_FRAME : "");
    };
    for (int i = 0; i < DIMENSIONS; i++) {
        frame(boxes_[i], i == dim);
        boxes_[i]->setToolTip(i == dim ? why.toHtmlEscaped() + "<hr>" + tips_[i] : tips_[i]);
    }
    // KIND_FIELD stands for the valve kind, so the combo box is framed instead of a box.
    frame(kind_, dim == KIND_FIELD);
}

// --- CommandLine ---

CommandLine::CommandLine(QWidget* parent) : QLineEdit(parent)
{
    setObjectName("command");
    setPlaceholderText("a command: es 780, kind slide, angle 12.5, crank 90, save TITLE, undo, "
                       "redo, export notch notch.svg  (ESC leaves)");
}

// Up and Down walk the history; the line being typed is kept at its end.
void CommandLine::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const QString line = text().trimmed();
        if (line.isEmpty())
            return;
        // Only a repeat of the last entry is skipped; earlier duplicates stay.
        if (history_.isEmpty() || history_.back() != line)
            history_.push_back(line);
        at_ = static_cast<int>(history_.size());
        typed_.clear();
        // The line is cleared only when on_command accepts it, so a refused command stays for
        // editing.
        if (on_command && on_command(line))
            clear();
        return;
    }
    case Qt::Key_Up:
        if (at_ > 0) {
            // The first Up keeps the line being typed so that Down can bring it back.
            if (at_ == history_.size())
                typed_ = text();
            setText(history_[--at_]);
        }
        return;
    case Qt::Key_Down:
        if (at_ < history_.size()) {
            ++at_;
            // Down past the newest entry restores the typed line.
            setText(at_ == history_.size() ? typed_ : history_[at_]);
        }
        return;
    case Qt::Key_Escape:
        if (on_leave)
            on_leave();
        return;
    default:
        QLineEdit::keyPressEvent(e);
    }
}
