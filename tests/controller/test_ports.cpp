// The controller's port side: command words, data writes, status and data
// reads, and reset.
#include <gtest/gtest.h>

#include <functional>

#include "Rig.h"

namespace ravx::test {
namespace {

// Writes command bytes through the command port.
void command(Rig& r, uint8_t b) { r.c.WritePort(PortRegister::Command, b); }
void data(Rig& r, uint8_t b) { r.c.WritePort(PortRegister::Data, b); }
uint8_t status(Rig& r) { return r.c.ReadPort(PortRegister::Command, 0); }
// AL defaults to 0xEE, so a test can see when an empty read hands AL back unchanged.
uint8_t read(Rig& r, uint8_t al = 0xEE) { return r.c.ReadPort(PortRegister::Data, al); }

TEST(Reset, StateAndLabels)
{
    Rig r;
    // Right after construction each C label holds the reset fields of its command word, and the
    // status reads 0x10 with the FIFO empty.
    EXPECT_EQ(r.p().C[0].view(), " 01 00 0");
    EXPECT_EQ(r.p().C[1].view(), "   11111");
    EXPECT_EQ(r.p().C[2].view(), "  .  ...");
    EXPECT_EQ(r.p().C[3].view(), "  0 0000");
    EXPECT_EQ(r.p().C[5].view(), "   00 00");
    EXPECT_EQ(r.p().C[6].view(), "0 00 . .");
    EXPECT_EQ(r.p().C[7].view(), "  0");
    EXPECT_EQ(status(r), 0x10);
    EXPECT_TRUE(r.c.ModeLockout && r.c.Display16 && r.c.ReadFifo && r.c.WriteEnableA && r.c.FifoWriteEnable);
    // Reset fills display RAM from the seeded generator, and every byte must stay below 255.
    for (uint8_t v : r.c.DisplayRam)
        EXPECT_LT(v, 255);
    EXPECT_EQ(r.p().Ozu[0].view().substr(0, 4), "00: ");
    EXPECT_EQ(r.p().Mozu[7].view(), "7 000:00");
    EXPECT_EQ(r.p().intC.view(), "0");
    EXPECT_EQ(r.p().PSWLab.view(), "00000000");
}

TEST(Reset, SeedMakesTheDisplayRamRepeat)
{
    // Two rigs given the same seed must refill display RAM identically on Reset, whatever the
    // constructor seed did before.
    Rig a, b;
    a.c.Seed(42);
    b.c.Seed(42);
    a.c.Reset();
    b.c.Reset();
    EXPECT_EQ(a.c.DisplayRam, b.c.DisplayRam);
}

// A named list of command bytes, and a check run on a fresh rig once they are written.
struct CwCase {
    const char* name;
    std::vector<uint8_t> bytes;
    std::function<void(Rig&)> check;
};

TEST(CommandWords, DecodeAndLabels)
{
    const CwCase cases[] = {
        {"CW0 rollover, 8 chars, right entry",
         {0x12},
         [](Rig& r) {
             EXPECT_TRUE(r.c.ModeRollover && !r.c.ModeLockout && r.c.RightEntry && !r.c.Display16);
             EXPECT_EQ(r.p().C[0].view(), " 10 01 0");
             EXPECT_EQ(r.p().CWLab.view(), "Загрузка CW0");
             EXPECT_TRUE(r.p().CWLabVisible);
             EXPECT_EQ(r.p().DGridCols, 8);
         }},
        {"CW0 decoded scan reshapes matrix and indicators",
         {0x01},
         [](Rig& r) {
             // Decoded scan (0x01) narrows both the matrix and the display to 4.
             EXPECT_EQ(r.p().MatrixRows, 4);
             EXPECT_EQ(r.p().DGridCols, 4);
             EXPECT_TRUE(r.p().FourVisible && !r.p().SevenVisible);
         }},
        {"CW0 sensor clears settings boxes and sensor RAM",
         {0x04},
         [](Rig& r) {
             EXPECT_TRUE(r.c.ModeSensor);
             // Entering sensor mode clears the AutoRelease and code-generator boxes and disables
             // Ctrl and Shift.
             EXPECT_FALSE(r.p().AutoRelease || r.c.CodeGeneratorOn);
             EXPECT_FALSE(r.p().CtrlEnabled || r.p().ShiftEnabled);
             EXPECT_EQ(r.p().C[2].view(), "  0  000");
             EXPECT_EQ(r.p().C[3].view(), "  . ....");
         }},
        {"CW0 strobed with octal entry box",
         {0x06},
         [](Rig& r) {
             EXPECT_TRUE(r.c.ModeStrobed);
             EXPECT_TRUE(r.p().STRInpVisible && !r.p().MatrixVisible);
             EXPECT_EQ(r.p().CtrlCaption.view(), "^STB");
             EXPECT_EQ(r.p().Label20.view(), "7");
             EXPECT_FALSE(r.p().ShiftEnabled);
             EXPECT_FALSE(r.listEnabled);
             // Strobed mode disables the host's fill list and tells the host 3 segment uses.
             EXPECT_EQ(r.segmentUses, 3);
         }},
        {"CW1 prescaler", {0x25}, [](Rig& r) { EXPECT_EQ(r.p().C[1].view(), "   00101"); }},
        {"CW2 in lockout keeps address and increment",
         {0x95, 0x57},
         [](Rig& r) {
             // 0x95 is CW4 with increment and address 5. The CW2 that follows (0x57, address 7)
             // leaves both unchanged in lockout mode but still turns its caption blue.
             EXPECT_EQ(r.c.RamAddress, 5);
             EXPECT_TRUE(r.c.AutoIncrement);
             EXPECT_TRUE(r.c.ReadFifo);
             EXPECT_EQ(r.p().CWLab.view(), "Загрузка CW2");
             EXPECT_TRUE(r.p().Cw2CaptionBlue && !r.p().Cw3CaptionBlue);
         }},
        {"CW3 display read with increment",
         {0x7A},
         [](Rig& r) {
             // 0x7A selects a display read with increment from address 10, shown as hex 0A and as
             // the A in IncLab.
             EXPECT_FALSE(r.c.ReadFifo);
             EXPECT_EQ(r.c.RamAddress, 10);
             EXPECT_EQ(r.p().C[3].view(), "  1 1010");
             EXPECT_EQ(r.p().RgAC.view(), "0A");
             EXPECT_EQ(r.p().IncLab.view(), "A");
             EXPECT_TRUE(r.p().Cw3CaptionBlue);
         }},
        {"CW4 sets entry offset",
         {0x83},
         [](Rig& r) {
             // 0x83 has no increment bit, so IncLab is empty.
             EXPECT_EQ(r.c.EntryOffset, 3);
             EXPECT_EQ(r.p().C[4].view(), "  0 0011");
             EXPECT_EQ(r.p().IncLab.view(), "");
         }},
        {"CW5 inhibit both halves and blank both",
         {0xAF},
         [](Rig& r) {
             // 0xAF inhibits and blanks both nibbles, and the blanking shows as status bit 7.
             EXPECT_FALSE(r.c.WriteEnableA || r.c.WriteEnableB);
             EXPECT_EQ(r.p().C[5].view(), "   11 11");
             EXPECT_EQ(r.p().BDC.view(), "0");
             EXPECT_EQ(status(r) & 0x80, 0x80);
         }},
        {"CW6 clear display with FF",
         {0xDC},
         [](Rig& r) {
             EXPECT_TRUE(r.c.Clearing && r.c.ClearToFF);
             // The countdown starts at the display width, which is 16 after reset.
             EXPECT_EQ(r.c.ClearCountdown, 16);
             EXPECT_EQ(r.p().C[6].view(), "1 11 0 0");
             EXPECT_EQ(status(r), 0x80);  // clear running: bit 7 set, bit 4 clear
         }},
        {"CW6 without clears freezes the display on the clear code",
         {0xC8},
         [](Rig& r) {
             // 0xC8 freezes the display without clearing. OUTA shows the high nibble of the clear
             // code, 2, and OUTB shows its low nibble, 0.
             EXPECT_TRUE(r.c.DisplayFrozen && r.c.ClearTo20);
             EXPECT_EQ(r.p().OUTAC.view(), "0010");
             EXPECT_EQ(r.p().OutBC.view(), "0000");
             EXPECT_EQ(r.p().BDC.view(), "0");
             EXPECT_EQ(r.p().CWLab.view(), "Загрузка CW6");
         }},
        {"CW7 special error mode in rollover",
         {0x02, 0xF0},
         [](Rig& r) {
             // 0x02 selects rollover first, because in lockout the same CW7 leaves
             // SpecialErrorMode off, as the next case shows.
             EXPECT_TRUE(r.c.SpecialErrorMode);
             EXPECT_EQ(r.p().C[7].view(), "  1");
         }},
        {"CW7 in lockout changes only the display",
         {0xF0},
         [](Rig& r) {
             EXPECT_FALSE(r.c.SpecialErrorMode);
             EXPECT_EQ(r.p().CWLab.view(), "Загрузка CW7");
         }},
        {"CW7 in sensor mode ends the interrupt",
         {0x04, 0xE0},
         [](Rig& r) {
             // In sensor mode 0xE0 ends the interrupt and re-enables sensor RAM writes.
             EXPECT_TRUE(r.c.EndInterruptSeen && r.c.SensorWriteReenable);
             EXPECT_EQ(r.p().C[7].view(), "  1");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        for (uint8_t b : c.bytes)
            command(r, b);
        // Every command word leaves the Command and BusData latches at 0 once it is decoded.
        EXPECT_EQ(r.c.Command, 0);
        EXPECT_EQ(r.c.BusData, 0);
        c.check(r);
    }
}

TEST(CommandWords, Cw6ClearCountdownFollowsTheDisplay)
{
    // The CW6 clear countdown equals the CW0 width: 16, 8 or 4.
    for (auto [mode, expected] : std::vector<std::pair<uint8_t, int>>{{0x08, 16}, {0x00, 8}, {0x01, 4}}) {
        Rig r;
        command(r, mode);
        command(r, 0xD0);
        EXPECT_EQ(r.c.ClearCountdown, expected) << int{mode};
    }
}

TEST(CommandWords, Cw6ClearFifoEmptiesItAndDropsInt)
{
    Rig r;
    r.c.FifoCount = 5;
    r.c.FifoReadPtr = 2;
    r.c.FifoWritePtr = 7;
    r.c.IntLine = true;
    r.c.ErrorFlag = true;
    // 0xC2 resets the count and both pointers and drops INT and the error flag, without starting a
    // display clear.
    command(r, 0xC2);
    EXPECT_EQ(r.c.FifoCount, 0);
    EXPECT_EQ(r.c.FifoReadPtr + r.c.FifoWritePtr, 0);
    EXPECT_FALSE(r.c.IntLine || r.c.ErrorFlag || r.c.Clearing);
    EXPECT_EQ(r.p().intC.view(), "0");
}

TEST(CommandWords, Cw6ClearAllRestartsTheScan)
{
    Rig r;
    r.c.ScanCounter = 320;
    r.c.FifoCount = 2;
    // 0xC1 sets the scan counter back to 0, empties the FIFO and starts a display clear.
    command(r, 0xC1);
    EXPECT_EQ(r.c.ScanCounter, 0);
    EXPECT_EQ(r.c.FifoCount, 0);
    EXPECT_TRUE(r.c.Clearing);
    EXPECT_EQ(r.p().C[6].view(), "1 00 0 1");
}

TEST(DataWrites, AddressingAndInhibit)
{
    Rig r;
    command(r, 0x00);  // 8 characters, left entry
    command(r, 0x90);  // CW4, auto-increment, address 0
    // Nine writes from address 0 on an 8-character display put 0x10..0x17 in entries 0..7. The
    // ninth wraps to entry 0, which leaves the address at 1.
    for (int i = 0; i < 9; ++i)
        data(r, static_cast<uint8_t>(0x10 + i));
    EXPECT_EQ(r.c.DisplayRam[0], 0x18);  // the ninth write overwrote entry 0
    EXPECT_EQ(r.c.DisplayRam[7], 0x17);
    EXPECT_EQ(r.c.RamAddress, 1);
    // Ozu shows entries in octal, so 0x17 appears as 027.
    EXPECT_EQ(r.p().Ozu[7].view(), "07: 027");
    EXPECT_EQ(r.p().D.view(), "00011000");

    command(r, 0x01);  // decoded scan
    command(r, 0x90);
    for (int i = 0; i < 4; ++i)
        data(r, 0x21);
    EXPECT_EQ(r.c.RamAddress, 0);  // wraps after entry 3

    command(r, 0xA4);  // inhibit the low half
    // 0xA4 inhibits the low nibble, so writing 0xFF over 0x21 gives 0xF1.
    data(r, 0xFF);
    EXPECT_EQ(r.c.DisplayRam[0], 0xF1);
    command(r, 0xAC);  // inhibit both
    data(r, 0x00);
    EXPECT_EQ(r.c.DisplayRam[1], 0x21);
    EXPECT_EQ(r.c.RamAddress, 2);  // the address still advances
}

TEST(DataWrites, AddressBeyondEightCharactersStaysInsideTheRam)
{
    Rig r;
    command(r, 0x00);  // 8 characters
    command(r, 0x9C);  // CW4 address 12 with increment
    // Six writes from address 12 go to 12, 13, 14, 15, 0 and 1, so the address ends at 2. RAM
    // wraps at 16 even on an 8-character display.
    for (int i = 0; i < 6; ++i)
        data(r, 0x06);
    EXPECT_EQ(r.c.RamAddress, 2);  // 12..15, then back to 0
    EXPECT_EQ(r.c.DisplayRam[15], 0x06);
}

TEST(DataWrites, DiscardedWhileClearing)
{
    Rig r;
    const auto before = r.c.DisplayRam;
    command(r, 0xD0);
    command(r, 0x90);
    // While the CW6 clear runs, a data write changes nothing, but the address still advances.
    data(r, 0x77);
    EXPECT_EQ(r.c.DisplayRam, before);
    EXPECT_EQ(r.c.RamAddress, 1);
}

TEST(Reads, StatusBits)
{
    Rig r;
    r.c.FifoCount = 8;
    // The status carries the FIFO count, 0x03 for three entries and 0x28 for a full FIFO, and
    // sensor mode adds 0x40.
    EXPECT_EQ(status(r), 0x28);
    r.c.FifoCount = 3;
    EXPECT_EQ(status(r), 0x03);
    command(r, 0x04);  // sensor mode
    r.c.FifoCount = 2;
    EXPECT_EQ(status(r), 0x42);
    EXPECT_EQ(r.p().D.view(), "01000010");
    EXPECT_EQ(r.c.FifoCount, 2);  // a status read changes no count
}

TEST(Reads, FifoInKeyboardMode)
{
    Rig r;
    r.c.SensorRam = {0xA1, 0xA2, 0, 0, 0, 0, 0, 0xA7};
    r.c.FifoCount = 2;
    // With the read pointer at 7 and two entries, the reads return slot 7 and then slot 0.
    r.c.FifoReadPtr = 7;
    r.c.IntLine = true;
    EXPECT_EQ(read(r), 0xA7);
    EXPECT_EQ(r.c.FifoReadPtr, 0);  // 7 wraps to 0
    EXPECT_EQ(read(r), 0xA1);
    EXPECT_EQ(r.c.FifoCount, 0);
    EXPECT_FALSE(r.c.IntLine);
    EXPECT_EQ(r.p().STk.view(), "00");
    EXPECT_TRUE(r.errors.empty());

    EXPECT_EQ(read(r, 0x5A), 0x5A);  // empty: AL stays
    // An empty read reports error 21 only to the host, and the machine's ErrorCode stays 0. The
    // underrun flag shows in PSWLab until the next status read.
    EXPECT_EQ(r.errors, std::vector<uint8_t>{21});
    EXPECT_EQ(r.m.ErrorCode, 0);
    EXPECT_TRUE(r.c.UnderrunFlag);
    EXPECT_EQ(r.p().PSWLab.at(3), '1');
    EXPECT_EQ(r.c.FifoReadPtr, 1);  // no pointer moved
    status(r);
    EXPECT_EQ(r.p().PSWLab.at(3), '0');
}

TEST(Reads, DisplayRamThroughBlanking)
{
    Rig r;
    r.c.DisplayRam[15] = 0x12;
    r.c.DisplayRam[0] = 0x34;
    command(r, 0x7F);  // CW3: read display RAM from 15 with increment
    EXPECT_EQ(read(r), 0x12);
    EXPECT_EQ(r.c.RamAddress, 0);  // wraps after 15 whatever the width
    command(r, 0xCA);              // clear code 20 (no clear) ...
    command(r, 0xA2);              // ... and blank OUTA
    // 0x60 is CW3 from address 0 without increment. Blanked OUTA replaces the high nibble of 0x34
    // with 2.
    command(r, 0x60);
    EXPECT_EQ(read(r), 0x24);  // OUTA shows the high half of the clear code
    EXPECT_EQ(r.p().OUTAC.view(), "0010");
    command(r, 0x80);  // CW4 switches reads back to the FIFO
    EXPECT_TRUE(r.c.ReadFifo);
}

TEST(Reads, SensorRamByAddress)
{
    Rig r;
    command(r, 0x04);
    r.c.SensorRam = {1, 2, 3, 4, 5, 6, 7, 8};
    r.c.FifoCount = 3;
    r.c.IntLine = true;
    // With increment, the reads return slots 6 and 7 and wrap at 8. Each read takes one from the
    // count, and INT stays up.
    command(r, 0x56);  // CW2 with increment, address 6
    EXPECT_EQ(read(r), 7);
    EXPECT_EQ(read(r), 8);
    EXPECT_EQ(r.c.RamAddress, 0);  // wraps after 7
    EXPECT_EQ(r.c.FifoCount, 1);
    EXPECT_TRUE(r.c.IntLine);
    command(r, 0x43);  // without increment: the read ends the interrupt
    EXPECT_EQ(read(r), 4);
    EXPECT_FALSE(r.c.IntLine);
    EXPECT_EQ(r.c.FifoCount, 0);
    // That same read also re-enables sensor writes.
    EXPECT_TRUE(r.c.SensorWriteReenable);
    command(r, 0x8D);       // CW4 can leave address 13 behind in sensor mode
    // Address 13 keeps only row 5, which holds 6.
    EXPECT_EQ(read(r), 6);  // read stays inside the 8 sensor rows
}

TEST(Reads, CodeGeneratorTranslatesDataNotStatus)
{
    Rig r;
    r.c.CodeGeneratorOn = true;
    r.c.Kg[0x41] = 0x77;
    r.c.SensorRam[0] = 0x41;
    r.c.FifoCount = 1;
    // A data read runs the FIFO byte 0x41 through Kg to 0x77, while D keeps the raw byte and the
    // status read is left untranslated.
    EXPECT_EQ(read(r), 0x77);
    EXPECT_EQ(r.p().KodL.view(), "01110111");
    EXPECT_EQ(r.p().D.view(), "01000001");
    EXPECT_EQ(status(r), 0x10);
}

TEST(Reads, EmptyFifoKeepsAlAlsoWithTheCodeGenerator)
{
    Rig r;
    r.c.CodeGeneratorOn = true;
    r.c.Kg.fill(0x99);
    r.p().KodL = "ZZZZZZZZ";
    EXPECT_EQ(read(r, 0x12), 0x12);  // nothing was read, so nothing is translated
    EXPECT_EQ(r.errors, std::vector<uint8_t>{21});
    EXPECT_EQ(r.p().KodL.view(), "ZZZZZZZZ");
    EXPECT_EQ(r.m.ErrorCode, 0);
}

}  // namespace
}  // namespace ravx::test
