// The lines over time: the sample recorded after each step is what the
// panels show then, whether the step was a single step, a step of the paced
// run or one of a fast run filled in from the history at its end; the ring
// keeps a bounded number of steps; a step back and reset move it as they
// move the panels. And the VCD file holds the very same values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Rig.h"
#include "mainwindow/TempDir.h"
#include "mainwindow/VcdReader.h"

namespace ravx::test {
namespace {

// The hands: a key pressed or released, or a value strobed in, before step `at`.
struct Hand {
    // The step index, counted from 0, before which the hand acts. ApplyHands compares it with the
    // loop counter, so at = 40 acts just before the 41st step.
    int at;
    // Down and Up set or clear one matrix cell. Strobe enters `octal` and then clicks Ctrl.
    enum Kind { Down, Up, Strobe } kind;
    // Only Down and Up read row and column. A strobe leaves them at 0.
    int row = 0;
    int column = 0;
    // Only Strobe reads this field. The key hands keep the empty default.
    const char* octal = "";
};

// One scenario: the program, the hands and how long it runs. The test matches substrings of the
// name ("interrupt", "fails", "clear") to choose extra checks.
struct Case {
    const char* name;
    // The statements go into program rows 0, 1, 2 and so on, in order. An empty string leaves that
    // row without a statement.
    std::vector<const char*> rows;
    std::vector<Hand> hands;
    // The number of steps both SingleSteps and RunInStretches take. With the sample taken at
    // reset, a full run holds steps + 1 samples.
    int steps;
    // Load copies this into the edit panel's AutoRelease before the reset.
    bool autoRelease = true;
};

// The table is built once, as a static, and shared by every test.
const std::vector<Case>& Cases()
{
    // the interrupt handler from row 12 reads the FIFO and goes back to
    // writing the display
    static const std::vector<const char*> handler = {"push ax", "mov al,40h", "out 2bh,al", "in al,2ah",
                                                     "mov dl,al", "mov al,90h", "out 2bh,al", "pop ax", "iret"};
    // Pads the main program with empty rows up to row 12, then appends the handler, so the handler
    // starts at row 12. That is the InterruptAddress Load sets. Example: a 9-row program gets 3
    // empty rows, and the handler fills rows 12 to 20.
    auto withHandler = [](std::vector<const char*> rows) {
        // Each main program passed in here is shorter than 12 rows, so this call only adds rows.
        rows.resize(12, "");
        rows.insert(rows.end(), handler.begin(), handler.end());
        return rows;
    };
    // Every case ends in a jump back into its own loop, except the FIFO-read case. That lets the
    // cases run for all their steps.
    static const std::vector<Case> cases = {
        {"two-key lockout, display writes, a key by interrupt",
         withHandler({"mov al,08h", "out 2bh,al", "mov al,90h", "out 2bh,al", "sti", "mov al,bl", "out 2ah,al",
                      "inc bl", "jmp 5"}),
         {{40, Hand::Down, 0, 5}, {300, Hand::Up, 0, 5}, {420, Hand::Down, 2, 3}, {430, Hand::Down, 4, 1}},
         900},
        {"two-key lockout, a key held without auto-release",
         withHandler({"mov al,08h", "out 2bh,al", "sti", "nop", "jmp 3"}),
         {{20, Hand::Down, 1, 1}, {600, Hand::Up, 1, 1}},
         800,
         false},
        {"N-key rollover, two keys at once, status polled",
         {"mov al,0ah", "out 2bh,al", "in al,2bh", "mov ah,al", "jmp 2"},
         {{30, Hand::Down, 1, 2}, {30, Hand::Down, 4, 6}, {250, Hand::Up, 1, 2}, {250, Hand::Up, 4, 6}},
         500},
        {"sensor matrix, read from its memory",
         {"mov al,04h", "out 2bh,al", "mov al,40h", "out 2bh,al", "in al,2ah", "mov cl,al", "jmp 2"},
         {{20, Hand::Down, 3, 0}, {150, Hand::Up, 3, 0}},
         400},
        {"strobed entry, octal values by interrupt",
         withHandler({"mov al,0eh", "out 2bh,al", "mov al,90h", "out 2bh,al", "sti", "nop", "jmp 5"}),
         {{10, Hand::Strobe, 0, 0, "155"}, {90, Hand::Strobe, 0, 0, "117"}},
         300},
        {"a display clear with status reads, then both halves blanked and lit again",
         {"mov al,08h", "out 2bh,al", "mov al,90h", "out 2bh,al", "mov al,12h", "out 2ah,al", "out 2ah,al",
          "mov al,0dch", "out 2bh,al", "in al,2bh", "mov ah,al", "in al,2bh", "mov al,0a3h", "out 2bh,al", "nop",
          "mov al,0a0h", "out 2bh,al", "jmp 9"},
         {},
         200},
        {"a read of the empty FIFO fails at every step",
         {"mov al,08h", "out 2bh,al", "mov al,40h", "out 2bh,al", "in al,2ah"},
         {},
         30},
    };
    // The same vector is returned on every call, so references to its cases stay valid for the
    // whole test.
    return cases;
}

// Prepares a fresh Rig for a case. The reset comes last, so it starts from the loaded program and
// settings. When the trace is on, the reset also leaves the single sample at index 0.
void Load(Rig& r, const Case& c)
{
    // Row 12 is where withHandler places the handler's first statement.
    r.sim.m.InterruptAddress = 12;
    // Rows past the end of the case's list keep whatever the Rig started with.
    int a = 0;
    for (const char* row : c.rows)
        r.sim.program.rows[a++].statement = row;
    r.sim.EditPanel().AutoRelease = c.autoRelease;
    r.sim.ResetKey();
}

// Applies every hand due before step `step`, in list order. Several hands can share a step, like
// the two keys pressed and released together in the rollover case.
void ApplyHands(Rig& r, const Case& c, int step)
{
    for (const Hand& h : c.hands) {
        // Hands for other steps are skipped. RunInStretches calls this at the start of every
        // stretch and relies on that.
        if (h.at != step)
            continue;
        switch (h.kind) {
        case Hand::Down: r.c.SetMatrixCell(h.row, h.column, true); break;
        case Hand::Up: r.c.SetMatrixCell(h.row, h.column, false); break;
        // The strobe ends with a click made while Ctrl is checked. An unchecked Ctrl gets one
        // extra click first, so the final click is the same whatever state the previous strobe
        // left.
        case Hand::Strobe:
            r.c.SetOctalEntry(h.octal);
            if (!r.sim.Panel().CtrlChecked)
                r.c.ClickCtrl();
            r.c.ClickCtrl();
            break;
        }
    }
}

// A one-line text of every field of a sample, used in failure messages.
std::string Describe(const LineSample& s)
{
    std::ostringstream o;
    // The int{...} conversions print the 8-bit fields as numbers rather than as characters.
    o << "IP " << s.Ip << " row " << s.Row << " D " << int{s.D} << " RET " << int{s.Ret} << " S " << int{s.S}
      << " OUTA " << int{s.OutA} << " OUTB " << int{s.OutB} << " FIFO " << int{s.Fifo} << " RAMADDR "
      << int{s.RamAddress} << " flags " << int{s.Flags};
    return o.str();
}

// Steps the case one step at a time with the lines on, checking each sample
// against the panel and the step itself.
std::vector<LineSample> SingleSteps(const Case& c, int steps, Rig& r)
{
    // The trace is switched on before Load, so the reset inside Load records the first sample.
    r.sim.SetLineTraceEnabled(true);
    Load(r, c);
    std::vector<LineSample> samples;
    const LineTrace& lines = *r.sim.Lines();
    EXPECT_EQ(lines.First(), 0u);
    // End is one past the newest step index, so 1 means only the reset sample is held.
    EXPECT_EQ(lines.End(), 1u);  // the state at reset
    samples.push_back(lines.Last());
    for (int n = 0; n < steps; ++n) {
        // Hands for step n are applied before that step runs, as in RunInStretches.
        ApplyHands(r, c, n);
        // If the error list grows during the step, the panel sample built next gets the kError
        // flag.
        const std::size_t errors = r.errors.size();
        r.sim.Step();
        // After n + 1 steps the ring holds those steps plus the reset sample. Example: after the
        // first step (n = 0), End is 2.
        EXPECT_EQ(lines.End(), static_cast<uint64_t>(n) + 2);
        const LineSample s = lines.Last();
        // The panel holds no row or flags. Row comes from the simulator's last row, and the flags
        // from the error count and from whether the step entered the interrupt.
        LineSample panel = LineSample::FromPanel(r.sim.Panel(), r.m.IP);
        panel.Row = r.sim.LastRow();
        panel.Flags |= static_cast<uint8_t>((r.errors.size() != errors ? LineSample::kError : 0) |
                                            (r.sim.LastStepEnteredInterrupt() ? LineSample::kInterrupt : 0));
        EXPECT_EQ(s, panel) << c.name << ", step " << n + 1 << "\n  recorded " << Describe(s) << "\n  panel    "
                            << Describe(panel);
        // Stops at the first mismatch. The shorter vector then fails the caller's size check,
        // instead of flooding the log with every later step.
        if (!(s == panel))
            return samples;
        samples.push_back(s);
    }
    return samples;
}

TEST(LineTrace, EachStepRecordsWhatThePanelsShow)
{
    for (const Case& c : Cases()) {
        Rig r;
        const std::vector<LineSample> samples = SingleSteps(c, c.steps, r);
        // One sample for the reset plus one for each step.
        ASSERT_EQ(samples.size(), static_cast<std::size_t>(c.steps) + 1) << c.name;
        // the cases do show what the diagram is for
        auto seen = [&](auto pred) { return std::any_of(samples.begin(), samples.end(), pred); };
        const std::string name = c.name;
        // The comparison uses the scan value after the first step, not the reset sample. "The scan
        // moves" then means it changes while running.
        const uint8_t firstScan = samples[1].S;
        EXPECT_TRUE(seen([&](const LineSample& s) { return s.S != firstScan; })) << name << ": the scan moves";
        if (name.find("interrupt") != std::string::npos) {
            EXPECT_TRUE(seen([](const LineSample& s) { return s.Interrupt(); })) << name;
        }
        if (name.find("fails") != std::string::npos) {
            EXPECT_TRUE(seen([](const LineSample& s) { return s.Error(); })) << name;
        }
        // Only the display-clear case has "clear" in its name.
        if (name.find("clear") != std::string::npos) {
            EXPECT_TRUE(seen([](const LineSample& s) { return s.OutA == 0xF && s.OutB == 0xF; }))
                << name << ": the clear code FF out";
            EXPECT_TRUE(seen([](const LineSample& s) { return !s.Bd(); })) << name << ": blanked";
        }
        // A first hand that presses a key must pull at least one return line low, away from
        // all-high 0xFF.
        if (!c.hands.empty() && c.hands[0].kind == Hand::Down) {
            EXPECT_TRUE(seen([](const LineSample& s) { return s.Ret != 0xFF; })) << name << ": a return line low";
        }
    }
}

// Runs the case with Simulator::Run, in stretches between the hands'
// moves, paced (a call after every step) or fast (filled in at the end).
Rig& RunInStretches(Rig& r, const Case& c, int steps, bool paced)
{
    r.sim.SetLineTraceEnabled(true);
    Load(r, c);
    int done = 0;
    // Each pass runs up to the next hand's step. A stretch cut short by Run simply continues at
    // the step where it stopped. ApplyHands is called again there and skips hands not due.
    while (done < steps) {
        ApplyHands(r, c, done);
        // next is the nearest hand step after `done`, or the end. Example with the first case at
        // done = 0: the hands are at 40, 300, 420 and 430, so next is 40 and the stretch asks for
        // 40 steps.
        int next = steps;
        for (const Hand& h : c.hands)
            if (h.at > done && h.at < next)
                next = h.at;
        uint64_t made = 0;
        // The paced form of Run takes a callback, called after every step. This one returns false
        // each time.
        if (paced)
            r.sim.Run(static_cast<uint64_t>(next - done), &made, [] { return false; });
        else
            r.sim.Run(static_cast<uint64_t>(next - done), &made);
        // Each stretch has to make at least one step.
        EXPECT_GT(made, 0u);
        // Counting by `made`, not by the steps asked for, keeps `done` equal to the step the
        // simulator actually reached.
        done += static_cast<int>(made);
    }
    return r;
}

// expected is indexed by absolute step number. The loop checks only the steps still kept, from
// First up to End. A ring that dropped old steps is therefore compared only on its newest ones.
void ExpectSameLines(const LineTrace& lines, const std::vector<LineSample>& expected, const std::string& what)
{
    // End counts every step ever recorded, dropped ones included, so it must equal the full
    // expected length.
    ASSERT_EQ(lines.End(), expected.size()) << what;
    for (uint64_t t = lines.First(); t < lines.End(); ++t)
        ASSERT_EQ(lines.At(t), expected[t]) << what << ", step " << t << "\n  recorded " << Describe(lines.At(t))
                                            << "\n  expected " << Describe(expected[t]);
}

TEST(LineTrace, RunsRecordTheSameAsSingleSteps)
{
    for (const Case& c : Cases()) {
        Rig single;
        // The reference comes from single steps on a Rig of its own. Each run then starts from a
        // fresh Rig too.
        const std::vector<LineSample> expected = SingleSteps(c, c.steps, single);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.steps) + 1) << c.name;
        for (bool paced : {true, false}) {
            Rig r;
            RunInStretches(r, c, c.steps, paced);
            const std::string what = std::string(c.name) + (paced ? ", paced run" : ", fast run");
            ExpectSameLines(*r.sim.Lines(), expected, what);
            // These cases are short enough that no step is dropped from the ring.
            EXPECT_EQ(r.sim.Lines()->First(), 0u) << what;
            // the fill-in leaves the run's end state as the run left it
            EXPECT_TRUE(r.m == single.m) << what;
            EXPECT_TRUE(r.sim.ravx.State() == single.sim.ravx.State()) << what;
            EXPECT_TRUE(r.sim.Panel() == single.sim.Panel()) << what;
            EXPECT_EQ(r.sim.LastRow(), single.sim.LastRow()) << what;
            // An equal count means the fast run's fill-in raised no error a second time.
            EXPECT_EQ(r.errors.size(), single.errors.size()) << what << ": error windows shown once";
        }
    }
}

// A long run keeps a bounded ring: at least 10,000 of its last steps, all
// equal to single steps', the run's end state untouched by the fill-in.
TEST(LineTrace, LongRunKeepsItsLastStepsInBoundedMemory)
{
    // The first case loops forever, so it can run any number of steps.
    const Case& c = Cases()[0];
    constexpr int kSteps = 40000;
    Rig single;
    const std::vector<LineSample> expected = SingleSteps(c, kSteps, single);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kSteps) + 1);
    Rig r;
    RunInStretches(r, c, kSteps, false);
    const LineTrace& lines = *r.sim.Lines();
    EXPECT_EQ(lines.End(), static_cast<uint64_t>(kSteps) + 1);
    // The fast run's fill-in may keep fewer than kCapacity steps, but never fewer than 10,000.
    EXPECT_GE(lines.Size(), 10000u);
    EXPECT_LE(lines.Size(), LineTrace::kCapacity);
    ExpectSameLines(lines, expected, "long fast run");

    // single steps keep exactly the ring's size
    EXPECT_EQ(single.sim.Lines()->Size(), LineTrace::kCapacity);
    // The samples number 40,001 with the reset one. The ring keeps the newest kCapacity of them,
    // so the oldest kept index is 40,001 − kCapacity.
    EXPECT_EQ(single.sim.Lines()->First(), kSteps + 1 - LineTrace::kCapacity);
    EXPECT_TRUE(single.sim.m == r.m);
    EXPECT_TRUE(single.sim.ravx.State() == r.sim.ravx.State());
}

TEST(LineTrace, StepBackTakesBackTheNewestAndResetStartsAfresh)
{
    const Case& c = Cases()[0];
    Rig single;
    // 60 steps give 61 samples, indexed 0 to 60.
    const std::vector<LineSample> expected = SingleSteps(c, 60, single);
    Rig r;
    RunInStretches(r, c, 60, false);
    const LineTrace& lines = *r.sim.Lines();
    // Each step back drops the newest sample. After b steps back, End is 61 − b and the newest
    // sample is expected[60 − b]. Example: after 5 steps back, End is 56 and Last is expected[55].
    for (int back = 1; back <= 5; ++back) {
        ASSERT_TRUE(r.sim.StepBack());
        EXPECT_EQ(lines.End(), 61u - back);
        EXPECT_EQ(lines.Last(), expected[60 - back]);
    }
    // No hand falls between steps 40 and 300 in this case. Stepping again from step 55 therefore
    // makes the same step 56 as the single-step reference.
    r.sim.Step();  // a new future from there
    EXPECT_EQ(lines.End(), 57u);
    EXPECT_EQ(lines.Last(), expected[56]);

    // The reset throws away the whole history and records one new sample at index 0.
    r.sim.ResetKey();
    EXPECT_EQ(lines.First(), 0u);
    EXPECT_EQ(lines.End(), 1u);
    // The reset sample is built like the per-step ones, from the panel and IP.
    LineSample atReset = LineSample::FromPanel(r.sim.Panel(), r.m.IP);
    atReset.Row = r.m.IP;  // no step ran: the row at IP
    EXPECT_EQ(lines.Last(), atReset);
}

// ---- the VCD file ----

TEST(LineTrace, VcdHoldsEveryKeptStepsValues)
{
    // The first case runs as long as needed.
    const Case& c = Cases()[0];
    Rig r;
    // longer than the ring: the file starts at the first step kept
    RunInStretches(r, c, 20000, false);
    const LineTrace& lines = *r.sim.Lines();
    // A First above 0 shows the ring dropped its oldest steps, so the file must begin after step
    // 0.
    ASSERT_GT(lines.First(), 0u);
    std::ostringstream out;
    lines.WriteVcd(out);
    // The Vcd reader parses the written text back into definitions and value changes for the
    // checks below.
    const Vcd vcd(out.str());
    EXPECT_TRUE(vcd.definitionsEnded);
    EXPECT_EQ(vcd.scope, "module ravx");
    EXPECT_FALSE(vcd.timescale.empty());
    // Exactly one variable for each traced signal, and each with its declared width.
    ASSERT_EQ(vcd.vars.size(), kTraceSignals.size());
    for (const TraceSignal& s : kTraceSignals) {
        ASSERT_TRUE(vcd.vars.count(s.name)) << s.name;
        EXPECT_EQ(vcd.vars.at(s.name).second, s.width) << s.name;
    }
    // Time is counted in steps. The file's last time mark equals End, one past the newest step.
    EXPECT_EQ(vcd.lastTime, lines.End());
    // The checks below set one of these for each step, so the test can require a run that both
    // drives and floats the bus.
    bool floated = false, driven = false;
    for (uint64_t t = lines.First(); t < lines.End(); ++t) {
        const LineSample& s = lines.At(t);
        const std::string where = " at " + std::to_string(t);
        // A floating bus is written as high impedance on all 8 bits, and a driven one as its 8-bit
        // value.
        EXPECT_EQ(vcd.At("D", t), s.DFloating() ? "zzzzzzzz" : Bits(s.D, 8)) << where;
        (s.DFloating() ? floated : driven) = true;
        EXPECT_EQ(vcd.At("CS", t), Bits(s.Cs(), 1)) << where;
        EXPECT_EQ(vcd.At("RET", t), Bits(s.Ret, 8)) << where;
        EXPECT_EQ(vcd.At("S", t), Bits(s.S, 4)) << where;
        EXPECT_EQ(vcd.At("OUTA", t), Bits(s.OutA, 4)) << where;
        EXPECT_EQ(vcd.At("OUTB", t), Bits(s.OutB, 4)) << where;
        EXPECT_EQ(vcd.At("INT", t), Bits(s.Int(), 1)) << where;
        EXPECT_EQ(vcd.At("BD", t), Bits(s.Bd(), 1)) << where;
        EXPECT_EQ(vcd.At("FIFO", t), Bits(s.Fifo, 4)) << where;
        EXPECT_EQ(vcd.At("RAMADDR", t), Bits(s.RamAddress, 4)) << where;
        EXPECT_EQ(vcd.At("IP", t), Bits(s.Ip, 16)) << where;
        // Stops at the first failure, from this test or any earlier one, instead of reporting
        // every later step.
        if (testing::Test::HasFailure())
            return;
    }
    EXPECT_TRUE(floated && driven) << "the bus both driven and floating in the run";

    // the waveform viewer's own converter reads it, when it is installed
    if (std::system("command -v vcd2fst >/dev/null 2>&1") == 0) {
        filetest::TempDir dir;
        const std::string vcdPath = dir.File("run.vcd"), fst = dir.File("run.fst");
        // The same text the reader checked above is written to a file for the tool.
        std::ofstream(vcdPath) << out.str();
        // The paths are single-quoted for the shell, and the tool's output goes to a log file.
        const std::string cmd = "vcd2fst '" + vcdPath + "' '" + fst + "' >" + dir.File("log") + " 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        // Opening at the end makes tellg return the file size. A size above 0 means the tool wrote
        // an FST file.
        std::ifstream f(fst, std::ios::binary | std::ios::ate);
        EXPECT_GT(static_cast<long>(f.tellg()), 0);
    } else {
        GTEST_LOG_(INFO) << "vcd2fst not installed: the file was checked by the reader only";
    }
}

}  // namespace
}  // namespace ravx::test
