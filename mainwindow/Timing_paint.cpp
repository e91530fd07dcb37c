// The timing diagram's painting: only the steps in view, equal values as
// one stretch, stretches too narrow to tell apart as one band.
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <cmath>

#include "mainwindow/Simulator.h"
#include "mainwindow/Timing.h"
#include "mainwindow/Timing_traces.h"

namespace ravx {

using namespace timing;

namespace {

constexpr int kBusValuePx = 11;  // the values written inside the bus stretches
constexpr int kLevelPad = 4;     // between a trace's high or low level and its row's edge
constexpr int kMinTickGap = 56;  // pixels between numbered ticks
constexpr double kBusSlant = 2;  // the slanted ends of a bus stretch
// stretches narrower than this are drawn as one "many changes" band
constexpr double kMinStretchPx = 2;

const QColor kBackground(0xFF, 0xFF, 0xFF);
const QColor kNamesBackground(0xF0, 0xF0, 0xF0);
const QColor kTraceColour(0x00, 0x30, 0x90);
const QColor kHighZColour(0xC0, 0x80, 0x00);
const QColor kBusyColour(0x90, 0xA8, 0xD8);
const QColor kGridColour(0xE4, 0xE4, 0xE4);
const QColor kCurrentBand(0xFF, 0xF0, 0xA0);
const QColor kCurrentEdge(0xE0, 0xA0, 0x00);
const QColor kCursorColour(0x00, 0x80, 0x00);
const QColor kErrorMark(0xD0, 0x00, 0x00);
const QColor kInterruptMark(0x00, 0x60, 0xE0);

// A step between numbered ticks: 1, 2, 5, 10, 20, 50, ... steps, at least
// kMinTickGap pixels apart.
uint64_t tickSpacing(double stepWidth)
{
    uint64_t spacing = 1;
    // Multiplies by 2, then 5/2, then 2 in turn, giving 1, 2, 5, 10, 20, 50, 100 and so on. With
    // stepWidth 12, the products 12 and 24 fall short of 56 but 60 does not, so ticks go every 5
    // steps.
    for (int i = 0; spacing * stepWidth < kMinTickGap; ++i)
        spacing = (i % 3 == 1) ? spacing / 2 * 5 : spacing * 2;
    return spacing;
}

}  // namespace

void TimingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    const LineTrace* t = lines();
    // the steps in view, and one either side so that edges at the borders show
    uint64_t from = 0, to = 0;
    if (t) {
        // Both ends are clamped to the recorded steps, First() to End(). For example, left_ 10.4
        // with 20 steps in view gives from 10 and to at most 32.
        const double first = std::max(static_cast<double>(t->First()), std::floor(left_));
        from = static_cast<uint64_t>(first);
        to = std::min(t->End(), static_cast<uint64_t>(std::ceil(left_ + VisibleSteps())) + 1);
        from = std::max(t->First(), from);
        // Keeps to from falling below from, so the loops over [from, to) simply draw nothing.
        to = std::max(from, to);
    }
    p.save();
    // Ticks, bands and traces are clipped to the area right of the names column. The names are
    // painted after restore(), so nothing drawn here covers them.
    p.setClipRect(QRect(namesWidth_, 0, traceWidth(), height()));
    if (t)
        paintAxis(p, from, to);
    if (const auto current = CurrentStep()) {
        // The current step's band is one step wide and runs from below the axis to the bottom of
        // the last row. Its right edge line also runs up through the axis.
        const QRectF band(xOf(static_cast<double>(*current)), kAxisHeight, stepWidth_, rowTop(Rows()) - kAxisHeight);
        p.fillRect(band, kCurrentBand);
        p.setPen(QPen(kCurrentEdge, 2));
        p.drawLine(QPointF(band.right(), 0), QPointF(band.right(), band.bottom()));
    }
    for (int row = 0; row < Rows(); ++row) {
        const Row& r = rows_[static_cast<std::size_t>(row)];
        p.setPen(kGridColour);
        // Each row's separating line is drawn even when there is no trace, so the empty grid still
        // shows.
        p.drawLine(namesWidth_, rowTop(row + 1) - 1, width(), rowTop(row + 1) - 1);
        if (!t)
            continue;
        if (r.kind == TraceKind::Marks)
            paintMarks(p, rowTop(row), from, to);
        else
            paintTrace(p, r, rowTop(row), from, to);
    }
    // The dashed cursor line appears only while the cursor's step is among the recorded ones.
    if (cursor_ && t && t->Has(*cursor_)) {
        p.setPen(QPen(kCursorColour, 1, Qt::DashLine));
        const int x = XOfStep(*cursor_);
        p.drawLine(x, 0, x, rowTop(Rows()));
    }
    p.restore();
    paintNames(p);
}

void TimingView::paintAxis(QPainter& p, uint64_t from, uint64_t to) const
{
    const uint64_t spacing = tickSpacing(stepWidth_);
    p.setPen(Qt::black);
    p.drawLine(namesWidth_, kAxisHeight - 1, width(), kAxisHeight - 1);
    // Starts at from rounded down to a multiple of spacing and runs one tick past to, so ticks at
    // both borders show. With from 13 and spacing 5, the ticks are 10, 15, 20 and so on.
    for (uint64_t s = from / spacing * spacing; s < to + spacing; s += spacing) {
        const int x = XOfStep(s);
        p.setPen(kGridColour);
        p.drawLine(x, kAxisHeight, x, rowTop(Rows()));
        p.setPen(Qt::black);
        p.drawLine(x, kAxisHeight - 5, x, kAxisHeight - 1);
        // Each label is centred in a box kMinTickGap wide, and the tick spacing keeps it from
        // overlapping its neighbours.
        p.drawText(QRect(x - kMinTickGap / 2, 0, kMinTickGap, kAxisHeight - 5), Qt::AlignCenter, QString::number(s));
    }
}

void TimingView::paintNames(QPainter& p) const
{
    p.fillRect(QRect(0, 0, namesWidth_, height()), kNamesBackground);
    p.setPen(Qt::gray);
    p.drawLine(namesWidth_ - 1, 0, namesWidth_ - 1, height());
    const LineTrace* t = lines();
    p.setPen(Qt::black);
    if (t) {
        // The header names the cursor's step when it is recorded; otherwise it names the last
        // recorded step, End() - 1.
        const uint64_t step = cursor_ && t->Has(*cursor_) ? *cursor_ : t->End() - 1;
        // The colour shows whether a cursor is set, even when its step is no longer recorded.
        p.setPen(cursor_ ? kCursorColour : Qt::black);
        p.drawText(QRect(kNamesPad, 0, namesWidth_ - 2 * kNamesPad, kAxisHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Шаг %1").arg(step));
    }
    for (int row = 0; row < Rows(); ++row) {
        const QRect r = NameRect(row).adjusted(kNamesPad, 0, -kNamesPad, 0);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, NameOf(row));
        p.setPen(cursor_ ? kCursorColour : Qt::darkGray);
        p.drawText(r, Qt::AlignVCenter | Qt::AlignRight, ValueOf(row));
    }
}

void TimingView::paintTrace(QPainter& p, const Row& row, int top, uint64_t from, uint64_t to) const
{
    const LineTrace& t = *sim_.Lines();
    const bool bus = isBus(row.kind);
    // Since y grows downward, high is the smaller y, kLevelPad below the row's top, and low is
    // kLevelPad above its bottom. Mid lies halfway between them, for kHighZ.
    const double high = top + kLevelPad, low = top + kRowHeight - kLevelPad - 1, mid = (high + low) / 2;
    QFont valueFont = font();
    valueFont.setPixelSize(kBusValuePx);
    const QFontMetrics fm(valueFont);
    p.setFont(valueFont);
    // Any nonzero value is drawn at the high level and zero at the low one.
    auto levelOf = [&](int v) { return v == kHighZ ? mid : v ? high : low; };
    std::optional<int> before;  // the value left of the stretch being drawn
    // When steps lie left of the view, the value just before from decides whether the first
    // stretch in view starts with an edge. At First() there is no such value, so no edge is drawn.
    if (from > t.First())
        before = valueOf(row.kind, row.bit, t.At(from - 1));
    double busyFrom = -1;  // a band of stretches too narrow to draw apart
    auto flushBusy = [&](double x) {
        if (busyFrom < 0)
            return;
        p.fillRect(QRectF(busyFrom, high, x - busyFrom, low - high + 1), kBusyColour);
        busyFrom = -1;
    };
    // Each pass takes the longest run of equal values from s, and s then jumps to e.
    for (uint64_t s = from; s < to;) {
        const int v = valueOf(row.kind, row.bit, t.At(s));
        uint64_t e = s + 1;
        while (e < to && valueOf(row.kind, row.bit, t.At(e)) == v)
            ++e;
        const double x0 = xOf(static_cast<double>(s)), x1 = xOf(static_cast<double>(e));
        s = e;
        // A stretch narrower than kMinStretchPx is not drawn. The first such stretch opens the
        // busy band, and later ones widen it until a wide stretch or the end of the range closes
        // it. With stepWidth 0.5, every single-step stretch joins the band.
        if (x1 - x0 < kMinStretchPx) {
            if (busyFrom < 0)
                busyFrom = x0;
            before = v;
            continue;
        }
        // The band ends where this wide stretch begins.
        flushBusy(x0);
        p.setPen(QPen(v == kHighZ ? kHighZColour : kTraceColour, 1));
        // Lines and undriven buses are drawn as a flat level. Only a line gets a vertical edge,
        // from the previous level to this one.
        if (v == kHighZ || !bus) {
            if (before && !bus && *before != v)
                p.drawLine(QPointF(x0, levelOf(*before)), QPointF(x0, levelOf(v)));
            p.drawLine(QPointF(x0, levelOf(v)), QPointF(x1, levelOf(v)));
        } else {
            // The slant is at most a third of the stretch, so a stretch 3 px wide gets 1 px ends
            // and its two slants never meet.
            const double slant = std::min(kBusSlant, (x1 - x0) / 3);
            // There is a slant in only where the value changed. There is a slant out only where
            // another stretch follows within the range, since the run loop stops short of to only
            // at a change of value.
            const bool edgeIn = before && *before != v, edgeOut = e < t.End() && e < to;
            const double a = x0 + (edgeIn ? slant : 0), b = x1 - (edgeOut ? slant : 0);
            QPainterPath path(QPointF(x0, mid));
            path.lineTo(a, high);
            path.lineTo(b, high);
            path.lineTo(x1, mid);
            path.lineTo(b, low);
            path.lineTo(a, low);
            path.closeSubpath();
            p.drawPath(path);
            const QString text = valueText(row.kind, v);
            // The value is written only if it fits between the slants with 2 px to spare; narrower
            // stretches show just their outline.
            if (fm.horizontalAdvance(text) + 2 <= b - a) {
                p.setPen(Qt::black);
                p.drawText(QRectF(a, top, b - a, kRowHeight), Qt::AlignCenter, text);
            }
        }
        before = v;
    }
    // A band still open at the end runs to the right border of the range.
    flushBusy(xOf(static_cast<double>(to)));
    // Puts back the widget font that the smaller value font replaced.
    p.setFont(font());
}

void TimingView::paintMarks(QPainter& p, int top, uint64_t from, uint64_t to) const
{
    const LineTrace& t = *sim_.Lines();
    // Marks are two pixels narrower than a step but kept between 5 and 10 px: stepWidth 8 gives 6,
    // and stepWidth 30 gives 10.
    const double size = std::clamp(stepWidth_ - 2, 5.0, 10.0);
    p.setRenderHint(QPainter::Antialiasing);
    int lastX = INT_MIN;  // one mark a pixel column is enough
    for (uint64_t s = from; s < to; ++s) {
        const LineSample& sample = t.At(s);
        if (!sample.Error() && !sample.Interrupt())
            continue;
        const int x = XOfStep(s);
        // When zoomed out, several steps share a pixel column, and only the first marked step in
        // it is drawn.
        if (x == lastX)
            continue;
        lastX = x;
        const double cy = top + kRowHeight / 2.0;
        if (sample.Error()) {
            // an error window: a red triangle pointing down
            QPainterPath tri(QPointF(x - size / 2, cy - size / 2));
            tri.lineTo(x + size / 2, cy - size / 2);
            tri.lineTo(x, cy + size / 2);
            tri.closeSubpath();
            p.fillPath(tri, kErrorMark);
        }
        // A step with both an error and an interrupt gets both shapes, with the diamond painted
        // over the triangle.
        if (sample.Interrupt()) {
            // an interrupt entry: a blue diamond
            QPainterPath diamond(QPointF(x, cy - size / 2));
            diamond.lineTo(x + size / 2, cy);
            diamond.lineTo(x, cy + size / 2);
            diamond.lineTo(x - size / 2, cy);
            diamond.closeSubpath();
            p.fillPath(diamond, kInterruptMark);
        }
    }
    // Antialiasing is switched off again, so the rows, cursor and names painted afterwards are
    // drawn without it.
    p.setRenderHint(QPainter::Antialiasing, false);
}

}  // namespace ravx
