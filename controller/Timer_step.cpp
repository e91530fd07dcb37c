// The controller's moments within one step of the driver, its share of the
// reset command, and the front panel inputs it reads: the input matrix, the
// modifier boxes, the octal entry box and the generator settings.
#include <bit>
#include <cstring>

#include "controller/Timer.h"
#include "machine/_Asm_text.h"

namespace ravx {

// The full mark of the status comes down here and back with the cycle: an
// error window within the step sees it down.
void TRavx::beginStep(uint64_t epoch)
{
    // while a repeating controller's cycles are owed, as when idle
    if (periodIn(epoch) && !(pinsMoved_ | busMoved_) && periodOwed_ != 0)
        return;
    if (idleIn(epoch) && !pinsMoved_) {
        if (busMoved_)
            releaseBus();
        shown_.Psw &= static_cast<uint8_t>(~kStatusFull);
        shown_.note(PanelValues::kPsw);
        return;
    }
    // (the step's start sets nothing an owed cycle sets, but the full mark,
    // which Sync puts right)
    pinsMoved_ = busMoved_ = false;
    // the pins go back to rest
    shown_.CsLow = false;
    shown_.DFloating = true;
    shown_.note(PanelValues::kCs | PanelValues::kD);
    panel_.CWLabVisible = false;
    if (CodeGeneratorOn)
        panel_.KodL = "ZZZZZZZZ";
    if (DisplayFrozen) {
        DisplayFrozen = false;
        updateBd();
    }
    // marks that only last one step
    if (ModeSensor)
        panel_.C[7] = "  .";
    if (!Clearing)
        panel_.C[6].setAt(5, '.');
    if (shown_.Psw & kStatusFull) {
        shown_.Psw &= static_cast<uint8_t>(~kStatusFull);
        shown_.note(PanelValues::kPsw);
    }
}

void TRavx::endStatement(uint64_t epoch)
{
    if (periodIn(epoch) && !fifoMarksMoved_)
        return;  // as when idle: the FIFO marks stand
    fifoMarksMoved_ = false;
    shown_.Sthv = FifoReadPtr;
    shown_.note(PanelValues::kSthv);
    showFifoMarks();
}

void TRavx::clock(uint64_t epoch)
{
    if (periodIn(epoch)) {
        ++periodOwed_;
        midStep_ = false;
        return;
    }
    Sync();
    midStep_ = false;
    sampleReturnLines();
    Tick();
    pinsMoved_ = fifoMarksMoved_ = true;
    // The cycle just run left the state where the next one only moves on.
    idleIn_ = epoch != 0 && idle() ? epoch : 0;
    moveScan();
    if (ScanCounter == 0 && idleIn_ == 0 && epoch != 0)
        notePass(epoch);
}

void TRavx::notePass(uint64_t epoch)
{
    if (passes_.empty())
        passes_.resize(kPassesKept);  // only a controller kept busy needs them
    const RavxState& state = *this;
    const uint64_t kept = passCount_ < kPassesKept ? passCount_ : kPassesKept;
    for (uint64_t back = 1; back <= kept; ++back) {
        const Pass& p = passes_[(passCount_ - back) % kPassesKept];
        if (p.epoch != epoch || p.inputs != inputs_ || !(p.state == state))
            continue;
        // the labels' values alike, whatever was marked for writing since
        PanelValues shown = p.shown;
        shown.marks = shown_.marks;
        shown.ozuMarks = shown_.ozuMarks;
        shown.cellMarks = shown_.cellMarks;
        if (!(shown == shown_) || !(p.panel == panel_))
            continue;
        periodIn_ = epoch;
        periodLength_ = back * kScanPositions;
        periodOwed_ = 0;
        passCount_ = 0;
        return;
    }
    Pass& p = passes_[passCount_ % kPassesKept];
    p.state = state;
    p.shown = shown_;
    p.panel = panel_;
    p.epoch = epoch;
    p.inputs = inputs_;
    ++passCount_;
}

// The repeating cycles owed, worked now: the last period of them, after as
// many as the period does not divide, leave the state and everything the
// cycles write as the whole stretch would.
void TRavx::workPeriod()
{
    const uint64_t n = periodOwed_;
    periodOwed_ = 0;
    periodIn_ = 0;
    if (n == 0)
        return;
    const uint64_t worked = n < periodLength_ ? n : periodLength_ + n % periodLength_;
    const bool mid = midStep_;
    for (uint64_t i = 0; i < worked; ++i) {
        sampleReturnLines();
        Tick();
        moveScan();
    }
    pinsMoved_ = fifoMarksMoved_ = true;
    idleIn_ = 0;
    // within a step the full mark stays down until the step's own cycle
    midStep_ = mid;
    if (mid && (shown_.Psw & kStatusFull)) {
        shown_.Psw &= static_cast<uint8_t>(~kStatusFull);
        shown_.note(PanelValues::kPsw);
    }
}

void TRavx::moveScan()
{
    ScanCounter = static_cast<uint16_t>(ScanCounter + kScanStep);
    if (ScanCounter >= kScanWrap)
        ScanCounter = 0;
}

void TRavx::learnShowings()
{
    showingsKnown_ = true;
    if (RightEntry) {
        // every cycle shows every entry: the last one showed them
        firstShowing_.fill(1);
        showingsMask_ = 0;
        return;
    }
    // The owed cycles refresh the display positions that follow each other
    // from the scan position on: 4 of them with decoded scan, else 16 or 8
    // (a power of two: the positions go round by a mask).
    const unsigned width = DisplayWidth();
    const unsigned mask = width - 1;
    const unsigned first = (ScanCounter / kScanStep) & mask;
    for (unsigned slot = 0; slot < kDisplayPositions; ++slot)
        firstShowing_[slot] = slot < width ? ((slot - first) & mask) + 1 : UINT64_MAX;
    showingsMask_ = mask;
}

// A display RAM write leaves the cycles owed unless the last of them showed
// the entry (its outputs and generator labels read it): an owed cycle that
// showed the entry before drew it as it was, which Sync draws, and later
// ones draw it as it is when they are worked.
void TRavx::owedDataWrite(uint8_t slot)
{
    const uint64_t last = lastOwedShowing(slot);
    if (last == owed_) [[unlikely]] {
        Sync();
        return;
    }
    const auto bit = static_cast<uint16_t>(1u << slot);
    if (last > drawnOwed_[slot]) {
        shownEntry_[slot] = DisplayRam[slot];
        shownBefore_ |= bit;
    }
    drawnOwed_[slot] = owed_;
    drawnBefore_ |= bit;
}

// The idle cycles owed, worked now. Idle, a cycle changes nothing but what
// the scan position selects, and the scan comes back to a position after 16
// cycles: the last 16 of a longer stretch leave everything as the whole
// stretch would.
void TRavx::Sync()
{
    // anything that reads or changes the controller ends a repeating stretch
    if (periodIn_ != 0)
        workPeriod();
    if (owed_ == 0)
        return;
    constexpr uint64_t kPeriod = kScanPositions;
    const uint64_t n = owed_;
    const uint64_t worked = n < kPeriod ? n : kPeriod;
    ScanCounter = static_cast<uint16_t>((ScanCounter + (n - worked) % kPeriod * kScanStep) % kScanWrap);
    // what a cycle leaves in the labels and the status, the last one sets
    // again: before it only the indicator columns need drawing. First the
    // columns as the cycles before a write showed its entry, then those the
    // later cycles show (the last cycle never showed a written entry: see
    // owedDataWrite).
    for (unsigned shown = shownBefore_; shown != 0; shown &= shown - 1) {
        const auto slot = static_cast<uint8_t>(std::countr_zero(shown));
        drawOwedColumn(slot, shownEntry_[slot]);
    }
    const unsigned width = DisplayWidth();
    for (uint64_t i = n - worked + 1; i < n; ++i) {
        const auto position = static_cast<uint8_t>((ScanCounter / kScanStep) % width);
        if (i > drawnOwed_[position])
            drawOwedColumn(position, DisplayRam[position]);
        moveScan();
    }
    forgetOwed();
    idleClock();
    moveScan();
    // within a step the full mark stays down until the step's own cycle
    if (midStep_ && (shown_.Psw & kStatusFull)) {
        shown_.Psw &= static_cast<uint8_t>(~kStatusFull);
        shown_.note(PanelValues::kPsw);
    }
}

bool TRavx::idle() const
{
    if (ModeStrobed || Clearing || DisplayFrozen || DebounceCount != 0 || RolloverHold)
        return false;
    // what sampling a released row gives: a key let go within the cycle
    // (auto-release) was still sampled down
    if (shown_.Ret != 0xFF)
        return false;
    if (ModeSensor) {
        // A sensor matrix all released and held so in the sensor RAM, no
        // change waiting for its interrupt, INT up if the FIFO holds any:
        // the scan writes every row as it is and raises nothing.
        if (ReturnLines != 0 || SensorChangePending || (FifoCount != 0 && !IntLine))
            return false;
        for (const uint8_t row : SensorRam)
            if (row != 0)
                return false;
    } else if (ReturnLines != 0xFF || SingleKey || MultiKey) {
        return false;
    }
    for (const auto& row : panel_.Matrix) {
        uint64_t cells;
        std::memcpy(&cells, row.data(), sizeof cells);
        if (cells != 0x3131313131313131ULL)  // a cell other than '1': a key is down
            return false;
    }
    return true;
}

// The cycle on an idle controller. Every row returns all lines released, as
// the last sampling did, so the return lines, their label and the key counts
// keep their values; the debounce has nothing to do; the INT line already
// follows the FIFO, which nothing but a port access changes. Left: the scan
// position with its labels, the display refresh, and the status, whose full
// mark the step's start took down.
void TRavx::idleClock()
{
    const uint8_t scan = ScanValue();
    shown_.S30 = static_cast<uint8_t>((DecodedScan ? ~scan : scan) & 0x0F);
    shown_.note(PanelValues::kS30);
    panel_.MatrixSelectedRow = SampledRow(scan);
    idleRefresh();
    ShowStatus();
}

// An owed cycle's drawing of display position `position` as
// RefreshDisplayPosition and DrawIndicator make it, without the labels the
// last cycle writes again.
void TRavx::drawOwedColumn(uint8_t position, uint8_t entry)
{
    const uint8_t blank = ClearCode();
    const uint8_t a = (BlankA ? blank : entry) & 0xF0;
    const uint8_t b = (BlankB ? blank : entry) & 0x0F;
    const uint8_t column = ColumnOf(position) & 0x0F;
    switch (ConnectedGenerator) {
    case 1: shown_.noteCell(0, column, Zg1[static_cast<uint8_t>(a + b)]); break;
    case 2: shown_.noteCell(0, column, Zg2[static_cast<uint8_t>(a + b)]); break;
    case 3:
        if (!(RightEntry && !WriteEnableA))
            shown_.noteCell(0, column, Zg3[a >> 4]);
        if (!(RightEntry && !WriteEnableB))
            shown_.noteCell(1, column, Zg4[b]);
        break;
    default: shown_.noteCell(0, column, static_cast<uint8_t>(a + b)); break;
    }
}

void TRavx::idleRefresh()
{
    const uint8_t scan = ScanValue();
    ScanRow = ScanRowOf(scan, DecodedScan);
    DisplayPos = !Display16 || DecodedScan ? ScanRow : scan;
    RefreshDisplayPosition();
}

void TRavx::sampleReturnLines()
{
    const uint8_t scan = ScanValue();
    shown_.S30 = static_cast<uint8_t>((DecodedScan ? ~scan : scan) & 0x0F);
    shown_.note(PanelValues::kS30);
    const int row = SampledRow(scan);
    if (!ModeStrobed)
        panel_.MatrixSelectedRow = row;
    // cells hold '1' (0x31) or '0' (0x30): gather the eight low bits at once
    uint64_t cells;
    std::memcpy(&cells, panel_.Matrix[row].data(), sizeof cells);
    static_assert(std::endian::native == std::endian::little, "cell c is byte c of the word");
    uint8_t r = static_cast<uint8_t>(((cells & 0x0101010101010101ULL) * 0x0102040810204080ULL) >> 56);
    if (ModeStrobed) {
        // complemented and bit-reversed: column 0 becomes bit 7, a pressed cell a 1
        const uint8_t inv = static_cast<uint8_t>(~r);
        r = 0;
        for (int c = 0; c < 8; ++c)
            if (inv & (1u << c))
                r |= static_cast<uint8_t>(0x80u >> c);
    }
    ReturnLines = ModeSensor ? static_cast<uint8_t>(~r) : r;
    shown_.Ret = r;
    shown_.note(PanelValues::kRet);
}

void TRavx::ResetCommand()
{
    touched();
    host_.fillDialogListEnabled(true, 0);  // ends the segment entry mode
    panel_.IncLab = "";
    shown_.Sthv = 0;
    shown_.Stg = 0;
    shown_.note(PanelValues::kSthv | PanelValues::kStg);
    panel_.Label20 = "0";
    panel_.SevenVisible = true;
    panel_.FourVisible = false;
    EndInterruptSeen = false;

    MOZUFill();
    Reset();
    ClearSensorRam();
    MOZUFill();

    panel_.MatrixRows = 8;
    panel_.MatrixVisible = true;
    panel_.STRInpVisible = false;
    shown_.DFloating = true;
    shown_.CsLow = false;
    shown_.note(PanelValues::kD | PanelValues::kCs);

    Reset();
    // the modifier boxes left captioned "^STB" or disabled by strobed input
    // or the sensor matrix follow the mode the controller is back in
    reshapePanel();
    shown_.S30 = 0;
    shown_.note(PanelValues::kS30);
    panel_.MatrixSelectedRow = 0;
    for (auto& row : panel_.Matrix)
        row.fill('1');

    SetCW0();  // the display RAM labels were rewritten by Reset
    SetCW1();
    SetCW3();
    SetCW4();
    SetCW2();
    SetCW5();
    SetCW6();
    SetCW7();
    if (!Clearing)
        panel_.C[6].setAt(5, '.');
    ShowDisplayRamOnIndicators();
    ShowStatus();
}

// ---- the front panel's inputs ----------------------------------------------

void TRavx::SetMatrixCell(int row, int column, bool pressed)
{
    handsMoved();
    if (row >= 0 && row < kMatrixSize && column >= 0 && column < kMatrixSize)
        panel_.Matrix[row][column] = pressed ? '0' : '1';
}

void TRavx::ClickCtrl()
{
    handsMoved();
    panel_.CtrlChecked = !panel_.CtrlChecked;
    if (ModeStrobed && !panel_.CtrlChecked)
        StrobePending = true;
}

void TRavx::PreviewCell(int row, int column)
{
    handsMoved();
    if (ModeStrobed) {
        panel_.MGridNum = "";
        return;
    }
    panel_.MGridNum = oct3(KeyCode(row, column, panel_.ShiftChecked, panel_.CtrlChecked));
}

void TRavx::SetOctalEntry(std::string_view text)
{
    handsMoved();
    Label t;
    for (char c : text)
        if (c >= '0' && c <= '7' && t.size() < 3)
            t.append(std::string_view(&c, 1));
    panel_.STRInp = t;
}

void TRavx::ApplyGeneratorSettings(int choice, bool codeGenerator)
{
    touched();
    if (choice < 0 || choice > 3)
        choice = 0;
    ConnectedGenerator = static_cast<uint8_t>(choice);
    panel_.NumZGL = "Номер знакогенератора:";
    panel_.NumZGL.append(dec(static_cast<unsigned>(choice)).view());
    panel_.DGridRows = choice == 3 ? 2 : 1;
    panel_.ZGOutL1Visible = choice == 3;
    CodeGeneratorOn = codeGenerator;
    panel_.KodL = codeGenerator ? "ZZZZZZZZ" : "Отключен";
}

}  // namespace ravx
