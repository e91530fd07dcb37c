// The controller's port side: reset, address decoding, command words, data
// and status access, interrupt acknowledge and the INT line.
#include "controller/Timer.h"

#include "machine/_Asm.h"
#include "machine/_Asm_errors.h"
#include "machine/_Asm_text.h"

namespace ravx {

// Works any owed cycles first (through touched), then sets the power-on state: lockout mode, a
// 16-character display, reads from the FIFO and both nibbles writable. The display RAM gets values
// from rng_, so after Seed the same seed gives the same RAM. ShowOzui(255) runs after the fill, so
// every RAM label shows the new values.
void TRavx::Reset()
{
    touched();
    LastClearWord = 0;
    FifoReadPtr = FifoWritePtr = 0;
    Prescaler = kCw1PrescalerMask;
    RamAddress = 0;
    FifoCount = 0;
    DebounceCount = 0;
    Clearing = false;
    SpecialErrorMode = false;
    ModeRollover = ModeSensor = ModeStrobed = false;
    ModeLockout = true;
    Display16 = true;
    RightEntry = false;
    DecodedScan = false;
    ReadFifo = true;
    AutoIncrement = false;
    ClearToFF = ClearTo20 = false;
    WriteEnableA = WriteEnableB = true;
    FifoWriteEnable = true;
    // Goes through setIntLine rather than assigning IntLine, so the INT label and the sensor
    // in-service flag follow the line too.
    setIntLine(false);
    BlankA = BlankB = false;
    EndInterruptSeen = false;
    ErrorFlag = false;
    DisplayFrozen = false;
    ScanCounter = 0;
    UnderrunFlag = false;
    for (auto& entry : DisplayRam)
        entry = static_cast<uint8_t>(rng_() % 255);  // 0..254
    SensorRam.fill(0);
    SensorChangePending = false;
    RolloverHold = false;
    BusData = 0;
    Command = 0;

    panel_.CyclC = "0";
    panel_.BDC = "1";
    panel_.DGridCols = kDisplayPositions;
    ShowOzui(255);
    shown_.RgA = 0;
    shown_.STk = 0;
    shown_.note(PanelValues::kRgA | PanelValues::kSTk);
    host_.displayRamChanged();
    host_.fillDialogListEnabled(true, 0);
}

void TRavx::setIntLine(bool level)
{
    // inputs_ grows only when the level really changes, so setting a low line low again does not
    // count as input.
    if (IntLine != level)
        ++inputs_;  // the processor reads INT without working owed cycles
    IntLine = level;
    shown_.Int = level;
    shown_.note(PanelValues::kInt);
    if (!level)
        SensorIntInService = false;
}

void TRavx::AcknowledgeInterrupt()
{
    touched();
    // In sensor mode the interrupt stays in service until INT falls, and InterruptRequested
    // answers false until then.
    if (ModeSensor)
        SensorIntInService = true;
    // Rollover with special error mode: the interrupt reports the keys, which
    // are let go now when the student asked for auto-release.
    if (ModeRollover && SpecialErrorMode && panel_.AutoRelease)
        panel_.ReleaseAllKeys();
}

void TRavx::reportError(uint8_t code)
{
    ++inputs_;
    ReportError(m_, host_, code);
}

// ---- writes ----------------------------------------------------------------

PortRegister TRavx::DecodePort(uint16_t port) const
{
    // The controller takes two consecutive ports: data at PortBase and command at PortBase+1. With
    // PortBase 0x2A, port 0x2A is data, 0x2B is command and any other port is None. The cast makes
    // PortBase 0xFFFF pair with port 0 rather than with 0x10000.
    if (port == PortBase)
        return PortRegister::Data;
    if (port == static_cast<uint16_t>(PortBase + 1))
        return PortRegister::Command;
    return PortRegister::None;
}

// Does the same decoding as DecodePort without the enum, and ignores any other port.
void TRavx::Out(uint16_t port, uint8_t value)
{
    if (port == PortBase)
        return writeData(value);
    if (port == static_cast<uint16_t>(PortBase + 1))
        writeCommand(value);
}

void TRavx::WritePort(PortRegister reg, uint8_t value)
{
    if (reg == PortRegister::Command)
        writeCommand(value);
    else
        writeData(value);
}

void TRavx::writeCommand(uint8_t value)
{
    // Counts as input and always works the owed cycles before the command, because a command word
    // can change the mode, the scan and the display.
    ++inputs_;
    Sync();
    if (PortWatch)
        PortWatch(PortRegister::Command, true, value);
    beginBusWrite(true, value);
    touched();
    // commandWrite reads the word from BusData, so beginBusWrite must come first; endBusWrite
    // zeroes Command and BusData only after SetCW has used them.
    commandWrite();
    endBusWrite();
}

// A display RAM write leaves an idle controller idle: the refresh reads the
// RAM and the address afresh at every cycle. The FIFO and everything else
// the step's start puts back stay.
void TRavx::writeData(uint8_t value)
{
    ++inputs_;
    // Only a repeating period forces a full Sync. Owed idle cycles stay owed: owedDataWrite deals
    // with the one slot being written. touched is not called, so idleIn_ keeps its epoch, and
    // busMoved_ lets the next BeginStep release the bus.
    if (periodIn_ != 0) [[unlikely]]
        Sync();
    else if (owed_ != 0)
        owedDataWrite(RamAddress & 0x0F);
    if (PortWatch && PortWatchDataWrites)
        watchDataWrite(value);
    beginBusWrite(false, value);
    busMoved_ = true;
    dataWrite();
    endBusWrite();
}

void TRavx::watchDataWrite(uint8_t value) { PortWatch(PortRegister::Data, true, value); }

void TRavx::commandWrite()
{
    // The upper bits of the word pick the command; b keeps the whole byte for its parameter bits.
    Command = BusData >> kCwCommandShift;
    const uint8_t b = BusData;
    switch (Command) {
    case kCw0Mode:
        handleCw0();
        updateBd();
        break;
    case kCw1Clock:
        updateBd();
        showCwLab(1);
        Prescaler = b & kCw1PrescalerMask;  // shown only: the scan moves one position per step
        break;
    case kCw2ReadFifo:
        updateBd();
        showCwLab(2);
        ReadFifo = true;
        // Outside sensor mode CW2 only switches reads back to the FIFO; the address and
        // auto-increment stay as they were.
        if (ModeSensor) {
            AutoIncrement = b & kCwAutoIncrement;
            RamAddress = b & kCw2AddressMask;
            showRga();
        }
        break;
    case kCw3ReadDisplay:
        showCwLab(3);
        updateBd();
        // With ReadFifo false, dataRead returns the display RAM at RamAddress.
        ReadFifo = false;
        AutoIncrement = b & kCwAutoIncrement;
        RamAddress = b & kCwAddressMask;
        showRga();
        break;
    case kCw4WriteDisplay:
        updateBd();
        showCwLab(4);
        AutoIncrement = b & kCwAutoIncrement;
        RamAddress = b & kCwAddressMask;
        // CW4 is the only word here that loads EntryOffset; CW0 and the display clears set it to
        // zero.
        EntryOffset = b & kCwAddressMask;
        ReadFifo = true;
        showRga();
        break;
    case kCw5Inhibit:
        showCwLab(5);
        WriteEnableB = !(b & kCw5InhibitB);
        WriteEnableA = !(b & kCw5InhibitA);
        BlankB = b & kCw5BlankB;
        BlankA = b & kCw5BlankA;
        updateBd();
        break;
    case kCw6Clear:
        handleCw6Clears();
        ClearToFF = (b & kCw6ClearCodeMask) == kCw6ClearCodeFF;
        ClearTo20 = (b & kCw6ClearCodeMask) == kCw6ClearCode20;
        updateBd();
        // A CW6 without any clear bit freezes the display on the clear code instead.
        if (!(b & (kCw6ClearDisplay | kCw6ClearFifo | kCw6ClearAll)))
            handleCw6Frozen();
        if (b & kCw6ClearFifo)
            setIntLine(false);
        // Every other command word names itself in the load caption; CW6 does too.
        showCwLab(6);
        break;
    case kCw7EndInt:
        // In rollover mode CW7 only sets the special error mode. In sensor mode it ends the
        // interrupt: INT low, FIFO count zero, writes enabled again. In lockout and strobed modes
        // only BD and the caption change.
        if (ModeRollover) {
            SpecialErrorMode = b & kCw7SpecialError;
        } else if (ModeSensor) {
            setIntLine(false);
            SensorWriteReenable = true;
            FifoCount = 0;
            EndInterruptSeen = true;
            panel_.C[7] = "  1";
        }
        updateBd();
        showCwLab(7);
        break;
    default: break;
    }
    SetCW(Command);
    panel_.CWLabVisible = true;
    // The "A" mark shows AutoIncrement as this word left it, including the earlier setting when
    // the word did not touch it.
    panel_.IncLab = AutoIncrement ? "A" : "";
}

void TRavx::handleCw0()
{
    const uint8_t b = BusData;
    panel_.Label20 = "0";
    showCwLab(0);
    DecodedScan = b & kCw0DecodedScan;
    // applyMode sets at most one of the four mode flags; a mode value that matches none leaves all
    // four false.
    applyMode(static_cast<uint8_t>((b & kCw0ModeMask) >> kCw0ModeShift));
    if (ModeSensor) {
        // the sensor matrix holds its switches: no auto-release, no code generator
        panel_.AutoRelease = false;
        CodeGeneratorOn = false;
        SensorRam.fill(0);
        MOZUFill();
    }
    if (ModeStrobed)
        host_.fillDialogListEnabled(false, 3);
    else
        host_.fillDialogListEnabled(true, 0);
    Display16 = b & kCw0Display16;
    RightEntry = b & kCw0RightEntry;

    // The FIFO, INT and address are zeroed before reshapePanel, so the panel is rebuilt for the
    // new mode from an empty state.
    FifoCount = FifoWritePtr = FifoReadPtr = 0;
    setIntLine(false);
    RamAddress = 0;
    shown_.RgA = 0;
    shown_.note(PanelValues::kRgA);
    EntryOffset = 0;
    FifoWriteEnable = true;
    DebounceCount = 0;
    panel_.CyclC = "0";
    panel_.CtrlChecked = false;
    panel_.ShiftChecked = false;
    reshapePanel();
    SetCW2();
}

void TRavx::applyMode(uint8_t mode)
{
    ModeLockout = mode == kModeLockout;
    ModeRollover = mode == kModeRollover;
    ModeSensor = mode == kModeSensor;
    ModeStrobed = mode == kModeStrobed;
}

void TRavx::handleCw6Clears()
{
    const uint8_t b = BusData;
    LastClearWord = b;
    ClearCountdown = 0;
    // A display clear does not happen at once. Clearing starts with a countdown of one cycle per
    // display position, which Tick works through ClearStep. Until it ends, dataWrite drops RAM
    // writes and the status shows the display as unavailable.
    if (b & (kCw6ClearDisplay | kCw6ClearAll)) {
        RamAddress = 0;
        shown_.RgA = 0;
        shown_.note(PanelValues::kRgA);
        EntryOffset = 0;
        Clearing = true;
        ClearCountdown = DisplayWidth();
    }
    if (b & (kCw6ClearFifo | kCw6ClearAll))
        clearFifo();
    // Only the clear-all bit restarts the scan.
    if (b & kCw6ClearAll)
        ScanCounter = 0;
}

void TRavx::clearFifo()
{
    setIntLine(false);
    RolloverHold = false;
    FifoCount = 0;
    DebounceCount = 0;
    panel_.CyclC = "0";
    DebounceReturn = 0;
    DebounceRow = 0;
    FifoReadPtr = FifoWritePtr = 0;
    SensorChangePending = false;
    ErrorFlag = false;
    UnderrunFlag = false;
    // ErrorFlag is cleared before UpdateFifoWriteEnable, so a FIFO full of errors accepts writes
    // again.
    ShowStatus();
    UpdateFifoWriteEnable();
}

void TRavx::handleCw6Frozen()
{
    const uint8_t code = ClearCode();
    // The clear code's high nibble drives output A and its low nibble output B, and every column
    // is redrawn from them.
    OutA = code & 0xF0;
    OutB = code & 0x0F;
    showOutputs();
    DisplayFrozen = true;
    for (uint8_t column = 0; column < kDisplayPositions; ++column)
        DrawIndicator(column);
    panel_.BDC = "0";
}

void TRavx::dataWrite()
{
    const uint8_t slot = RamAddress & 0x0F;
    if (!Clearing) {
        uint8_t& entry = DisplayRam[slot];
        // An inhibited nibble keeps its old value. For example, entry 0x5C, bus 0x3A, only A
        // enabled gives 0x3C.
        if (WriteEnableB)
            entry = static_cast<uint8_t>((entry & 0xF0) | (BusData & 0x0F));
        if (WriteEnableA)
            entry = static_cast<uint8_t>((entry & 0x0F) | (BusData & 0xF0));
        host_.displayRamChanged();
        ShowOzui(slot);
    }
    // The address still moves on while clearing, even though the RAM write was dropped.
    if (AutoIncrement)
        ++RamAddress;
    // An address loaded beyond the display width (CW4 with 8..15 on an
    // 8-character display) never reaches the wrap point, so it also wraps
    // past the last entry instead of running out of the RAM.
    if (RamAddress == DisplayWidth() || RamAddress > 15)
        RamAddress = 0;
    showRga();
}

// ---- reads -----------------------------------------------------------------

uint8_t RavxState::StatusByte() const
{
    const uint8_t c = FifoCount;
    uint8_t s = c & kStatusCountMask;
    // The count goes in the low bits. "Empty" needs a zero count and no clear in progress, and a
    // count of 8 sets "full".
    if (c == 0 && !Clearing)
        s |= kStatusEmpty;
    if (c > 7)
        s |= kStatusFull;
    if ((ModeSensor && c != 0) || (ModeRollover && SpecialErrorMode && ErrorFlag))
        s |= kStatusErrorOrSensor;
    if (Clearing || (!WriteEnableA && !WriteEnableB))
        s |= kStatusDisplayUnavailable;
    return s;
}

uint8_t TRavx::ReadPort(PortRegister reg, uint8_t al)
{
    touched();
    CommandAccess = reg == PortRegister::Command;
    // Every read pulls CS low and marks the label; touched has already worked the owed cycles.
    shown_.CsLow = true;
    shown_.note(PanelValues::kCs);
    const uint8_t value = CommandAccess ? statusRead() : dataRead(al);
    if (PortWatch)
        PortWatch(reg, false, value);
    return value;
}

uint8_t TRavx::statusRead()
{
    const uint8_t s = StatusByte();
    // The underrun flag lasts until the first status read after it.
    UnderrunFlag = false;
    ShowStatus();
    showBus(s);
    showRga();
    UpdateFifoWriteEnable();
    return s;
}

uint8_t TRavx::dataRead(uint8_t al)
{
    uint8_t result;
    bool underrun = false;
    if (!ReadFifo) {
        ComputeOutputs(RamAddress & 0x0F);
        // A display RAM read returns OutA+OutB, the two halves that ComputeOutputs produced with
        // blanking applied.
        result = static_cast<uint8_t>(OutA + OutB);
    } else if (!ModeSensor) {
        if (FifoCount > 0) {
            // Outside sensor mode the FIFO entries sit in SensorRam, and the read pointer wraps
            // from 7 to 0.
            result = SensorRam[FifoReadPtr & 7];
            FifoReadPtr = (FifoReadPtr + 1) & 7;
        } else {
            underrun = true;
            UnderrunFlag = true;
            ShowStatus();
            result = al;
            reportError(kErrFifoEmpty);
            // The empty read reports the error window but clears ErrorCode, so the IN returns AL
            // unchanged.
            m_.ErrorCode = 0;  // the IN goes on after the window
        }
    } else {
        // CW4 can leave an address of 8..15 behind; the sensor RAM has 8 rows
        result = SensorRam[RamAddress & 7];
    }

    if (ReadFifo) {
        // In sensor mode without auto-increment a single read empties the FIFO and drops INT.
        if (ModeSensor && !AutoIncrement) {
            setIntLine(false);
            FifoCount = 0;
            SensorWriteReenable = true;
        } else if (FifoCount > 0) {
            --FifoCount;
            showFifoCount();
            if (FifoCount == 0)
                setIntLine(false);
        }
    }
    // Only display reads and sensor reads advance the address. Sensor reads wrap past 7 and
    // display reads past 15, so a sensor read at address 7 leaves 0.
    if (AutoIncrement && (!ReadFifo || ModeSensor)) {
        ++RamAddress;
        if (RamAddress > 15 || (ReadFifo && ModeSensor && RamAddress > 7))
            RamAddress = 0;
    }
    showBus(result);
    // A read that found the FIFO empty delivered nothing, so nothing passes
    // the code generator either: AL keeps its value.
    if (CodeGeneratorOn && !underrun) {
        // Kg translates the code byte by byte, and KodL shows the result in binary.
        result = Kg[result];
        panel_.KodL = bin8(result);
    }
    showRga();
    UpdateFifoWriteEnable();
    return result;
}

void TRavx::UpdateFifoWriteEnable()
{
    // The enabling test runs first and the disabling test second, so when both hold the flag ends
    // false. When neither holds, it keeps its previous value.
    if ((!ModeSensor && FifoCount < 8 && !ErrorFlag) || (ModeSensor && SensorWriteReenable && AutoIncrement) ||
        (ModeSensor && !AutoIncrement && FifoCount == 0))
        FifoWriteEnable = true;
    if ((!ModeSensor && FifoCount >= 8) || (ModeRollover && ErrorFlag) || (ModeSensor && FifoCount != 0 && IntLine))
        FifoWriteEnable = false;
}

// ---- the cycle -------------------------------------------------------------

void TRavx::Tick()
{
    const uint8_t scan = ScanValue();
    ScanRow = ScanRowOf(scan, DecodedScan);
    DisplayPos = scan;
    // DisplayPos takes the raw scan only on a 16-character display with encoded scan; otherwise it
    // takes the scanned row.
    if (!Display16 || DecodedScan)
        DisplayPos = ScanRow;

    // The cycle runs in a fixed order: key counting, then debounce for lockout and rollover, the
    // clear step, the sensor scan, the strobe, the display refresh and INT, and the status last of
    // all.
    CountKeys();
    if (ModeLockout || ModeRollover)
        Debounce();
    if (Clearing)
        ClearStep();
    if (ModeSensor)
        SensorScan();
    if (ModeStrobed && StrobePending)
        TakeStrobe();
    RefreshDisplayPosition();
    UpdateInt();
    ShowStatus();
}

}  // namespace ravx
