// The texts the controller writes into the main window's labels: status,
// command words, the FIFO list and its marks, the display RAM, the shape of
// the matrix and indicator panels.
#include "controller/Timer.h"
#include "controller/Timer_chars.h"
#include "machine/_Asm_text.h"

namespace ravx {
namespace {
// Indexed by command number; showCwLab expects n in 0..7.
constexpr char kCwLabTexts[8][24] = {"Загрузка CW0", "Загрузка CW1", "Загрузка CW2", "Загрузка CW3",
                                     "Загрузка CW4", "Загрузка CW5", "Загрузка CW6", "Загрузка CW7"};
inline char bit(bool b) { return b ? '1' : '0'; }

// CW3 and CW4 show the same fields: auto-increment and the RAM address.
Label addressWordText(bool autoIncrement, uint8_t ramAddress)
{
    // Two blanks, the auto-increment bit, a space, then the address from bin4.
    const char s[3] = {' ', ' ', bit(autoIncrement)};
    Label t(std::string_view(s, 3));
    t.append(" ");
    t.append(bin4(ramAddress).view());
    return t;
}
}  // namespace

// Only fields whose mark bit is set are rewritten. Clearing all three mark sets at the end means
// the next call writes only newer changes.
void PanelValues::WriteTo(FrontPanel& p)
{
    const uint32_t m = marks;
    if (m & kD)
        p.D = DFloating ? TextWord("ZZZZZZZZ") : bin8(D);
    if (m & kCs)
        p.CS = CsLow ? "0" : "1";
    if (m & kS30)
        p.S30C = bin4(S30);
    if (m & kRet)
        p.RetC = bin8(Ret);
    if (m & kOutA)
        p.OUTAC = bin4(OutA);
    if (m & kOutB)
        p.OutBC = bin4(OutB);
    if (m & kPsw)
        p.PSWLab = bin8(Psw);
    if (m & kZgOut) {
        p.ZGOutL = bin8(ZgOut);
        // The suffix tells the ЗГ3 output of the pair from a single generator's output; ZgOut1
        // comes only from ЗГ4, so it always gets "-4".
        if (ZgOutPair)
            p.ZGOutL.append("-3");
    }
    if (m & kZgOut1) {
        p.ZGOutL1 = bin8(ZgOut1);
        p.ZGOutL1.append("-4");
    }
    if (m & kSTk)
        p.STk = hex2(STk);
    if (m & kStg)
        p.Stg = hex2(Stg);
    if (m & kSthv)
        p.Sthv = hex2(Sthv);
    if (m & kRgA)
        p.RgAC = hex2(RgA);
    if (m & kInt)
        p.intC = Int ? "1" : "0";
    if (m & kFifo) {
        // Each FIFO line holds the index, the byte in octal, a colon, then the byte in hex.
        for (unsigned n = 0; n < kFifoSize; ++n) {
            Label t = dec(n).view();
            t.append(" ");
            t.append(oct3(Fifo[n]).view());
            t.append(":");
            t.append(hex2(Fifo[n]).view());
            p.Mozu[n] = t;
        }
    }
    for (unsigned i = 0; i < kDisplayPositions; ++i)
        if (ozuMarks & (1u << i))
            p.Ozu[i] = hex2(i) + TextWord(": ") + oct3(Ozu[i]);
    // cellMarks holds row 0 in bits 0..15 and row 1 in bits 16..31. For example, row 1, column 3
    // is bit 19.
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < kDisplayPositions; ++c)
            if (cellMarks & (1u << (16 * row + c)))
                p.Indicator[row][c] = SegmentCell(Cells[row][c]);
    marks = 0;
    ozuMarks = 0;
    cellMarks = 0;
}

void TRavx::showCwLab(int n) { panel_.CWLab = kCwLabTexts[n]; }

// ^BD is low while both halves are blanked.
void TRavx::updateBd() { panel_.BDC = BlankA && BlankB ? "0" : "1"; }

void TRavx::showRga()
{
    shown_.RgA = RamAddress;
    shown_.note(PanelValues::kRgA);
}

void TRavx::showFifoMarks()
{
    panel_.ReadPointTop = FrontPanel::FifoMarkTop(FifoReadPtr);
    panel_.WritePointTop = FrontPanel::FifoMarkTop(FifoWritePtr);
}

// Bit 7 is set while clearing, or while both halves are write-inhibited. In sensor mode bit 6 is
// the INT line and bits 5..0 stay 0. Otherwise it carries error, full (8 or more), underrun and
// the count. For example, 3 entries with no flags gives 0x03.
void TRavx::ShowStatus()
{
    // the eight status bits, most significant first, one character each
    uint8_t bits = static_cast<uint8_t>((Clearing || (!WriteEnableA && !WriteEnableB)) << 7);
    if (ModeSensor)
        bits |= static_cast<uint8_t>(IntLine << 6);
    else
        bits |= static_cast<uint8_t>((ModeRollover && SpecialErrorMode && ErrorFlag) << 6 | (FifoCount >= 8) << 5 |
                                     UnderrunFlag << 4 | (FifoCount & 0x0F));
    shown_.Psw = bits;
    shown_.note(PanelValues::kPsw);
}

void TRavx::SetCW(int n)
{
    switch (n) {
    case 0: return SetCW0();
    case 1: return SetCW1();
    case 2: return SetCW2();
    case 3: return SetCW3();
    case 4: return SetCW4();
    case 5: return SetCW5();
    case 6: return SetCW6();
    // Any n outside 0..6 shows CW7.
    default: return SetCW7();
    }
}

void TRavx::SetCW0()
{
    const uint8_t mode = Mode();
    // Blanks stand in the bit positions the word does not show. mode & 2 and mode & 1 give the two
    // keyboard mode bits.
    const char s[8] = {' ', bit(RightEntry), bit(Display16), ' ', bit(mode & 2), bit(mode & 1), ' ', bit(DecodedScan)};
    panel_.C[0] = std::string_view(s, 8);
}

void TRavx::SetCW1()
{
    Label t = "   ";
    t.append(binN(Prescaler, 5).view());
    panel_.C[1] = t;
}

void TRavx::SetCW2()
{
    // In sensor mode CW2 carries the 3-bit sensor RAM address, and CW3 and CW4 are reset to dot
    // placeholders. The caption flags mark whichever of CW2 and CW3 was shown last.
    if (ModeSensor) {
        Label t = "  ";
        const char ai = bit(AutoIncrement);
        t.append(std::string_view(&ai, 1));
        t.append("  ");
        t.append(binN(RamAddress, 3).view());
        panel_.C[2] = t;
        panel_.C[3] = "  . ....";
        panel_.C[4] = "  . ....";
    } else {
        panel_.C[2] = "  .  ...";
    }
    panel_.Cw2CaptionBlue = true;
    panel_.Cw3CaptionBlue = false;
}

void TRavx::SetCW3()
{
    panel_.C[3] = addressWordText(AutoIncrement, RamAddress);
    if (ModeSensor) {
        panel_.C[2] = "  .  ...";
        panel_.C[4] = "  . ....";
    }
    panel_.Cw3CaptionBlue = true;
    panel_.Cw2CaptionBlue = false;
}

void TRavx::SetCW4()
{
    panel_.C[4] = addressWordText(AutoIncrement, RamAddress);
    if (ModeSensor) {
        panel_.C[2] = "  .  ...";
        panel_.C[3] = "  . ....";
    }
}

void TRavx::SetCW5()
{
    const char s[6] = {' ', bit(!WriteEnableA), bit(!WriteEnableB), ' ', bit(BlankA), bit(BlankB)};
    Label t = "  ";
    t.append(std::string_view(s, 6));
    panel_.C[5] = t;
}

void TRavx::SetCW6()
{
    const uint8_t w = LastClearWord;
    char s[8] = {bit(Clearing),
                 ' ',
                 bit(w & kCw6ClearCodeHigh),
                 bit(w & kCw6ClearCodeLow),
                 ' ',
                 bit(w & kCw6ClearFifo),
                 ' ',
                 bit(w & kCw6ClearAll)};
    // When not clearing, the CA bit shows as a dot, and so does the CF bit unless the special
    // error mode is on.
    if (!Clearing) {
        s[7] = '.';
        if (!SpecialErrorMode)
            s[5] = '.';
    }
    panel_.C[6] = std::string_view(s, 8);
}

void TRavx::SetCW7()
{
    // Outside sensor mode only; in sensor mode the text is left as it was.
    if (!ModeSensor)
        panel_.C[7] = SpecialErrorMode ? "  1" : "  0";
}

void TRavx::MOZUFill()
{
    shown_.Fifo = SensorRam;
    shown_.note(PanelValues::kFifo);
    showFifoMarks();
}

void TRavx::ShowOzui(uint8_t position)
{
    // 255 refreshes all 16 positions; any other value refreshes the one entry at position & 0x0F.
    if (position == 255) {
        shown_.Ozu = DisplayRam;
        shown_.ozuMarks = 0xFFFF;
    } else {
        const unsigned i = position & 0x0Fu;
        shown_.Ozu[i] = DisplayRam[i];
        shown_.ozuMarks |= static_cast<uint16_t>(1u << i);
    }
}

void TRavx::ShowDisplayRamOnIndicators()
{
    for (int c = 0; c < kDisplayPositions; ++c) {
        const uint8_t e = DisplayRam[c];
        // The ЗГ3/ЗГ4 pair shows the high nibble in row 0 and the low nibble in row 1. Otherwise
        // the whole byte goes to row 0.
        if (ConnectedGenerator == 3) {
            shown_.noteCell(0, c, static_cast<uint8_t>(e >> 4));
            shown_.noteCell(1, c, static_cast<uint8_t>(e & 0x0F));
        } else {
            shown_.noteCell(0, c, e);
        }
    }
}

// CW0 reshapes the matrix, the indicator row and the modifier boxes.
void TRavx::reshapePanel()
{
    FrontPanel& p = panel_;
    p.DGridCols = Display16 ? 16 : 8;
    // Decoded scan overrides Display16, leaving 4 matrix rows and 4 display columns.
    if (DecodedScan) {
        p.MatrixRows = 4;
        p.DGridCols = 4;
        p.SevenVisible = false;
        p.FourVisible = true;
    } else {
        p.MatrixRows = 8;
        p.SevenVisible = true;
        p.FourVisible = false;
    }
    p.CtrlCaption = "Ctrl";
    p.CtrlEnabled = !ModeSensor;
    p.ShiftEnabled = !ModeSensor;
    p.MatrixVisible = true;
    p.STRInpVisible = false;
    // Strobed mode hides both modifier groups and renames Ctrl to ^STB. It then shows either the
    // octal text entry without the matrix, or a matrix of one row.
    if (ModeStrobed) {
        p.SevenVisible = false;
        p.FourVisible = false;
        p.ShiftEnabled = false;
        p.CtrlCaption = "^STB";
        p.Label20 = "7";
        if (p.OctalStrobe) {
            p.STRInpVisible = true;
            p.MatrixVisible = false;
        } else {
            p.MatrixRows = 1;
        }
    }
}

}  // namespace ravx
