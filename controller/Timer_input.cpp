// The input half of the controller: key counting and debounce in the two
// keyboard modes, storing keys in the FIFO, the sensor matrix, strobed input
// and the INT output.
#include <bit>

#include "controller/Timer.h"
#include "machine/BitCount.h"
#include "machine/_Asm.h"
#include "machine/_Asm_errors.h"
#include "machine/_Asm_text.h"

namespace ravx {
namespace {
// The row before `row`: where a pass that began at `row` ends.
uint8_t previousRow(uint8_t row, bool decoded) { return row == 0 ? (decoded ? 3 : 7) : static_cast<uint8_t>(row - 1); }
}  // namespace

void TRavx::CountKeys()
{
    const int released = ByteBits(ReturnLines);
    SingleKey = released == 7;
    MultiKey = released <= 6;
    // In rollover mode with the special error mode on, the error is raised in two cases: several
    // keys on one row, or a single key on a different row while a debounce is counting. The error
    // raises INT and sets the flag that ShowStatus puts in status bit 6.
    if (ModeRollover && SpecialErrorMode && (MultiKey || (DebounceCount != 0 && SingleKey && DebounceRow != ScanRow))) {
        setIntLine(true);
        ErrorFlag = true;
        ShowStatus();
    }
}

// DebounceCount runs 0 (idle), 1 and 2 (counting) and 3 (accepted). Each scan pass calls this
// once, after CountKeys has set SingleKey and MultiKey for the current row.
void TRavx::Debounce()
{
    // no key on the scanned row and nothing counting or held: nothing to do
    if (!SingleKey && !MultiKey && DebounceCount == 0 && !RolloverHold)
        return;
    const bool same = ScanRow == DebounceRow;
    const bool sameReturn = ReturnLines == DebounceReturn;
    const bool allowed = !(ErrorFlag && ModeLockout && MultiKey);
    // A count can start only from 0 and never in sensor mode. After a lockout error, several keys
    // held at once cannot start a count.
    const bool start = (SingleKey || MultiKey) && DebounceCount == 0 && allowed && !ModeSensor;
    const bool counting = DebounceCount == 1 || DebounceCount == 2;
    const bool stable = same && allowed && sameReturn;
    // The count is cancelled in four cases: in lockout, a single key appears on another row while
    // counting; on the same row, the return lines change; the same row is seen again at count 3;
    // or, in lockout, several keys are held.
    bool cancel = (counting && ModeLockout && !same && SingleKey) || (counting && same && !sameReturn) ||
                  (same && DebounceCount == 3) || (counting && ModeLockout && MultiKey);

    if (((stable && counting) || start) && !RolloverHold && !ModeStrobed) {
        // In lockout with several keys down, the count is held where it is instead of advancing.
        if (!(ModeLockout && MultiKey))
            ++DebounceCount;
        panel_.CyclC = dec(DebounceCount);
        if (DebounceCount == 3) {
            if (SpecialErrorMode) {
                StoreKey();
                // The key is stored here. Setting cancel zeroes the count below, which skips the
                // second StoreKey further down.
                cancel = true;
            } else {
                panel_.CyclC.append("*");
            }
        }
        // The first step records the row, plus the return lines when the FIFO can take a key.
        // Later passes compare against these to test stability.
        if (DebounceCount == 1) {
            DebounceRow = ScanRow;
            if (FifoWriteEnable)
                DebounceReturn = ReturnLines;
        }
    }
    if (cancel && !RolloverHold) {
        DebounceCount = 0;
        panel_.CyclC = "0";
    }
    if (DebounceCount == 3) {
        // Rollover holds the count at 3 for one full scan pass. Starting from row 2, HoldRow is 1.
        // Row 0 wraps to 7, or to 3 with decoded scan.
        if (ModeRollover && !RolloverHold) {
            HoldRow = previousRow(ScanRow, DecodedScan);
            RolloverHold = true;
        }
        StoreKey();
        if (!RolloverHold) {
            DebounceCount = 0;
            panel_.CyclC = "0";
        }
    }
    // The hold ends when the scan comes back to HoldRow. With auto-release on, the Ctrl and Shift
    // boxes are cleared as well.
    if (RolloverHold && ScanRow == HoldRow) {
        RolloverHold = false;
        if (panel_.AutoRelease) {
            panel_.CtrlChecked = false;
            panel_.ShiftChecked = false;
        }
        DebounceCount = 0;
        panel_.CyclC = "0";
    }
}

void TRavx::StoreKey()
{
    // Rollover stores one code for each low return line, so up to 8. Lockout stores at most one.
    const int passes = ModeRollover ? 8 : 1;
    for (int i = 0; i < passes; ++i) {
        UpdateFifoWriteEnable();
        const bool candidate = ModeRollover ? !((ReturnLines >> i) & 1) : ReturnLines != 0xFF;
        if (!candidate || !FifoWriteEnable)
            continue;
        // The slot is taken from the pointer before it advances, and the pointer wraps at
        // kFifoSize.
        const uint8_t slot = FifoWritePtr & 7;
        ++FifoWritePtr;
        ++FifoCount;
        showFifoCount();
        if (FifoWritePtr >= kFifoSize)
            FifoWritePtr = 0;
        showWritePointer();
        if (FifoCount > 7)
            ShowStatus();

        // the column: line i, or in 2-key lockout the highest active line
        const int column = ModeRollover ? i : 7 - std::countl_one(static_cast<uint8_t>(ReturnLines));
        SensorRam[slot] = KeyCode(ScanRow, column, panel_.ShiftChecked, panel_.CtrlChecked);
        MOZUFill();
    }
    // The panel's matrix row is reset to all '1' after a store in rollover, or in lockout when
    // auto-release is on.
    auto& row = panel_.Matrix[ScanRow & 7];
    if (ModeRollover) {
        row.fill('1');
    } else if (panel_.AutoRelease) {
        row.fill('1');
        panel_.CtrlChecked = false;
        panel_.ShiftChecked = false;
    }
}

void TRavx::SensorScan()
{
    const uint8_t row = ScanRow & 7;
    const uint8_t diff = SensorRam[row] ^ ReturnLines;
    UpdateFifoWriteEnable();
    // On the first change, DebounceRow is set to the previous row, so INT waits until the scan has
    // made one full pass.
    if (diff != 0 && !SensorChangePending && FifoWriteEnable) {
        SensorChangePending = true;
        DebounceRow = previousRow(ScanRow, DecodedScan);
    }
    if (FifoWriteEnable) {
        // Row 0 adds ByteBits of the change; any other row adds 1 for any change. For example, a
        // count of 7 plus 3 is capped at 8.
        const int add = row == 0 ? ByteBits(static_cast<uint8_t>(diff)) : diff != 0;
        // the count field of the status holds at most 8
        FifoCount = static_cast<uint8_t>(FifoCount + add > kFifoSize ? kFifoSize : FifoCount + add);
        showFifoCount();
        SensorRam[row] = ReturnLines;
        MOZUFill();
    }
    // After the full pass, INT is raised and FIFO writes stop until writing is enabled again.
    if (ScanRow == DebounceRow && FifoCount != 0 && SensorChangePending) {
        setIntLine(true);
        FifoWriteEnable = false;
        SensorChangePending = false;
        SensorWriteReenable = false;
        ShowStatus();
    }
}

void TRavx::TakeStrobe()
{
    UpdateFifoWriteEnable();
    if (!FifoWriteEnable)
        return;  // a full FIFO: the strobe waits for a read to make room
    uint8_t value;
    if (panel_.OctalStrobe) {
        StrobePending = false;
        const std::string_view text = panel_.STRInp.view();
        // An empty text skips ReadOctal and uses a default NumberResult.
        const NumberResult n = text.empty() ? NumberResult{} : ReadOctal(text, 0xFF, kErrStrobeValue);
        // StrobePending was already cleared above, so a strobe whose text fails to parse is
        // dropped, not retried.
        if (n.code != 0) {
            reportError(n.code);
            return;
        }
        value = static_cast<uint8_t>(n.value);
        shown_.Ret = value;
        shown_.note(PanelValues::kRet);
    } else {
        value = ReturnLines;
    }
    SensorRam[FifoWritePtr & 7] = value;
    ++FifoCount;
    showFifoCount();
    StrobePending = false;
    FifoWritePtr = (FifoWritePtr + 1) & 7;
    showWritePointer();
    MOZUFill();
}

// INT is raised while the FIFO holds data and no sensor change is pending. It drops on an empty
// FIFO in lockout, strobed mode, or rollover without an error. The two tests never both apply,
// since the first needs a count above 0.
void TRavx::UpdateInt()
{
    if (FifoCount != 0 && !SensorChangePending)
        setIntLine(true);
    if ((ModeLockout || ModeStrobed || (ModeRollover && !ErrorFlag)) && FifoCount == 0)
        setIntLine(false);
}

}  // namespace ravx
