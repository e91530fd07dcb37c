// The controller's cycle, driven step by step: debounce and FIFO in the two
// keyboard modes, the sensor matrix, strobed input, INT, and the display path.
#include <gtest/gtest.h>

#include "Rig.h"
#include "controller/Timer_chars.h"

namespace ravx::test {
namespace {

// A rig whose program is a long run of NOPs with interrupts off, so that
// steps only clock the controller. Step k (1-based) scans row (k-1) mod 8.
struct CycleRig : Rig {
    CycleRig()
    {
        for (int a = 0; a < kStatementRows - 1; ++a)
            sim.program.rows[a].statement = "nop";
        sim.program.rows[kStatementRows - 1].statement = "jmp 0";
        m.IF = false;
    }
    void command(uint8_t b) { c.WritePort(PortRegister::Command, b); }
    void data(uint8_t b) { c.WritePort(PortRegister::Data, b); }
    uint8_t status() { return c.ReadPort(PortRegister::Command, 0); }
    uint8_t read() { return c.ReadPort(PortRegister::Data, 0); }
    void steps(int n)
    {
        // ASSERT_TRUE inside a void helper only returns from steps, so a failed step ends the loop
        // while the test body carries on.
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(sim.Step()) << "step " << i;
    }
    void press(int row, int column) { c.SetMatrixCell(row, column, true); }
};

TEST(Lockout, KeyIsEnteredOnTheThirdScanOfItsRow)
{
    CycleRig r;
    // Row 2 is scanned at steps 3, 11 and 19, so CyclC counts 1 and then 2, and the key enters the
    // FIFO at the third visit, 19 steps in, when the count goes back to 0.
    r.press(2, 5);
    r.p().ShiftChecked = true;
    r.steps(3);
    EXPECT_EQ(r.p().CyclC.view(), "1");
    r.steps(8);
    EXPECT_EQ(r.p().CyclC.view(), "2");
    EXPECT_EQ(r.c.FifoCount, 0);
    r.steps(8);
    EXPECT_EQ(r.p().CyclC.view(), "0");
    EXPECT_EQ(r.c.FifoCount, 1);
    EXPECT_EQ(r.c.SensorRam[0], 0x55);  // row 2, column 5, Shift
    // Mozu shows the slot, the octal code and the hex code: 0x55 is octal 125, made of Shift, row
    // 2 and column 5.
    EXPECT_EQ(r.p().Mozu[0].view(), "0 125:55");
    EXPECT_EQ(r.p().Stg.view(), "01");
    EXPECT_EQ(r.p().STk.view(), "01");
    EXPECT_EQ(r.p().Matrix[2][5], '1');  // auto-release
    EXPECT_FALSE(r.p().ShiftChecked);
    // The single entry raises INT, and reading it below empties the FIFO and lowers INT again.
    EXPECT_TRUE(r.c.IntLine);
    EXPECT_EQ(r.p().intC.view(), "1");
    EXPECT_EQ(r.read(), 0x55);
    EXPECT_EQ(r.c.FifoCount, 0);
    EXPECT_FALSE(r.c.IntLine);
}

TEST(Lockout, HeldKeyRepeatsEveryThirdVisitWithoutAutoRelease)
{
    CycleRig r;
    r.p().AutoRelease = false;
    // Row 0 is visited at steps 1, 9 and 17, so the first entry comes at step 17. The key stays
    // held, and visits at 25, 33 and 41 give the second entry 24 steps later.
    r.press(0, 7);
    r.steps(17);
    EXPECT_EQ(r.c.FifoCount, 1);
    EXPECT_EQ(r.c.SensorRam[0], 0x07);
    r.steps(24);
    EXPECT_EQ(r.c.FifoCount, 2);
    EXPECT_EQ(r.p().Matrix[0][7], '0');
}

TEST(Lockout, TwoKeysEnterNothing)
{
    {
        CycleRig r;  // two keys in one row
        r.press(1, 1);
        r.press(1, 2);
        // Lockout mode enters nothing while more than one key is down, so 40 steps, which is five
        // passes, leave the FIFO empty and the visit count at 0.
        r.steps(40);
        EXPECT_EQ(r.c.FifoCount, 0);
        EXPECT_EQ(r.p().CyclC.view(), "0");
    }
    {
        CycleRig r;  // keys in two rows, both held
        r.press(1, 1);
        r.press(4, 2);
        r.steps(40);
        EXPECT_EQ(r.c.FifoCount, 0);
    }
}

TEST(Lockout, FullFifoDropsKeysSilently)
{
    CycleRig r;
    r.p().AutoRelease = false;
    // Row 3 first enters at step 20 (visits at 4, 12 and 20) and then every 24 steps. The eighth
    // entry comes at 20 + 7 × 24 = 188, and the ninth falls inside the 212 steps run here.
    r.press(3, 3);
    r.steps(20 + 8 * 24);  // the ninth entry would come at step 212
    EXPECT_EQ(r.c.FifoCount, 8);
    // Eight writes bring the write pointer from 0 round to 0 again, and the dropped ninth key
    // reports no error to the host.
    EXPECT_EQ(r.c.FifoWritePtr, 0);
    EXPECT_FALSE(r.c.FifoWriteEnable);
    EXPECT_TRUE(r.errors.empty());
    // The last four characters of PSWLab show the count 8 as binary 1000.
    EXPECT_EQ(r.p().PSWLab.view().substr(4), "1000");
    // A count of 8 gives the same 0x28 status that Reads.StatusBits expects.
    EXPECT_EQ(r.status(), 0x28);
}

TEST(Rollover, KeysOfSeveralRowsInOnePass)
{
    CycleRig r;
    r.command(0x0A);  // N-key rollover, 16 characters
    // In rollover each key counts its own visits. Row 1 is seen at steps 2, 10 and 18, and row 4
    // at steps 5, 13 and 21, so both keys enter while both are held.
    r.press(1, 0);
    r.press(4, 3);
    r.steps(18);  // the third scan of row 1
    // 3* stands while RolloverHold is set after an entry. The hold ends when the scan reaches row
    // 0, the row before the row where it began, at step 25.
    EXPECT_EQ(r.p().CyclC.view(), "3*");
    EXPECT_EQ(r.c.FifoCount, 1);
    EXPECT_EQ(r.p().Matrix[1][0], '1');
    r.steps(3);  // row 4
    EXPECT_EQ(r.c.FifoCount, 2);
    // 0x23 is octal 043, which is row 4, column 3 and no modifier.
    EXPECT_EQ(r.c.SensorRam[1], 0x23);
    EXPECT_EQ(r.p().Matrix[4][3], '1');
    r.steps(3);  // rows 5..7: still holding
    EXPECT_EQ(r.p().CyclC.view(), "3*");
    r.steps(1);  // row 0, the row before row 1
    EXPECT_EQ(r.p().CyclC.view(), "0");
    EXPECT_FALSE(r.c.RolloverHold);
    // Slot 0 still holds the row 1, column 0 key, octal 010.
    EXPECT_EQ(r.c.SensorRam[0], 0x08);
}

TEST(Rollover, SpecialErrorModeFlagsMultipleKeys)
{
    CycleRig r;
    r.command(0x0A);
    r.command(0xF0);  // CW7: special error mode
    // Both keys in row 3 are seen at step 4, the first visit of that row. Special error mode sets
    // the error flag and INT at that visit.
    r.press(3, 1);
    r.press(3, 2);
    r.steps(4);
    EXPECT_TRUE(r.c.ErrorFlag);
    EXPECT_TRUE(r.c.IntLine);
    EXPECT_EQ(r.p().PSWLab.view(), "01000000");
    r.steps(30);
    EXPECT_EQ(r.c.FifoCount, 0);  // writing is disabled while the error stands
    EXPECT_TRUE(r.c.IntLine);     // held high until CW6 clears the FIFO
    // 0x50 is the status while the error stands and the FIFO is empty.
    EXPECT_EQ(r.status(), 0x50);
    // 0xC2 is the CW6 clear-FIFO word, which Cw6ClearFifoEmptiesItAndDropsInt shows clearing
    // ErrorFlag and IntLine.
    r.command(0xC2);
    EXPECT_FALSE(r.c.ErrorFlag || r.c.IntLine);
}

TEST(Sensor, ChangeRaisesIntAtTheEndOfThePass)
{
    CycleRig r;
    // In sensor mode a change is stored at once, but INT waits until a full pass of eight rows
    // from the change has run. Row 3 is seen at step 4, then rows 4..7, 0, 1 and 2 follow, so INT
    // rises at step 11.
    r.command(0x04);  // sensor matrix, encoded scan
    r.press(3, 0);
    r.steps(4);  // row 3 seen
    EXPECT_EQ(r.c.FifoCount, 1);
    EXPECT_FALSE(r.c.IntLine);
    r.steps(6);  // rows 4..7, 0, 1
    EXPECT_FALSE(r.c.IntLine);
    r.steps(1);  // row 2 ends the pass
    EXPECT_TRUE(r.c.IntLine);
    EXPECT_EQ(r.p().PSWLab.view(), "01000000");
    EXPECT_EQ(r.c.SensorRam[3], 0x01);
    r.command(0x43);  // CW2, address 3, no auto-increment
    EXPECT_EQ(r.read(), 0x01);
    // A CW2 read without auto-increment ends the interrupt, so INT drops and the count goes to 0.
    EXPECT_FALSE(r.c.IntLine);
    EXPECT_EQ(r.c.FifoCount, 0);
}

TEST(Sensor, RowZeroCountsBitsOtherRowsCountRows)
{
    CycleRig r;
    r.command(0x04);
    // Row 0 adds one count per pressed bit, three here, while row 5 adds one for its two bits, so
    // the total is 4.
    r.press(0, 0);
    r.press(0, 1);
    r.press(0, 2);
    r.press(5, 4);
    r.press(5, 6);
    r.steps(8);  // the pass from row 0 ends at row 7
    EXPECT_EQ(r.c.FifoCount, 4);
    EXPECT_TRUE(r.c.IntLine);
}

TEST(Sensor, CountNeverPassesEight)
{
    CycleRig r;
    r.command(0x04);
    // With all 64 cells down, row 0 alone would count 8 and each other row would add one more, but
    // the count stops at 8.
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            r.press(row, col);
    r.steps(8);
    EXPECT_EQ(r.c.FifoCount, 8);
    // 0x68 is the sensor-mode 0x40 from Reads.StatusBits together with the full-FIFO 0x28.
    EXPECT_EQ(r.status(), 0x68);
}

TEST(Sensor, InterruptIsNotTakenTwice)
{
    CycleRig r;
    // The vector points at row 200, a nop. After the INTCALL, the next step must move IP to 201
    // rather than call the handler again.
    r.m.IF = true;
    r.m.InterruptAddress = 200;
    r.command(0x04);
    r.press(3, 0);
    r.steps(11);  // INT rises at the end of the pass
    ASSERT_TRUE(r.c.IntLine);
    r.steps(1);  // INTCALL
    EXPECT_EQ(r.m.IP, 200);
    // SensorIntInService is set by the call. With INT still high and IF set again, the next step
    // still moves IP from 200 to 201 instead of calling again.
    EXPECT_TRUE(r.c.SensorIntInService);
    r.m.IF = true;  // even with interrupts enabled again
    r.steps(1);
    EXPECT_EQ(r.m.IP, 201);
}

TEST(Strobed, OctalEntryBox)
{
    CycleRig r;
    // 0x0E selects strobed input, and the octal box shows because OctalStrobe starts on in this
    // rig.
    r.command(0x0E);
    ASSERT_TRUE(r.p().STRInpVisible);
    // Octal 123 is 1×64 + 2×8 + 3 = 83 = 0x53, which is 01010011 in RetC.
    r.c.SetOctalEntry("123");
    r.c.ClickCtrl();  // checking does nothing
    EXPECT_FALSE(r.c.StrobePending);
    r.c.ClickCtrl();  // releasing strobes
    EXPECT_TRUE(r.c.StrobePending);
    r.steps(1);
    EXPECT_EQ(r.c.SensorRam[0], 0x53);
    EXPECT_EQ(r.p().RetC.view(), "01010011");
    EXPECT_EQ(r.c.FifoCount, 1);
    EXPECT_TRUE(r.c.IntLine);

    // Octal 777 is 511, too large for a byte. Step returns false with error 14, the strobe is
    // dropped, and the FIFO keeps its one entry.
    r.c.SetOctalEntry("777");
    r.c.ClickCtrl();
    r.c.ClickCtrl();
    EXPECT_FALSE(r.sim.Step());  // the cycle reports error 14
    EXPECT_EQ(r.errors, std::vector<uint8_t>{14});
    EXPECT_EQ(r.c.FifoCount, 1);
    EXPECT_FALSE(r.c.StrobePending);
    r.c.SetOctalEntry("8a9");  // only octal digits are typed in
    EXPECT_EQ(r.p().STRInp.view(), "");
}

TEST(Strobed, MatrixRowWithoutTheBox)
{
    // With the box hidden, the strobe reads matrix row 0, shown as a single row. A pressed column
    // 0 stores bit 7 (0x80), and an empty row stores 0.
    for (auto [pressed, expected] : std::vector<std::pair<bool, uint8_t>>{{true, 0x80}, {false, 0x00}}) {
        CycleRig r;
        r.p().OctalStrobe = false;
        r.command(0x0E);
        EXPECT_EQ(r.p().MatrixRows, 1);
        if (pressed)
            r.press(0, 0);
        r.c.ClickCtrl();
        r.c.ClickCtrl();
        r.steps(1);
        EXPECT_EQ(r.c.FifoCount, 1);
        EXPECT_EQ(r.c.SensorRam[0], expected);
    }
}

TEST(Strobed, StrobeWaitsForRoomInTheFifo)
{
    CycleRig r;
    r.command(0x0E);
    // The count is forced to 8 with both pointers at 0, so the strobe must wait. One read frees
    // slot 0, and the next step writes 7 there, bringing the count back to 8.
    r.c.FifoCount = 8;
    r.c.SetOctalEntry("7");
    r.c.ClickCtrl();
    r.c.ClickCtrl();
    r.steps(3);
    EXPECT_TRUE(r.c.StrobePending);
    r.read();
    r.steps(1);
    EXPECT_FALSE(r.c.StrobePending);
    EXPECT_EQ(r.c.FifoCount, 8);
    EXPECT_EQ(r.c.SensorRam[0], 7);
}

// Each case gives the generator to select, the byte put in DisplayRam[0], what indicator rows 0
// and 1 must show (row 1 is skipped when null), and both generator output labels.
struct GeneratorCase {
    const char* name;
    int generator;
    uint8_t display;
    const char* row0;
    const char* row1;
    const char* zgOut;
    const char* zgOut1;
};

TEST(Display, DrawingThroughEachGenerator)
{
    const GeneratorCase cases[] = {
        {"no generator, 1", 0, 0x06, "1", nullptr, "00000000", ""},
        {"no generator, 0", 0, 0x3F, "0", nullptr, "00000000", ""},
        {"no generator, unknown code", 0, 0x01, "#", nullptr, "00000000", ""},
        {"ZG1", 1, 0x41, "A", nullptr, "01110111", ""},
        {"ZG2", 2, 0x41, "П", nullptr, "00110111", ""},
        {"ZG3/ZG4 pair", 3, 0x5A, "1", "0", "00000110-3", "00111111-4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CycleRig r;
        r.c.ApplyGeneratorSettings(c.generator, false);
        // Zg1 and Zg2 translate the whole byte 0x41. Zg3 and Zg4 are indexed by the two nibbles of
        // 0x5A, which are 5 and 10, one per indicator row.
        r.c.Zg1[0x41] = 0x77;
        r.c.Zg2[0x41] = 0x37;
        r.c.Zg3[5] = 0x06;
        r.c.Zg4[10] = 0x3F;
        r.c.DisplayRam[0] = c.display;
        r.steps(1);  // position 0
        EXPECT_EQ(r.p().Indicator[0][0].view(), c.row0);
        if (c.row1) {
            EXPECT_EQ(r.p().Indicator[1][0].view(), c.row1);
        }
        EXPECT_EQ(r.p().ZGOutL.view(), c.zgOut);
        EXPECT_EQ(r.p().ZGOutL1.view(), c.zgOut1);
        // Only the ZG3/ZG4 pair draws two indicator rows.
        EXPECT_EQ(r.p().DGridRows, c.generator == 3 ? 2 : 1);
    }
}

TEST(Display, BlankingShowsTheClearCode)
{
    CycleRig r;
    r.command(0xCA);  // clear code 20 (and an empty FIFO)
    r.command(0xA2);  // blank OUTA
    // OUTA, the high nibble F, is replaced by 2, the high nibble of the clear code, while OUTB
    // keeps 5, so the drawn code is 0x25.
    r.c.DisplayRam[0] = 0xF5;
    r.steps(1);
    EXPECT_EQ(r.p().OUTAC.view(), "0010");
    EXPECT_EQ(r.p().OutBC.view(), "0101");
    EXPECT_EQ(r.p().Indicator[0][0].view(), "#");  // 25 has no pattern
}

TEST(Display, ClearTakesOneStepPerPosition)
{
    for (auto [mode, width] : std::vector<std::pair<uint8_t, int>>{{0x08, 16}, {0x00, 8}, {0x01, 4}}) {
        SCOPED_TRACE(width);
        CycleRig r;
        // The clear length follows the CW0 width: 0x08 gives 16 positions, 0x00 gives 8 and 0x01
        // gives 4.
        r.command(mode);
        r.steps(5);       // the clear starts wherever the scan stands
        r.command(0xDC);  // clear with FF
        // After width − 1 steps one position is still left, so Clearing holds and the status has
        // bit 7 set without bit 4. The last step ends the clear and the status returns to 0x10.
        r.steps(width - 1);
        EXPECT_TRUE(r.c.Clearing);
        EXPECT_EQ(r.status() & 0x90, 0x80);
        r.steps(1);
        EXPECT_FALSE(r.c.Clearing);
        for (int i = 0; i < width; ++i)
            EXPECT_EQ(r.c.DisplayRam[i], 0xFF) << i;
        EXPECT_EQ(r.status(), 0x10);
        EXPECT_EQ(r.p().C[6].at(0), '0');
        // The last position's Ozu entry shows 0xFF as octal 377.
        EXPECT_EQ(r.p().Ozu[width - 1].view().substr(4), "377");
    }
}

TEST(Display, RightEntryShowsTheLastCharacterRightmost)
{
    CycleRig r;
    r.command(0x10);  // 8 characters, right entry
    r.command(0x90);
    // With right entry each write moves earlier characters left, so after one scan of eight steps
    // the later 0x5B sits in column 7 and 0x06 in column 6.
    r.data(0x06);
    r.data(0x5B);
    r.steps(8);
    EXPECT_EQ(r.p().Indicator[0][7].view(), "2");
    EXPECT_EQ(r.p().Indicator[0][6].view(), "1");
}

TEST(Display, RightEntryWithAnOffsetBeyondTheLastColumnStaysInTheRow)
{
    CycleRig r;
    r.command(0x10);
    r.command(0x9B);  // CW4 address 11 on an 8-character display
    r.data(0x06);
    // Sixteen steps cover two scans. The grid is 8 columns wide, and the test only requires that
    // the digit appears somewhere in the row.
    r.steps(16);
    EXPECT_EQ(r.p().DGridCols, 8);
    int shown = 0;
    for (int col = 0; col < 16; ++col)
        shown += r.p().Indicator[0][col].view() == "1";
    EXPECT_GE(shown, 1);
}

TEST(Display, FrozenByCw6WithoutClearUntilTheNextStep)
{
    CycleRig r;
    r.command(0xC8);  // clear code 20, no clear
    EXPECT_TRUE(r.c.DisplayFrozen);
    // While frozen, all 16 indicators show the apostrophe and BDC reads 0. The next step ends the
    // freeze and draws DisplayRam[0] again.
    for (int col = 0; col < 16; ++col)
        EXPECT_EQ(r.p().Indicator[0][col].view(), "'") << col;
    EXPECT_EQ(r.p().BDC.view(), "0");
    r.c.DisplayRam[0] = 0x06;
    r.steps(1);
    EXPECT_FALSE(r.c.DisplayFrozen);
    EXPECT_EQ(r.p().BDC.view(), "1");
    EXPECT_EQ(r.p().Indicator[0][0].view(), "1");
}

TEST(Display, CodeGeneratorOutputFloatsAtEachStep)
{
    CycleRig r;
    // With generator 0 and the code generator on, a data read translates the FIFO byte 0x55
    // through Kg to 0x3F for KodL, and the next step sets KodL back to all Z.
    r.c.ApplyGeneratorSettings(0, true);
    r.c.Kg[0x55] = 0x3F;
    r.c.SensorRam[0] = 0x55;
    r.c.FifoCount = 1;
    EXPECT_EQ(r.read(), 0x3F);
    EXPECT_EQ(r.p().KodL.view(), "00111111");
    r.steps(1);
    EXPECT_EQ(r.p().KodL.view(), "ZZZZZZZZ");
}

TEST(CharacterTable, CodesAndCharactersBothWays)
{
    // Each of the first 37 table rows must map code to character and back. 0xFF shows @, and codes
    // with no pattern show #.
    for (int i = 0; i < 37; ++i) {
        const CharRow& row = kCharTable[i];
        EXPECT_EQ(SegmentChar(row.code), row.character) << i;
        EXPECT_EQ(SegmentCode(row.character), row.code) << i;
    }
    EXPECT_EQ(SegmentChar(0xFF), "@");
    EXPECT_EQ(SegmentChar(0x01), "#");
    EXPECT_EQ(SegmentChar(0x8D), "#");
    EXPECT_EQ(SegmentChar(0x31), "Г");
    EXPECT_FALSE(SegmentCode("#").has_value());  // the viewer refuses it as 8D
    EXPECT_FALSE(SegmentCode("Z").has_value());
}

TEST(Matrix, PreviewCode)
{
    CycleRig r;
    // MGridNum gives, in octal, the code a cell would enter. Shift with row 2, column 5 gives 125,
    // and Ctrl and Shift with row 7, column 7 give 377. In strobed mode it shows nothing.
    r.p().ShiftChecked = true;
    r.c.PreviewCell(2, 5);
    EXPECT_EQ(r.p().MGridNum.view(), "125");
    r.p().CtrlChecked = true;
    r.c.PreviewCell(7, 7);
    EXPECT_EQ(r.p().MGridNum.view(), "377");
    r.command(0x0E);
    r.c.PreviewCell(0, 0);
    EXPECT_EQ(r.p().MGridNum.view(), "");
}

}  // namespace
}  // namespace ravx::test
