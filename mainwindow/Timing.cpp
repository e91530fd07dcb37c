#include "mainwindow/Timing.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>

#include "machine/ScreenPlace.h"
#include "machine/TitleWidth.h"
#include "mainwindow/Simulator.h"

namespace ravx {

namespace {

constexpr int kMonoPx = 13;
constexpr int kBusValuePx = 11;  // the values written inside the bus stretches
constexpr int kWindowWidth = 680;
constexpr int kNamesPad = 6;
constexpr int kLevelPad = 4;         // between a trace's high or low level and its row's edge
constexpr int kDragThreshold = 4;    // pixels a press moves before it is a drag
constexpr double kWheelZoom = 1.25;  // a notch of the wheel
constexpr double kKeyZoom = 2;
constexpr int kMinTickGap = 56;  // pixels between numbered ticks
constexpr int kRetLines = 8;
// The value of a bus not driven: drawn at the middle level, "Z" as its value.
constexpr int kHighZ = -1;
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

QFont monoFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setPixelSize(kMonoPx);
    return f;
}

bool isBus(TraceKind k)
{
    switch (k) {
    case TraceKind::D:
    case TraceKind::Ret:
    case TraceKind::S:
    case TraceKind::OutA:
    case TraceKind::OutB:
    case TraceKind::Fifo:
    case TraceKind::RamAddress:
    case TraceKind::Ip: return true;
    case TraceKind::Cs:
    case TraceKind::RetBit:
    case TraceKind::Int:
    case TraceKind::Bd:
    case TraceKind::Marks: return false;
    }
    return false;
}

// A trace's value in a sample: a number, 0 or 1 for a line, kHighZ for the
// bus not driven. The marks row: bit 0 an error window, bit 1 an interrupt.
int valueOf(TraceKind k, int bit, const LineSample& s)
{
    switch (k) {
    case TraceKind::D: return s.DFloating() ? kHighZ : s.D;
    case TraceKind::Cs: return s.Cs();
    case TraceKind::Ret: return s.Ret;
    case TraceKind::RetBit: return (s.Ret >> bit) & 1;
    case TraceKind::S: return s.S;
    case TraceKind::OutA: return s.OutA;
    case TraceKind::OutB: return s.OutB;
    case TraceKind::Int: return s.Int();
    case TraceKind::Bd: return s.Bd();
    case TraceKind::Fifo: return s.Fifo;
    case TraceKind::RamAddress: return s.RamAddress;
    case TraceKind::Ip: return s.Ip;
    case TraceKind::Marks: return (s.Error() ? 1 : 0) | (s.Interrupt() ? 2 : 0);
    }
    return 0;
}

QString valueText(TraceKind k, int value)
{
    if (value == kHighZ)
        return QStringLiteral("Z");
    switch (k) {
    case TraceKind::D:
    case TraceKind::Ret: return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
    case TraceKind::Ip: return QString::fromStdString(RowAddressText(value));
    case TraceKind::Fifo: return QString::number(value);
    case TraceKind::Marks: return value == 0 ? QString() : value == 1 ? QStringLiteral("ош.") : QStringLiteral("прер.");
    default: return QString::number(value, 16).toUpper();
    }
}

QString nameOf(TraceKind k, int bit, bool retExpanded)
{
    switch (k) {
    case TraceKind::D: return QStringLiteral("D7..D0");
    case TraceKind::Cs: return QStringLiteral("CS");
    case TraceKind::Ret: return (retExpanded ? QStringLiteral("▾") : QStringLiteral("▸")) + QStringLiteral("RET7..0");
    case TraceKind::RetBit: return QStringLiteral(" RET%1").arg(bit);
    case TraceKind::S: return QStringLiteral("S3..S0");
    case TraceKind::OutA: return QStringLiteral("OUTA3..0");
    case TraceKind::OutB: return QStringLiteral("OUTB3..0");
    case TraceKind::Int: return QStringLiteral("INT");
    case TraceKind::Bd: return QStringLiteral("^BD");
    case TraceKind::Fifo: return QStringLiteral("МОЗУ");
    case TraceKind::RamAddress: return QStringLiteral("RGA");
    case TraceKind::Ip: return QStringLiteral("IP");
    case TraceKind::Marks: return QStringLiteral("События");
    }
    return {};
}

// A step between numbered ticks: 1, 2, 5, 10, 20, 50, ... steps, at least
// kMinTickGap pixels apart.
uint64_t tickSpacing(double stepWidth)
{
    uint64_t spacing = 1;
    for (int i = 0; spacing * stepWidth < kMinTickGap; ++i)
        spacing = (i % 3 == 1) ? spacing / 2 * 5 : spacing * 2;
    return spacing;
}

}  // namespace

// ---- the diagram -------------------------------------------------------------

TimingView::TimingView(const Simulator& sim, QWidget* parent) : QWidget(parent), sim_(sim)
{
    setObjectName(QStringLiteral("TimingView"));
    setFont(monoFont());
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QFontMetrics fm(font());
    namesWidth_ = fm.horizontalAdvance(QStringLiteral("▸OUTA3..0 ")) + fm.horizontalAdvance(QStringLiteral("прер.")) +
                  2 * kNamesPad;
    buildRows();
}

const LineTrace* TimingView::lines() const
{
    const LineTrace* t = sim_.Lines();
    return t && !t->Empty() ? t : nullptr;
}

void TimingView::buildRows()
{
    rows_.clear();
    for (TraceKind k : {TraceKind::D, TraceKind::Cs, TraceKind::Ret}) {
        rows_.push_back({k});
    }
    if (retExpanded_) {
        for (int bit = kRetLines - 1; bit >= 0; --bit)
            rows_.push_back({TraceKind::RetBit, bit});
    }
    for (TraceKind k : {TraceKind::S, TraceKind::OutA, TraceKind::OutB, TraceKind::Int, TraceKind::Bd, TraceKind::Fifo,
                        TraceKind::RamAddress, TraceKind::Ip, TraceKind::Marks})
        rows_.push_back({k});
    setMinimumHeight(rowTop(Rows()) + 2);
    updateGeometry();
    update();
    emit rowsChanged();
}

QSize TimingView::sizeHint() const
{
    return {namesWidth_ + 40 * static_cast<int>(kStartStepWidth), rowTop(Rows()) + 2};
}

QSize TimingView::minimumSizeHint() const { return {namesWidth_ + 60, rowTop(Rows()) + 2}; }

QString TimingView::NameOf(int row) const
{
    return nameOf(rows_[static_cast<std::size_t>(row)].kind, rows_[static_cast<std::size_t>(row)].bit, retExpanded_);
}

QString TimingView::ValueOf(int row) const
{
    const LineTrace* t = lines();
    if (!t)
        return {};
    const uint64_t step = cursor_ && t->Has(*cursor_) ? *cursor_ : t->End() - 1;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    return valueText(r.kind, valueOf(r.kind, r.bit, t->At(step)));
}

int TimingView::RowNamed(const QString& name) const
{
    for (int i = 0; i < Rows(); ++i)
        if (NameOf(i).trimmed().remove(QChar(u'▸')).remove(QChar(u'▾')) == name)
            return i;
    return -1;
}

QRect TimingView::NameRect(int row) const { return {0, rowTop(row), namesWidth_, kRowHeight}; }

void TimingView::SetRetExpanded(bool expanded)
{
    if (expanded == retExpanded_)
        return;
    retExpanded_ = expanded;
    buildRows();
}

std::optional<uint64_t> TimingView::CurrentStep() const
{
    const LineTrace* t = lines();
    return t ? std::optional<uint64_t>(t->End() - 1) : std::nullopt;
}

int TimingView::XOfStep(uint64_t step) const
{
    return static_cast<int>(std::floor(xOf(static_cast<double>(step) + 0.5)));
}

double TimingView::VisibleSteps() const { return traceWidth() / stepWidth_; }

std::optional<uint64_t> TimingView::stepAt(int x) const
{
    const LineTrace* t = lines();
    if (!t || x < namesWidth_)
        return std::nullopt;
    const double step = std::floor(left_ + (x - namesWidth_) / stepWidth_);
    if (step < 0 || !t->Has(static_cast<uint64_t>(step)))
        return std::nullopt;
    return static_cast<uint64_t>(step);
}

// The view stays over the kept steps: from the first one, and no further
// right than to show the current step at the right edge.
void TimingView::clampView()
{
    const LineTrace* t = lines();
    const double first = t ? static_cast<double>(t->First()) : 0;
    const double end = t ? static_cast<double>(t->End()) : 0;
    left_ = std::clamp(left_, first, std::max(first, end - std::floor(VisibleSteps())));
}

void TimingView::userMoved()
{
    clampView();
    // scrolled back to the current step, the view follows again
    const auto current = CurrentStep();
    following_ = !current || xOf(static_cast<double>(*current) + 1) <= width() + 0.5;
    update();
    emit rangeChanged();
}

void TimingView::Follow()
{
    const LineTrace* t = sim_.Lines();
    if (t && t->Version() == shownVersion_)
        return;  // nothing new since the last look
    shownVersion_ = t ? t->Version() : UINT64_MAX;
    if (cursor_ && !(t && t->Has(*cursor_))) {
        // a step back took the cursor's step: it stays on the current one
        cursor_ = t && !t->Empty() && *cursor_ >= t->End() ? std::optional<uint64_t>(t->End() - 1) : std::nullopt;
    }
    if (following_) {
        // the current step comes in at the right edge; the view moves no
        // more than that
        if (const auto current = CurrentStep(); current && xOf(static_cast<double>(*current) + 1) > width() + 0.5)
            left_ = static_cast<double>(*current + 1) - std::floor(VisibleSteps());
    }
    clampView();
    update();
    emit rangeChanged();
}

void TimingView::Restarted()
{
    cursor_.reset();
    following_ = true;
    shownVersion_ = UINT64_MAX;
    Follow();
}

void TimingView::SetCursor(uint64_t step) { moveCursor(step); }

void TimingView::moveCursor(std::optional<uint64_t> step)
{
    const LineTrace* t = lines();
    if (!step || !t || !t->Has(*step))
        return;
    cursor_ = step;
    keepInView(*step);
    update();
    emit cursorMoved(*step);
}

void TimingView::keepInView(uint64_t step)
{
    const double s = static_cast<double>(step);
    const double visible = std::floor(VisibleSteps());
    if (s < left_)
        left_ = s;
    else if (s + 1 > left_ + visible)
        left_ = s + 1 - visible;
    userMoved();
}

void TimingView::ZoomAt(double factor, int x)
{
    const double minWidth = traceWidth() / static_cast<double>(LineTrace::kCapacity);
    const double width = std::clamp(stepWidth_ * factor, minWidth, kMaxStepWidth);
    const double dx = std::max(0, x - namesWidth_);
    const double under = left_ + dx / stepWidth_;
    stepWidth_ = width;
    left_ = under - dx / stepWidth_;
    userMoved();  // zoomed in on older steps, the view stays on them
}

void TimingView::ScrollTo(double step)
{
    left_ = step;
    userMoved();
}

// ---- events ------------------------------------------------------------------

void TimingView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    shownVersion_ = UINT64_MAX;
    Follow();
}

void TimingView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    const QPoint at = e->position().toPoint();
    if (at.x() < namesWidth_) {
        for (int row = 0; row < Rows(); ++row)
            if (rows_[static_cast<std::size_t>(row)].kind == TraceKind::Ret && NameRect(row).contains(at)) {
                SetRetExpanded(!retExpanded_);
                break;
            }
        return;
    }
    pressedAt_ = at;
    pressedLeft_ = left_;
    dragging_ = false;
}

void TimingView::mouseMoveEvent(QMouseEvent* e)
{
    if (!pressedAt_)
        return;
    const int dx = e->position().toPoint().x() - pressedAt_->x();
    if (!dragging_ && std::abs(dx) < kDragThreshold)
        return;
    if (!dragging_)
        setCursor(Qt::ClosedHandCursor);
    dragging_ = true;
    left_ = pressedLeft_ - dx / stepWidth_;
    userMoved();
}

void TimingView::mouseReleaseEvent(QMouseEvent* e)
{
    if (!pressedAt_ || e->button() != Qt::LeftButton)
        return;
    if (!dragging_)
        moveCursor(stepAt(pressedAt_->x()));
    unsetCursor();
    pressedAt_.reset();
    dragging_ = false;
}

void TimingView::wheelEvent(QWheelEvent* e)
{
    const QPoint delta = e->angleDelta();
    if (delta.y() != 0) {
        ZoomAt(std::pow(kWheelZoom, delta.y() / 120.0), static_cast<int>(e->position().x()));
    } else if (delta.x() != 0) {
        left_ -= delta.x() / 120.0 * std::max(1.0, std::floor(VisibleSteps() / 8));
        userMoved();
    }
    e->accept();
}

void TimingView::keyPressEvent(QKeyEvent* e)
{
    const LineTrace* t = lines();
    const auto current = CurrentStep();
    const uint64_t at = cursor_ ? *cursor_ : current.value_or(0);
    switch (e->key()) {
    case Qt::Key_Left:
        if (t)
            moveCursor(cursor_ && at > t->First() ? at - 1 : at);
        break;
    case Qt::Key_Right:
        if (t)
            moveCursor(cursor_ && at + 1 < t->End() ? at + 1 : at);
        break;
    case Qt::Key_Home:
        if (t)
            moveCursor(t->First());
        break;
    case Qt::Key_End: moveCursor(current); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: ZoomAt(kKeyZoom, cursor_ ? XOfStep(*cursor_) : width()); break;
    case Qt::Key_Minus: ZoomAt(1 / kKeyZoom, cursor_ ? XOfStep(*cursor_) : width()); break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

// ---- painting ----------------------------------------------------------------

void TimingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    const LineTrace* t = lines();
    // the steps in view, and one either side so that edges at the borders show
    uint64_t from = 0, to = 0;
    if (t) {
        const double first = std::max(static_cast<double>(t->First()), std::floor(left_));
        from = static_cast<uint64_t>(first);
        to = std::min(t->End(), static_cast<uint64_t>(std::ceil(left_ + VisibleSteps())) + 1);
        from = std::max(t->First(), from);
        to = std::max(from, to);
    }
    p.save();
    p.setClipRect(QRect(namesWidth_, 0, traceWidth(), height()));
    if (t)
        paintAxis(p, from, to);
    if (const auto current = CurrentStep()) {
        const QRectF band(xOf(static_cast<double>(*current)), kAxisHeight, stepWidth_, rowTop(Rows()) - kAxisHeight);
        p.fillRect(band, kCurrentBand);
        p.setPen(QPen(kCurrentEdge, 2));
        p.drawLine(QPointF(band.right(), 0), QPointF(band.right(), band.bottom()));
    }
    for (int row = 0; row < Rows(); ++row) {
        const Row& r = rows_[static_cast<std::size_t>(row)];
        p.setPen(kGridColour);
        p.drawLine(namesWidth_, rowTop(row + 1) - 1, width(), rowTop(row + 1) - 1);
        if (!t)
            continue;
        if (r.kind == TraceKind::Marks)
            paintMarks(p, rowTop(row), from, to);
        else
            paintTrace(p, r, rowTop(row), from, to);
    }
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
    for (uint64_t s = from / spacing * spacing; s < to + spacing; s += spacing) {
        const int x = XOfStep(s);
        p.setPen(kGridColour);
        p.drawLine(x, kAxisHeight, x, rowTop(Rows()));
        p.setPen(Qt::black);
        p.drawLine(x, kAxisHeight - 5, x, kAxisHeight - 1);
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
        const uint64_t step = cursor_ && t->Has(*cursor_) ? *cursor_ : t->End() - 1;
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
    const double high = top + kLevelPad, low = top + kRowHeight - kLevelPad - 1, mid = (high + low) / 2;
    QFont valueFont = font();
    valueFont.setPixelSize(kBusValuePx);
    const QFontMetrics fm(valueFont);
    p.setFont(valueFont);
    auto levelOf = [&](int v) { return v == kHighZ ? mid : v ? high : low; };
    std::optional<int> before;  // the value left of the stretch being drawn
    if (from > t.First())
        before = valueOf(row.kind, row.bit, t.At(from - 1));
    double busyFrom = -1;  // a band of stretches too narrow to draw apart
    auto flushBusy = [&](double x) {
        if (busyFrom < 0)
            return;
        p.fillRect(QRectF(busyFrom, high, x - busyFrom, low - high + 1), kBusyColour);
        busyFrom = -1;
    };
    for (uint64_t s = from; s < to;) {
        const int v = valueOf(row.kind, row.bit, t.At(s));
        uint64_t e = s + 1;
        while (e < to && valueOf(row.kind, row.bit, t.At(e)) == v)
            ++e;
        const double x0 = xOf(static_cast<double>(s)), x1 = xOf(static_cast<double>(e));
        s = e;
        if (x1 - x0 < kMinStretchPx) {
            if (busyFrom < 0)
                busyFrom = x0;
            before = v;
            continue;
        }
        flushBusy(x0);
        p.setPen(QPen(v == kHighZ ? kHighZColour : kTraceColour, 1));
        if (v == kHighZ || !bus) {
            if (before && !bus && *before != v)
                p.drawLine(QPointF(x0, levelOf(*before)), QPointF(x0, levelOf(v)));
            p.drawLine(QPointF(x0, levelOf(v)), QPointF(x1, levelOf(v)));
        } else {
            const double slant = std::min(kBusSlant, (x1 - x0) / 3);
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
            if (fm.horizontalAdvance(text) + 2 <= b - a) {
                p.setPen(Qt::black);
                p.drawText(QRectF(a, top, b - a, kRowHeight), Qt::AlignCenter, text);
            }
        }
        before = v;
    }
    flushBusy(xOf(static_cast<double>(to)));
    p.setFont(font());
}

void TimingView::paintMarks(QPainter& p, int top, uint64_t from, uint64_t to) const
{
    const LineTrace& t = *sim_.Lines();
    const double size = std::clamp(stepWidth_ - 2, 5.0, 10.0);
    p.setRenderHint(QPainter::Antialiasing);
    int lastX = INT_MIN;  // one mark a pixel column is enough
    for (uint64_t s = from; s < to; ++s) {
        const LineSample& sample = t.At(s);
        if (!sample.Error() && !sample.Interrupt())
            continue;
        const int x = XOfStep(s);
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
    p.setRenderHint(QPainter::Antialiasing, false);
}

// ---- the window --------------------------------------------------------------

TTiming::TTiming(const Simulator& sim, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), sim_(sim)
{
    setWindowTitle(QStringLiteral("Временная диаграмма"));
    KeepOnScreen(this, Place::WindowManager);
    View = new TimingView(sim, this);
    area_ = new QScrollArea(this);
    area_->setWidget(View);
    area_->setWidgetResizable(true);  // as wide as the window; higher rows scroll
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setFrameShape(QFrame::NoFrame);
    Scroll = new QScrollBar(Qt::Horizontal, this);
    Scroll->setObjectName(QStringLiteral("TimingScroll"));
    SaveButton = new QPushButton(QStringLiteral("Сохранить диаграмму…"), this);
    SaveButton->setFocusPolicy(Qt::TabFocus);
    SaveButton->setToolTip(QStringLiteral("Записать шаги диаграммы в файл VCD"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 3, 4, 3);
    bar->addWidget(SaveButton);
    bar->addStretch();
    layout->addLayout(bar);
    layout->addWidget(area_, 1);
    layout->addWidget(Scroll);

    connect(SaveButton, &QPushButton::clicked, this, &TTiming::saveRequested);
    connect(View, &TimingView::rangeChanged, this, &TTiming::syncScroll);
    connect(View, &TimingView::cursorMoved, this, &TTiming::cursorMoved);
    connect(View, &TimingView::rowsChanged, this, &TTiming::fitHeight);
    connect(Scroll, &QScrollBar::valueChanged, this, [this](int v) {
        const LineTrace* t = sim_.Lines();
        if (!syncing_ && t && !t->Empty())
            View->ScrollTo(static_cast<double>(t->First()) + v);
    });
    setMinimumWidth(TitleBarWidth(windowTitle()));
    resize(kWindowWidth, View->sizeHint().height() + SaveButton->sizeHint().height() + Scroll->sizeHint().height() + 8);
}

void TTiming::Follow()
{
    if (isVisible())
        View->Follow();
}

void TTiming::Restarted() { View->Restarted(); }

void TTiming::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    View->Follow();
}

// Opened, RET's lines make the window higher, as far as the screen allows
// (kept inside it); closed, the window gives that height back.
void TTiming::fitHeight()
{
    if (!isVisible())
        return;
    const int spare = area_->viewport()->height() - View->minimumHeight();
    const QScreen* screen = this->screen();
    const int room = screen ? screen->availableGeometry().height() - (frameGeometry().height() - height()) : height();
    resize(width(), std::clamp(height() - spare, minimumHeight(), std::max(minimumHeight(), room)));
}

// The scroll bar counts from the first step kept, so that a run of any
// length fits its range.
void TTiming::syncScroll()
{
    const LineTrace* t = sim_.Lines();
    const uint64_t first = t && !t->Empty() ? t->First() : 0;
    const int kept = t ? static_cast<int>(t->Size()) : 0;
    const int page = std::max(1, static_cast<int>(View->VisibleSteps()));
    syncing_ = true;
    Scroll->setRange(0, std::max(0, kept - page));
    Scroll->setPageStep(page);
    Scroll->setSingleStep(std::max(1, page / 8));
    Scroll->setValue(static_cast<int>(std::lround(View->LeftStep() - static_cast<double>(first))));
    syncing_ = false;
}

void TTiming::cursorMoved(uint64_t step)
{
    const LineTrace* t = sim_.Lines();
    if (!t || !t->Has(step))
        return;
    const LineSample& s = t->At(step);
    const std::string_view statement = s.Interrupt() ? std::string_view("INTCALL") : sim_.program.StatementAt(s.Row);
    emit cursorText(QStringLiteral("Шаг %1. Строка %2: %3")
                        .arg(step)
                        .arg(QString::fromStdString(RowAddressText(s.Row)),
                             QString::fromUtf8(statement.data(), static_cast<qsizetype>(statement.size()))));
}

}  // namespace ravx
