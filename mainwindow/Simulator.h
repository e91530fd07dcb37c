// The step driver: one step, the automatic run with its stop rules, and the
// reset command, over the one machine state, controller and program it owns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controller/FrontPanel.h"
#include "controller/Timer.h"
#include "machine/Host.h"
#include "machine/_Asm.h"
#include "machine/_Asm_decoded.h"
#include "mainwindow/History.h"
#include "mainwindow/LineTrace.h"
#include "mainwindow/Program.h"
#include "mainwindow/Settings.h"

namespace ravx {

enum class RunStop { Steps, Breakpoint, Error, Stopped, Target, Interrupt, Reported };

// Where an automatic run stops besides a breakpoint, a failed step and the
// run flag (see Simulator::Run).
struct RunUntil {
    uint64_t maxSteps = UINT64_MAX;
    int targetRow = -1;             // IP reaches this row
    bool interruptEntry = false;    // a step entered an interrupt through INT
    bool errorWindow = false;       // a step showed an error window and went on
};

enum class PanelRegister { AX, BX, CX, DX, DI, SI, SP, IP };
// The text of a register's value label ("1234 064 AL" in octal mode).
std::string RegisterText(const MachineState& m, PanelRegister r, RegisterMode mode);

// Passes the core's calls on to the front end, or keeps them back while a
// step back replays steps that were already shown.
class HostRelay : public Host {
public:
    explicit HostRelay(Host& to) : to_(to) {}
    bool muted = false;
    // Moves on whenever code outside the core may have run: the decoded rows
    // checked against their texts in an earlier epoch are checked again.
    uint64_t epoch = 1;  // never wraps
    // Error windows shown.
    uint64_t reported = 0;
    // The controller, brought up to date before the front end looks at it.
    TRavx* controller = nullptr;
    void reportError(uint8_t code) override
    {
        if (!muted) {
            controller->Panel();  // what the window's owner shows behind it
            ++reported;
            to_.reportError(code);  // a modal window: the program can be edited meanwhile
            ++epoch;
        }
    }
    bool processEvents() override
    {
        if (muted)
            return false;
        if (!to_.processEvents())
            return false;
        ++epoch;
        return true;
    }
    uint64_t eventSpan() override { return muted ? UINT64_MAX : to_.eventSpan(); }
    void beep() override
    {
        if (!muted)
            to_.beep();
    }
    void stackChanged() override
    {
        if (!muted)
            to_.stackChanged();
    }
    void dataRamChanged() override
    {
        if (!muted)
            to_.dataRamChanged();
    }
    void displayRamChanged() override
    {
        if (!muted)
            to_.displayRamChanged();
    }
    void fillDialogListEnabled(bool enabled, int uses) override
    {
        if (!muted)
            to_.fillDialogListEnabled(enabled, uses);
    }

private:
    Host& to_;
};

class Simulator {
    // first, since the models below report through it
    HostRelay relay_;

public:
    explicit Simulator(Host& host);
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // One step. Returns false when an error was reported: by the statement
    // (IP then stays on it and the controller is not clocked) or by the
    // controller's cycle.
    bool Step();
    // The automatic run: the first step is always made; then it stops when
    // the row at the new IP has a breakpoint, a step fails, the run flag is
    // cleared, or maxSteps steps were made. `steps` receives their number.
    // `afterStep`, when given, is called after every step (the application
    // refreshes its panels there); it returns whether it let anything run
    // that may have changed the program, the machine or the panel's inputs
    // (window events), which the run then takes into account. With
    // `targetRow` (0 and up) the run also stops when IP reaches that row
    // ("Выполнить до курсора").
    // Between looks at the host's events (Host::eventSpan) and history
    // checkpoints, the steps run back to back.
    RunStop Run(uint64_t maxSteps, uint64_t* steps = nullptr, const std::function<bool()>& afterStep = {},
                int targetRow = -1);
    // The same without a call after every step, with the further stops of
    // `until` (a stop at an interrupt entry or an error window comes after
    // the step that made it).
    RunStop Run(const RunUntil& until, uint64_t* steps = nullptr);
    // The reset command of the main window.
    void ResetKey();
    // Stops a running automatic run at the end of its current step (Esc).
    void StopRun() { runFlag_ = false; }
    bool Running() const { return runFlag_; }

    // ---- "Шаг назад" ----
    // Back to the state before the last step: machine, controller, panel
    // texts; the student's hands (matrix, Ctrl, Shift, octal box) stay, and
    // so does the error counter (only reset clears it). False when there is
    // nothing to go back to.
    bool StepBack();
    bool CanStepBack() const { return history_.Depth() > 0; }
    uint64_t HistoryDepth() const { return history_.Depth(); }
    // The history ends when the state is changed outside a step: reset (done
    // here), a program or firmware loaded, a fill dialog, the settings, an
    // edit of the program.
    void EndHistory() { history_.Clear(); }
    // Recording costs the fast run a little; the runner does without it.
    void SetHistoryEnabled(bool on)
    {
        historyOn_ = on;
        history_.Clear();
    }

    // ---- the controller's lines over time (the timing diagram) ----
    // Off until turned on (turning on starts it with the lines as they
    // stand). Single steps and the paced run record each step as it is
    // made; a run without a call after each step records nothing while it
    // runs and, at its end, replays its last steps from the history to fill
    // them in (up to the history's depth); without a history it records
    // every step. Reset starts the lines afresh; a step back takes back the
    // newest sample.
    void SetLineTraceEnabled(bool on);
    // Null while off. The newest sample is the current step's.
    const LineTrace* Lines() const { return trace_.get(); }
    // The lines as they stand (a recorder of its own, such as the runner's).
    LineSample CurrentLines() { return lineSample(false, m.ErrorCounter); }

    Host& host() { return host_; }
    // The row at IP when the last step began, and the text it executed
    // (that row's statement, or "INTCALL"); valid until the program changes.
    uint16_t LastRow() const { return lastRow_; }
    std::string_view LastStatement() const
    {
        return lastInterrupt_ ? std::string_view("INTCALL") : program.StatementAt(lastRow_);
    }
    // Whether the last step was an interrupt entry through the INT line (a
    // row whose text is "INTCALL" is not one).
    bool LastStepEnteredInterrupt() const { return lastInterrupt_; }
    // Steps begun since the simulator was made (a step back's replay not
    // counted), and the error windows shown.
    uint64_t StepCount() const { return stepCount_; }
    uint64_t ErrorWindows() const { return relay_.reported; }

    // The front panel as the windows show it (see TRavx::Panel), and for a
    // change from outside (settings, the student's hands).
    const FrontPanel& Panel() { return ravx.Panel(); }
    FrontPanel& EditPanel() { return ravx.EditPanel(); }

    // Rows run from their decoded form, made when a row's text is new and
    // kept until it changes; off, every step reads the row's text again (the
    // definition the tests compare the decoded form with).
    void SetDecodedExecution(bool on) { decodedOn_ = on; }

    // The program's statements and comments as last opened or saved (empty
    // at start): leaving rows that differ asks whether to save them.
    void MarkProgramSaved();
    bool ProgramChangedSinceSaved() const;

    MachineState m;

private:
    FrontPanel panel_;

public:
    TRavx ravx;
    Interpreter interp;
    Program program;
    Settings settings;

private:
    void initialise();
    bool step();
    bool stepBody();
    RunStop run(const RunUntil& until, uint64_t* steps, const std::function<bool()>* afterStep);
    // At most `count` steps from their decoded rows, back to back; ends
    // after a step that failed, reached a stop mark or a row beyond them,
    // let code outside the core run, cleared the run flag, or
    // (with kStopAtInterrupt) entered an interrupt. Returns the steps made.
    template <bool kStopAtInterrupt>
    uint64_t leanSteps(uint64_t count);
    // The stop marks of the rows for a run: breakpoints and its target row.
    void markStops(int targetRow);
    StateSnapshot snapshot();
    void restore(const StateSnapshot& s);
    // From a history checkpoint, the steps up to `until` once more, muted,
    // with the hands as recorded; `afterStep(step, errorCounterBefore)`
    // after each.
    template <typename AfterStep>
    void replaySteps(const History::Replay& replay, uint64_t until, const AfterStep& afterStep);

    // The decoded form of a row, the text it was made from, and the epoch
    // of the relay in which the row's text was last found to be that text.
    struct DecodedRow {
        std::string source;
        uint64_t checkedIn = 0;
        DecodedStatement decoded;
    };
    const DecodedStatement& decodedRow(uint16_t address);
    // decodedRow, noted in `ready_`
    [[gnu::noinline]] const DecodedStatement* readyRow(uint16_t address);

    Host& host_;
    bool decodedOn_ = true;
    std::array<std::unique_ptr<DecodedRow>, kStatementRows> decodedRows_;
    // The lean loop's rows checked in epoch `readyIn_`, null where not yet.
    std::array<const DecodedStatement*, kStatementRows> ready_{};
    uint64_t readyIn_ = 0;
    bool runFlag_ = false;
    bool historyOn_ = true;
    uint16_t lastRow_ = 0;
    bool lastInterrupt_ = false;
    uint64_t stepCount_ = 0;
    enum : uint8_t { kBreakpointMark = 1, kTargetMark = 2 };
    // for every address IP can hold, so that the lean steps look once;
    // beyond the program's rows a mark that only the lean steps read
    std::array<uint8_t, 65536> stops_{};
    History history_;
    // the lines' sample after a step; `errorsBefore` is the error counter
    // when the step began
    LineSample lineSample(bool stepped, uint16_t errorsBefore);
    void traceStep(uint16_t errorsBefore);
    // fills in a run's last `made` steps from the history
    void traceRun();
    // restarts the lines at step `at` with the state as it stands
    void traceRestart(uint64_t at);
    std::unique_ptr<LineTrace> trace_;
    // the step count at the newest sample: a run's steps beyond it are
    // filled in at its end
    uint64_t tracedAt_ = 0;
    std::array<std::pair<std::string, std::string>, kProgramRows> savedRows_;
};

}  // namespace ravx
