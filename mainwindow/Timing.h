// The timing diagram "Временная диаграмма": the controller's lines over the
// steps the simulator keeps (LineTrace), one trace a line or bus, named as
// the panels name them. A stay-on-top tool window like the other views; it
// follows every step shown, zooms with the wheel around the pointer, scrolls
// by dragging, and a click puts a cursor on a step, whose values stand beside
// the names.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "mainwindow/LineTrace.h"

class QPushButton;
class QScrollArea;
class QScrollBar;

namespace ravx {

class Simulator;

// What one trace of the diagram shows.
enum class TraceKind : uint8_t { D, Cs, Ret, RetBit, S, OutA, OutB, Int, Bd, Fifo, RamAddress, Ip, Marks };

// The painted diagram: a names column, the step axis on top, the traces,
// and the marks of the steps that showed an error window or entered an
// interrupt. Only the visible steps are drawn, equal values as one stretch.
class TimingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAxisHeight = 20;
    static constexpr int kRowHeight = 20;
    // pixels a step: the widest zoom and the one the window opens with
    static constexpr double kMaxStepWidth = 96;
    static constexpr double kStartStepWidth = 20;

    TimingView(const Simulator& sim, QWidget* parent = nullptr);

    // After a step shown, a step back, a reset: redraws when the samples
    // changed and keeps the current step in view while the view follows.
    void Follow();
    // A reset or an opened program: the cursor goes, the view follows again.
    void Restarted();

    // The newest sample's step (the current step); none while nothing is kept.
    std::optional<uint64_t> CurrentStep() const;
    std::optional<uint64_t> Cursor() const { return cursor_; }
    // Puts the cursor on a kept step and brings it into view.
    void SetCursor(uint64_t step);
    // The view keeps the current step in view as steps come: until the
    // student scrolls it out of view, and again once it is back in view.
    bool Following() const { return following_; }

    // Trace rows, top down (RET's eight lines among them when opened).
    int Rows() const { return static_cast<int>(rows_.size()); }
    QString NameOf(int row) const;
    // The value beside a row's name: at the cursor, else at the current step.
    QString ValueOf(int row) const;
    int RowNamed(const QString& name) const;
    QRect NameRect(int row) const;
    // RET as one bus or as its eight lines RET7..RET0 (a click on its name).
    void SetRetExpanded(bool expanded);
    bool RetExpanded() const { return retExpanded_; }
    // The x of a step's middle; outside the traces when it is not in view.
    int XOfStep(uint64_t step) const;
    double StepWidth() const { return stepWidth_; }
    int TraceLeft() const { return namesWidth_; }

    // Zooms by `factor`, keeping the step under x where it is.
    void ZoomAt(double factor, int x);
    // Scrolls so that `step` is the leftmost one in view.
    void ScrollTo(double step);
    double LeftStep() const { return left_; }
    // Steps wholly in view.
    double VisibleSteps() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The cursor was put on a step (a click, a key).
    void cursorMoved(uint64_t step);
    // Where the view is or how many steps are kept changed: the scroll bar follows.
    void rangeChanged();
    // RET was opened or closed: the traces need another height.
    void rowsChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Row {
        TraceKind kind;
        int bit = 0;  // RetBit: which line
    };
    const LineTrace* lines() const;
    void buildRows();
    int traceWidth() const { return std::max(1, width() - namesWidth_); }
    int rowTop(int row) const { return kAxisHeight + row * kRowHeight; }
    // The step under x, when a kept one is there.
    std::optional<uint64_t> stepAt(int x) const;
    double xOf(double step) const { return namesWidth_ + (step - left_) * stepWidth_; }
    void clampView();
    void userMoved();
    void moveCursor(std::optional<uint64_t> step);
    void keepInView(uint64_t step);
    void paintAxis(QPainter& p, uint64_t from, uint64_t to) const;
    void paintNames(QPainter& p) const;
    void paintTrace(QPainter& p, const Row& row, int top, uint64_t from, uint64_t to) const;
    void paintMarks(QPainter& p, int top, uint64_t from, uint64_t to) const;

    const Simulator& sim_;
    std::vector<Row> rows_;
    bool retExpanded_ = false;
    int namesWidth_ = 0;
    double stepWidth_ = kStartStepWidth;
    double left_ = 0;  // the step at the traces' left edge
    bool following_ = true;
    std::optional<uint64_t> cursor_;
    uint64_t shownVersion_ = UINT64_MAX;
    // a press becomes a drag once the mouse moved a few pixels
    std::optional<QPoint> pressedAt_;
    double pressedLeft_ = 0;
    bool dragging_ = false;
};

class TTiming : public QWidget {
    Q_OBJECT
public:
    TTiming(const Simulator& sim, QWidget* parent = nullptr);
    // Every step shown, a step back, a reset (see TimingView); nothing
    // while the window is hidden.
    void Follow();
    void Restarted();

    TimingView* View = nullptr;
    QScrollBar* Scroll = nullptr;
    QPushButton* SaveButton = nullptr;  // "Сохранить диаграмму…"

signals:
    void saveRequested();
    // The cursor's step, its row and statement, for the main window's status line.
    void cursorText(const QString& text);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void syncScroll();
    void cursorMoved(uint64_t step);
    void fitHeight();

    const Simulator& sim_;
    QScrollArea* area_ = nullptr;
    bool syncing_ = false;
};

}  // namespace ravx
