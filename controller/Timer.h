// The keyboard/display controller: its port side with the command words, the
// per-step cycle, its moments within a step, and the front panel inputs it
// reads. The state itself is the plain record RavxState; TRavx adds the
// behaviour and its links to the processor's error routine, the front panel
// and the host.
#pragma once

#include <functional>
#include <random>
#include <string_view>
#include <vector>

#include "controller/FrontPanel.h"
#include "controller/Timer_state.h"
#include "machine/Host.h"
#include "machine/Ports.h"

namespace ravx {

struct MachineState;

class TRavx : public RavxState, public PortDevice {
public:
    TRavx(MachineState& m, FrontPanel& panel, Host& host) : m_(m), panel_(panel), host_(host) {}
    TRavx(const TRavx&) = delete;
    TRavx& operator=(const TRavx&) = delete;

    // Cycles counted but not worked yet (an idle or a repeating controller).
    uint64_t CyclesOwed() const { return owed_ + periodOwed_; }
    // The state with every owed cycle worked (see Clock).
    const RavxState& State()
    {
        Sync();
        return *this;
    }
    // The scan counter as the owed cycles leave it, without working them:
    // each moves it on by one position.
    uint16_t ScanCounterNow() const
    {
        return static_cast<uint16_t>((ScanCounter + (owed_ + periodOwed_) % kScanPositions * kScanStep) % kScanWrap);
    }
    // The front panel with every label written: the windows, the report and
    // the checker read it here.
    const FrontPanel& Panel()
    {
        Sync();
        if (shown_.anyNoted())
            shown_.WriteTo(panel_);
        return panel_;
    }
    // The same for a change from outside: the settings, the student's hands.
    FrontPanel& EditPanel()
    {
        Panel();
        idleIn_ = 0;
        ++inputs_;
        return panel_;
    }
    // What the labels written last were made from, with the marks of those
    // still to write: saved and restored with the panel.
    const PanelValues& Shown() const { return shown_; }
    void SetShown(const PanelValues& shown)
    {
        forgetOwed();
        periodOwed_ = 0;
        periodIn_ = 0;
        passCount_ = 0;
        ++inputs_;
        shown_ = shown;
    }
    // Works the cycles owed (see Clock). Everything that reads or changes the
    // controller does so first; the step driver at the end of every run.
    void Sync();

    // ---- the processor's side (IN, OUT, RESET, INTCALL) -------------------
    PortRegister DecodePort(uint16_t port) const override;
    uint8_t ReadPort(PortRegister reg, uint8_t al) override;
    void WritePort(PortRegister reg, uint8_t value) override;
    void Out(uint16_t port, uint8_t value) override;
    void Reset() override;
    void AcknowledgeInterrupt() override;

    // ---- the controller's moments in one step, in the driver's order -----
    // Pins and labels before the statement. With the driver's `epoch` (see
    // Clock), an idle controller whose pins nothing moved since is left be.
    void BeginStep(uint64_t epoch = 0)
    {
        midStep_ = true;
        // An idle controller whose pins nothing moved has nothing to put back
        // but the status's full mark (see beginStep); while cycles are owed
        // Sync puts the mark right. A display RAM write moves only the bus
        // and CS.
        if (idleIn(epoch) && !pinsMoved_ && (owed_ != 0 || !(shown_.Psw & kStatusFull))) {
            if (busMoved_)
                releaseBus();
            return;
        }
        beginStep(epoch);
    }
    // The indicator column that shows display RAM position `position` now
    // (right entry turns the row as characters are written).
    uint8_t ColumnOf(uint8_t position) const;
    // Whether INT asks for interrupt entry (the processor's IF decides too).
    bool InterruptRequested() const { return IntLine && !(ModeSensor && SensorIntInService); }
    // After the statement, also a failed one: "ARD:" and the FIFO marks.
    // At a statement's end: whether the controller is idle in this epoch
    // with no FIFO mark moved, when EndStatement has nothing to do and the
    // step's cycle is owed (OweQuietCycle).
    bool QuietEnd(uint64_t epoch) const { return idleIn(epoch) && !fifoMarksMoved_; }
    void OweQuietCycle()
    {
        ++owed_;
        midStep_ = false;
    }
    void EndStatement(uint64_t epoch = 0)
    {
        if (idleIn(epoch) && !fifoMarksMoved_)
            return;
        endStatement(epoch);
    }
    // After a statement that succeeded: sample the scanned row of the input
    // matrix, run the cycle and move the scan on by one position. `epoch`
    // names a stretch in which nothing but the statements ran (the step
    // driver's count, never 0): while the controller stays idle within it,
    // a cycle would only move the scan on and refresh the display and the
    // status, so it is only counted as owed, and worked by Sync.
    void Clock(uint64_t epoch = 0)
    {
        if (!OweCycle(epoch))
            clock(epoch);
    }
    // Clock's idle case alone: counts the cycle owed, worked when anything
    // reads or changes the controller; false when the cycle wants working.
    bool OweCycle(uint64_t epoch)
    {
        if (!idleIn(epoch))
            return false;
        ++owed_;
        midStep_ = false;
        return true;
    }
    // The controller's share of the reset command.
    void ResetCommand();

    // ---- the front panel's inputs ------------------------------------------
    // A matrix cell pressed ('0') or released ('1').
    void SetMatrixCell(int row, int column, bool pressed);
    // A click on the "Ctrl" box; in strobed mode ("^STB") a click that leaves
    // it unchecked sends a strobe.
    void ClickCtrl();
    void SetShift(bool checked)
    {
        handsMoved();
        panel_.ShiftChecked = checked;
    }
    // The preview code under the matrix: the key code the cell would give
    // (emptied in strobed mode).
    void PreviewCell(int row, int column);
    // The octal entry box: at most three characters, only 0..7 are kept.
    void SetOctalEntry(std::string_view text);
    // The generator settings as the settings dialog applies them.
    void ApplyGeneratorSettings(int choice, bool codeGenerator);
    // The row of the input matrix sampled at a scan value (row 0 in strobed mode).
    int SampledRow(uint8_t scan) const { return ModeStrobed ? 0 : ScanRowOf(scan, DecodedScan); }

    // ---- operations --------------------------------------------------------
    void ClearSensorRam() { SensorRam.fill(0); }
    void Tick();
    void ShowStatus();
    void SetCW0();
    void SetCW1();
    void SetCW2();
    void SetCW3();
    void SetCW4();
    void SetCW5();
    void SetCW6();
    void SetCW7();
    void SetCW(int n);
    // Rewrites the FIFO list and moves the R/W marks.
    void MOZUFill();
    // Rewrites one display RAM label, or all 16 with 255.
    void ShowOzui(uint8_t position);
    // The indicator rows straight from the display RAM, without generators.
    void ShowDisplayRamOnIndicators();
    // Sets OutA/OutB for a display RAM position, blanking applied.
    void ComputeOutputs(uint8_t position);
    // Draws one indicator column from OutA/OutB through the connected generator.
    void DrawIndicator(uint8_t column);
    // The FIFO write-enable rule.
    void UpdateFifoWriteEnable();

    // The random source of the display RAM at reset.
    void Seed(uint32_t seed) { rng_.seed(seed); }
    // Counts the changes the student's hands made through the inputs above
    // (the controller's own changes within a step do not count): the
    // history writes the hands down only when it moved.
    uint32_t HandsVersion = 0;
    // Told of every port access (a read with the byte it returns), when set:
    // the runner's trace, the checker's counts. Cycles may be owed then: it
    // may read the port base and the modes, which they never change, but
    // not the scan or the display.
    std::function<void(PortRegister reg, bool write, uint8_t value)> PortWatch;
    // Whether PortWatch hears the writes to the data port too (the checker
    // counts none of them).
    bool PortWatchDataWrites = true;
    // The random source as a value, so a saved state can be restored whole.
    const std::mt19937& Random() const { return rng_; }
    void SetRandom(const std::mt19937& random) { rng_ = random; }

private:
    void handsMoved()
    {
        Sync();
        ++HandsVersion;
        idleIn_ = 0;
        ++inputs_;
    }
    // A port access, reset or interrupt entry: the controller may be busy,
    // and the pins and the FIFO marks want setting again.
    void touched()
    {
        Sync();
        idleIn_ = 0;
        ++inputs_;
        pinsMoved_ = fifoMarksMoved_ = true;
    }
    bool idleIn(uint64_t epoch) const { return epoch != 0 && idleIn_ == epoch; }
    bool periodIn(uint64_t epoch) const { return epoch != 0 && periodIn_ == epoch; }
    // The one place that drives INT: the line and its label. A falling line
    // also ends a sensor interrupt in service, at every place it falls.
    void setIntLine(bool level);
    void commandWrite();
    void dataWrite();
    // The writes to the data port and to the command port (what WritePort
    // and Out do with them), and the data write told to PortWatch.
    void writeData(uint8_t value);
    [[gnu::noinline]] void writeCommand(uint8_t value);
    [[gnu::noinline]] void watchDataWrite(uint8_t value);
    uint8_t statusRead();
    uint8_t dataRead(uint8_t al);
    void handleCw0();
    void reshapePanel();
    void handleCw6Clears();
    void handleCw6Frozen();
    void applyMode(uint8_t mode);
    void clearFifo();
    void showCwLab(int n);
    void updateBd();
    void showRga();
    void showFifoMarks();
    void sampleReturnLines();
    // Idle: no key, nothing counting, clearing, frozen or held, not strobed
    // input, and a sensor matrix only as its memory holds it. The whole
    // cycle then changes nothing but what the scan position selects.
    void beginStep(uint64_t epoch);
    void endStatement(uint64_t epoch);
    void clock(uint64_t epoch);
    bool idle() const;
    void idleClock();
    // An idle cycle's display refresh alone.
    void idleRefresh();
    // An indicator column drawn from display RAM position `position` holding `entry`.
    void drawOwedColumn(uint8_t position, uint8_t entry);
    void moveScan();
    // The owed cycle that displayed display RAM entry `slot` last (they are
    // numbered from 1), 0 when none did; with right entry, where the columns
    // follow the RAM address, the last owed cycle.
    uint64_t lastOwedShowing(uint8_t slot)
    {
        if (!showingsKnown_)
            learnShowings();
        const uint64_t first = firstShowing_[slot];
        if (owed_ < first)
            return 0;
        return first + ((owed_ - first) & ~showingsMask_);
    }
    // The owed cycles that show each entry, as the scan and the display's
    // shape stand during a stretch of owed cycles (nothing changes them then).
    [[gnu::noinline]] void learnShowings();
    // A display RAM write while cycles are owed.
    void owedDataWrite(uint8_t slot);
    // A busy controller that repeats itself (a key held down, its code
    // stored and stored again or the FIFO full): at scan position 0 the
    // state is noted after a whole cycle; when it equals one noted one to
    // kPassesKept passes before, in the same epoch with nothing from outside
    // in between (no port access, hands, error window, change of INT or call
    // to the host: see inputs_), the cycles go on repeating with that period
    // and are owed from then on; Sync works the last of them (workPeriod).
    void notePass(uint64_t epoch);
    void workPeriod();
    struct Pass {
        RavxState state;
        PanelValues shown;
        FrontPanel panel;
        uint64_t epoch = 0;
        uint64_t inputs = 0;
    };
    static constexpr std::size_t kPassesKept = 4;
    void forgetOwed()
    {
        owed_ = 0;
        showingsKnown_ = false;
        if (drawnBefore_ != 0) {
            drawnOwed_.fill(0);
            drawnBefore_ = 0;
            shownBefore_ = 0;
        }
    }
    // A write from the processor: CS low and the byte on the bus while the
    // controller takes it, the bus let go again after.
    void beginBusWrite(bool command, uint8_t value)
    {
        CommandAccess = command;
        PortWriteActive = true;
        BusData = value;
        shown_.CsLow = true;
        shown_.D = value;
        shown_.DFloating = false;
        shown_.note(PanelValues::kCs | PanelValues::kD);
    }
    void endBusWrite()
    {
        Command = 0;
        BusData = 0;
        PortWriteActive = false;
    }
    // The bus and CS at rest after a display RAM write.
    void releaseBus()
    {
        busMoved_ = false;
        shown_.CsLow = false;
        shown_.DFloating = true;
        shown_.note(PanelValues::kCs | PanelValues::kD);
    }
    // the label values
    void showOutputs()
    {
        shown_.OutA = static_cast<uint8_t>(OutA >> 4);
        shown_.OutB = static_cast<uint8_t>(OutB & 0x0F);
        shown_.note(PanelValues::kOutA | PanelValues::kOutB);
    }
    void showBus(uint8_t value)
    {
        shown_.D = value;
        shown_.DFloating = false;
        shown_.note(PanelValues::kD);
    }
    void showFifoCount()
    {
        shown_.STk = FifoCount;
        shown_.note(PanelValues::kSTk);
    }
    void showWritePointer()
    {
        shown_.Stg = FifoWritePtr;
        shown_.note(PanelValues::kStg);
    }
    void reportError(uint8_t code);
    // the input half of the cycle (Timer_input.cpp)
    void CountKeys();
    void Debounce();
    void StoreKey();
    void SensorScan();
    void TakeStrobe();
    void UpdateInt();
    // the output half of the cycle (Timer_display.cpp)
    void ClearStep();
    uint8_t IndicatorColumn() const;
    void RefreshDisplayPosition();

    MachineState& m_;
    FrontPanel& panel_;
    Host& host_;
    // The epoch in which a whole cycle found the controller idle, 0 when
    // anything since may have changed that.
    uint64_t idleIn_ = 0;
    // Whether anything may have changed what the step's start or the end of
    // its statement sets, since they last ran.
    bool pinsMoved_ = true;
    bool fifoMarksMoved_ = true;
    // Whether a display RAM write left the bus and CS at work since, on an
    // idle controller: all else the step's start sets stays.
    bool busMoved_ = false;
    // Idle cycles counted but not yet worked, and whether a step is between
    // its start and its cycle.
    uint64_t owed_ = 0;
    bool midStep_ = false;
    // Per display RAM entry, the owed cycles up to which its column is drawn
    // already, as they showed the entry before a write changed it; a mark
    // per entry in `drawnBefore_`. Sync draws those columns: from
    // `shownEntry_`, the entry as the last of those cycles showed it, for
    // the entries marked in `shownBefore_`.
    std::array<uint64_t, kDisplayPositions> drawnOwed_{};
    uint16_t drawnBefore_ = 0;
    uint16_t shownBefore_ = 0;
    std::array<uint8_t, kDisplayPositions> shownEntry_{};
    // Per entry, the first owed cycle that shows it (beyond any when none
    // does), the next ones following by the scan period less one in
    // `showingsMask_`; learnt at the first write of a stretch.
    bool showingsKnown_ = false;
    uint64_t showingsMask_ = 0;
    std::array<uint64_t, kDisplayPositions> firstShowing_{};
    // Counts everything from outside the cycle that may change what the
    // cycles do, and what a cycle did beyond itself (a change of INT, an
    // error, a call to the host).
    uint64_t inputs_ = 0;
    // the passes noted, the last at passes_[(passCount_ - 1) % kPassesKept]
    std::vector<Pass> passes_;
    uint64_t passCount_ = 0;
    // The epoch in which the cycles were found repeating (0: not), their
    // period, and the cycles owed since.
    uint64_t periodIn_ = 0;
    uint64_t periodLength_ = 0;
    uint64_t periodOwed_ = 0;
    PanelValues shown_;
    std::mt19937 rng_{std::random_device{}()};
};

}  // namespace ravx
