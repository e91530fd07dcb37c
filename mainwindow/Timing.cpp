/*
 * The timing diagram widget and its tool window. TimingView reads the simulator's kept line
 * samples and maps steps to x through `left_` and `stepWidth_`; it turns mouse, wheel and keys
 * into scrolling, zooming and a step cursor. TTiming puts the view in a vertical scroll area under
 * a save button, with a horizontal scroll bar of its own. Every move of the view passes through
 * clampView and emits rangeChanged, which syncScroll copies into the scroll bar; `syncing_` keeps
 * the bar's own valueChanged from scrolling the view back. Opening or closing RET rebuilds the
 * rows, and rowsChanged lets the window fit the new height.
 */
#include "mainwindow/Timing.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "machine/ScreenPlace.h"
#include "machine/TitleWidth.h"
#include "mainwindow/Simulator.h"
#include "mainwindow/Timing_traces.h"

namespace ravx {

using namespace timing;

namespace {

constexpr int kMonoPx = 13;
constexpr int kWindowWidth = 680;
// A press in the traces turns into a drag only after moving this far; a shorter press counts as a
// click.
constexpr int kDragThreshold = 4;    // pixels a press moves before it is a drag
constexpr double kWheelZoom = 1.25;  // a notch of the wheel
constexpr double kKeyZoom = 2;
// RET opens into this many one-bit rows, RET7..RET0.
constexpr int kRetLines = 8;

QFont monoFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setPixelSize(kMonoPx);
    return f;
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
    // The names column is as wide as the widest name with its marker, plus the text "прер.", with
    // kNamesPad on each side.
    namesWidth_ = fm.horizontalAdvance(QStringLiteral("▸OUTA3..0 ")) + fm.horizontalAdvance(QStringLiteral("прер.")) +
                  2 * kNamesPad;
    buildRows();
}

const LineTrace* TimingView::lines() const
{
    const LineTrace* t = sim_.Lines();
    // An empty trace is reported as none, so every caller that gets a trace may use End() - 1
    // without it wrapping around.
    return t && !t->Empty() ? t : nullptr;
}

void TimingView::buildRows()
{
    rows_.clear();
    for (TraceKind k : {TraceKind::D, TraceKind::Cs, TraceKind::Ret}) {
        rows_.push_back({k});
    }
    if (retExpanded_) {
        // The bits are pushed from 7 down to 0, so RET7 sits right under the RET bus row.
        for (int bit = kRetLines - 1; bit >= 0; --bit)
            rows_.push_back({TraceKind::RetBit, bit});
    }
    for (TraceKind k : {TraceKind::S, TraceKind::OutA, TraceKind::OutB, TraceKind::Int, TraceKind::Bd, TraceKind::Fifo,
                        TraceKind::RamAddress, TraceKind::Ip, TraceKind::Marks})
        rows_.push_back({k});
    // rowTop(Rows()) is the bottom of the last row. Closed there are 12 rows: 20 + 12*20 + 2 = 262
    // px. Opened there are 20 rows, which gives 422 px.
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
    // The value is taken at the cursor while its step is still kept, otherwise at the newest step.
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
    // Adding 0.5 gives the middle of the step's column. floor, unlike a cast, also rounds steps
    // left of the view consistently.
    return static_cast<int>(std::floor(xOf(static_cast<double>(step) + 0.5)));
}

double TimingView::VisibleSteps() const { return traceWidth() / stepWidth_; }

std::optional<uint64_t> TimingView::stepAt(int x) const
{
    const LineTrace* t = lines();
    if (!t || x < namesWidth_)
        return std::nullopt;
    // Example: left_ 100 and 20 px a step, with x 45 px into the traces, give floor(102.25) = step
    // 102.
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
    // The upper bound leaves the current step at the right edge. Example: first 0, end 30, 25
    // visible steps allow left_ from 0 to 5. The max pins a trace shorter than the view to its
    // first step.
    left_ = std::clamp(left_, first, std::max(first, end - std::floor(VisibleSteps())));
}

void TimingView::userMoved()
{
    clampView();
    // scrolled back to the current step, the view follows again
    const auto current = CurrentStep();
    // Following resumes once the right edge of the current step's column is within the widget
    // (half a pixel of slack).
    following_ = !current || xOf(static_cast<double>(*current) + 1) <= width() + 0.5;
    update();
    emit rangeChanged();
}

void TimingView::Follow()
{
    const LineTrace* t = sim_.Lines();
    if (t && t->Version() == shownVersion_)
        return;  // nothing new since the last look
    // UINT64_MAX means nothing has been shown yet, so the next Follow redraws even with no trace.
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
    // Only whole steps count, so the step is never left half cut at the right edge.
    const double visible = std::floor(VisibleSteps());
    if (s < left_)
        left_ = s;
    else if (s + 1 > left_ + visible)
        left_ = s + 1 - visible;
    userMoved();
}

void TimingView::ZoomAt(double factor, int x)
{
    // The widest zoom-out fits the trace's whole capacity into the trace width; the closest
    // zoom-in is kMaxStepWidth.
    const double minWidth = traceWidth() / static_cast<double>(LineTrace::kCapacity);
    const double width = std::clamp(stepWidth_ * factor, minWidth, kMaxStepWidth);
    const double dx = std::max(0, x - namesWidth_);
    // The step under x stays put. Example: left_ 100 and dx 200 px, zoomed from 20 to 25 px, give
    // under 110 and then left_ 110 - 8 = 102.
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
    // A new width changes how many steps are visible, so the version check is skipped to place the
    // view again.
    shownVersion_ = UINT64_MAX;
    Follow();
}

void TimingView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    const QPoint at = e->position().toPoint();
    if (at.x() < namesWidth_) {
        // A press in the names column only toggles RET when it lands on RET's name. It never
        // starts a drag or moves the cursor.
        for (int row = 0; row < Rows(); ++row)
            if (rows_[static_cast<std::size_t>(row)].kind == TraceKind::Ret && NameRect(row).contains(at)) {
                SetRetExpanded(!retExpanded_);
                break;
            }
        return;
    }
    pressedAt_ = at;
    // The drag offset is always taken from the press, so moves do not add up rounding errors.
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
    // Dragging to the right (dx > 0) shows earlier steps.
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
        // 120 units make one notch. Two notches up zoom in by 1.25² = 1.5625, and negative deltas
        // zoom out.
        ZoomAt(std::pow(kWheelZoom, delta.y() / 120.0), static_cast<int>(e->position().x()));
    } else if (delta.x() != 0) {
        // A horizontal wheel notch scrolls an eighth of the visible steps, at least one step.
        left_ -= delta.x() / 120.0 * std::max(1.0, std::floor(VisibleSteps() / 8));
        userMoved();
    }
    e->accept();
}

void TimingView::keyPressEvent(QKeyEvent* e)
{
    const LineTrace* t = lines();
    const auto current = CurrentStep();
    // Without a cursor, Left and Right first put it on the current step rather than moving from
    // it.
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
    // With nothing kept, current is empty and moveCursor ignores it.
    case Qt::Key_End: moveCursor(current); break;
    case Qt::Key_Plus:
    // Zooming by key keeps the cursor in place. Without a cursor it keeps the right edge, where a
    // followed current step sits.
    case Qt::Key_Equal: ZoomAt(kKeyZoom, cursor_ ? XOfStep(*cursor_) : width()); break;
    case Qt::Key_Minus: ZoomAt(1 / kKeyZoom, cursor_ ? XOfStep(*cursor_) : width()); break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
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
    // The bar's value counts from the first kept step. `syncing_` makes this ignore the values
    // syncScroll sets itself.
    connect(Scroll, &QScrollBar::valueChanged, this, [this](int v) {
        const LineTrace* t = sim_.Lines();
        if (!syncing_ && t && !t->Empty())
            View->ScrollTo(static_cast<double>(t->First()) + v);
    });
    setMinimumWidth(TitleBarWidth(windowTitle()));
    // The window opens high enough for every closed row, plus the button bar, the scroll bar and 8
    // px.
    resize(kWindowWidth, View->sizeHint().height() + SaveButton->sizeHint().height() + Scroll->sizeHint().height() + 8);
}

void TTiming::Follow()
{
    // While hidden nothing is redrawn; showEvent catches up with a Follow.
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
    // A positive spare shrinks the window by that much; a negative one, as after opening RET,
    // grows it.
    const int spare = area_->viewport()->height() - View->minimumHeight();
    const QScreen* screen = this->screen();
    // The room is the screen's available height less the window frame.
    const int room = screen ? screen->availableGeometry().height() - (frameGeometry().height() - height()) : height();
    // The window is never made smaller than its minimum, even when the screen has less room.
    resize(width(), std::clamp(height() - spare, minimumHeight(), std::max(minimumHeight(), room)));
}

// The scroll bar counts from the first step kept, so that a run of any
// length fits its range.
void TTiming::syncScroll()
{
    const LineTrace* t = sim_.Lines();
    const uint64_t first = t && !t->Empty() ? t->First() : 0;
    const int kept = t ? static_cast<int>(t->Size()) : 0;
    // The page is the whole visible steps, at least one.
    const int page = std::max(1, static_cast<int>(View->VisibleSteps()));
    syncing_ = true;
    // The range ends one page before the newest kept step, so the last page shows the current step
    // at the right edge.
    Scroll->setRange(0, std::max(0, kept - page));
    Scroll->setPageStep(page);
    Scroll->setSingleStep(std::max(1, page / 8));
    // left_ can be fractional after a zoom, so it is rounded to the nearest step.
    Scroll->setValue(static_cast<int>(std::lround(View->LeftStep() - static_cast<double>(first))));
    syncing_ = false;
}

void TTiming::cursorMoved(uint64_t step)
{
    const LineTrace* t = sim_.Lines();
    if (!t || !t->Has(step))
        return;
    const LineSample& s = t->At(step);
    // An interrupt-entry sample shows INTCALL instead of the statement of its row.
    const std::string_view statement = s.Interrupt() ? std::string_view("INTCALL") : sim_.program.StatementAt(s.Row);
    emit cursorText(QStringLiteral("Шаг %1. Строка %2: %3")
                        .arg(step)
                        .arg(QString::fromStdString(RowAddressText(s.Row)),
                             QString::fromUtf8(statement.data(), static_cast<qsizetype>(statement.size()))));
}

}  // namespace ravx
