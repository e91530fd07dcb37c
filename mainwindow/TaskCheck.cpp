#include "mainwindow/TaskCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "controller/Timer_chars.h"
#include "machine/_Asm_decoded.h"
#include "machine/_Asm_errors.h"
#include "mainwindow/SettingsForm.h"

namespace ravx::training {

std::optional<uint8_t> FormCode(uint8_t ram, std::string_view character)
{
    switch (ram) {
    case kRamSegments: return SegmentCode(character);
    case kRamKoi8:
        for (const CharRow& row : kCharTable)
            if (row.koi8 >= 0 && row.character == character)
                return static_cast<uint8_t>(row.koi8);
        return std::nullopt;
    case kRamKeyCode:
    case kRamHex: {
        const auto key = KeyFor(character);
        return key ? std::optional<uint8_t>(key->code()) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

namespace {

constexpr std::string_view kBlank = "·";
// Gaps between inputs given while the program is busy.
constexpr uint64_t kKeyGaps[] = {33, 41, 36, 45};
constexpr uint64_t kStrobeGap = 3;
constexpr uint64_t kSensorRowGap = 40;
constexpr uint64_t kFirstBusyInput = 17;  // steps after the program came to rest
// The random source's starting values tried for the display RAM after
// reset; each run takes one of those that leave the most positions visible.
constexpr uint32_t kSeedCandidates = 64;
constexpr std::size_t kSeedsUsed = 3;

// Keeps the first error window the run would show: some errors (an empty
// FIFO read) let the statement go on once the window is closed. While
// watching, finds the last step that left the display RAM other than it
// found it, from the controller's calls at its writes (which come also for
// a byte written over itself; a step may write more than once, the RESET
// statement and a write during a CW6 clear: only the step's outcome counts).
class CheckHost : public Host {
public:
    void reportError(uint8_t code) override
    {
        if (reported == 0)
            reported = code;
    }
    // The search's looks between the steps of a run (CheckRun::lookAt): each
    // returns the steps until the next; without, the steps run back to back.
    std::function<uint64_t()> look;
    bool processEvents() override
    {
        span_ = look ? look() : UINT64_MAX;
        return false;
    }
    uint64_t eventSpan() override { return span_; }
    void displayRamChanged() override
    {
        if (!sim_)
            return;
        const uint64_t step = sim_->StepCount() - from_;
        if (step != at_) {
            settle();
            before_ = ram_;  // nothing wrote it since
            at_ = step;
        }
        std::memcpy(ram_.data(), sim_->ravx.DisplayRam.data(), sizeof ram_);
    }
    // Steps count from here on, the display RAM as it is now being step 0's.
    void Watch(const Simulator& sim)
    {
        sim_ = &sim;
        from_ = sim.StepCount();
        std::memcpy(ram_.data(), sim.ravx.DisplayRam.data(), sizeof ram_);
        before_ = ram_;
        at_ = last_ = 0;
    }
    void Unwatch() { sim_ = nullptr; }
    // The last step since Watch that left the display RAM changed, 0 for none.
    uint64_t LastChange()
    {
        settle();
        return last_;
    }
    uint8_t reported = 0;

private:
    // the display RAM as two words, compared without a library call
    using RamWords = std::array<uint64_t, 2>;
    static_assert(sizeof(RamWords) == kDisplayPositions);
    void settle()
    {
        if (((ram_[0] ^ before_[0]) | (ram_[1] ^ before_[1])) != 0)
            last_ = at_;
    }
    uint64_t span_ = UINT64_MAX;
    const Simulator* sim_ = nullptr;
    uint64_t from_ = 0, at_ = 0, last_ = 0;
    RamWords before_{}, ram_{};  // at the start and the end of step at_
};

std::string StepsText(uint64_t n)
{
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ' ';
        out += digits[i];
    }
    return out;
}

// What a row should show: the characters aligned as the entry order puts them.
std::vector<std::string> ExpectedRow(const std::vector<std::string>& chars, const TaskTerms& t)
{
    std::vector<std::string> row(t.width, std::string(kBlank));
    const std::size_t count = std::min<std::size_t>(chars.size(), t.width);
    const std::size_t first = t.rightEntry ? t.width - count : 0;
    for (std::size_t i = 0; i < count; ++i)
        row[first + i] = chars[i];
    return row;
}

std::vector<std::string> ShownRow(Simulator& sim, int row, int width)
{
    std::vector<std::string> out;
    for (int c = 0; c < width && c < sim.Panel().DGridCols; ++c) {
        const std::string_view cell = sim.Panel().Indicator[row][c].view();
        out.push_back(cell.empty() || cell == " " ? std::string(kBlank) : std::string(cell));
    }
    return out;
}

std::string Joined(const std::vector<std::string>& row)
{
    std::string s;
    for (const auto& c : row)
        s += c;
    return "«" + s + "»";
}

bool AllBlank(const std::vector<std::string>& row)
{
    return std::all_of(row.begin(), row.end(), [](const std::string& c) { return c == kBlank; });
}

// Whether a display RAM byte shows anything through the connected generator.
bool Visible(const Simulator& sim, uint8_t code)
{
    switch (sim.ravx.ConnectedGenerator) {
    case 1: return sim.ravx.Zg1[code] != 0;
    case 2: return sim.ravx.Zg2[code] != 0;
    case 3: return sim.ravx.Zg3[code >> 4] != 0 || sim.ravx.Zg4[code & 0x0F] != 0;
    default: return code != 0;
    }
}

// A fresh machine with the program loaded and the settings a check runs with.
void LoadForCheck(Simulator& sim, const ProgramLoader& load, const GeneratorSetup& setup)
{
    load(sim);
    sim.program.ClearBreakpoints();
    SettingsForm form = ShowSettings(sim);
    form.Generator = setup.generator;
    form.CodeGenerator = setup.codeGenerator;
    form.AutoRelease = true;
    form.OctalStrobe = true;
    ApplySettings(sim, form);
}

// The rows whose statement may start the controller's scan again: RESET,
// and an OUT whose text does not name a port other than the command port
// (CW6 with CA).
std::vector<uint16_t> ScanRestartRows(const Simulator& sim)
{
    std::vector<uint16_t> rows;
    auto d = std::make_unique<DecodedStatement>();
    for (uint16_t r = 0; r < kStatementRows; ++r) {
        if (sim.program.rows[r].statement.empty())
            continue;
        Decode(sim.program.rows[r].statement, *d);
        if (d->op == Op::Reset ||
            (d->op == Op::Out &&
             (d->handler.kind != Handler::Out || sim.ravx.DecodePort(d->handler.value) == PortRegister::Command)))
            rows.push_back(r);
    }
    return rows;
}

struct RunOutcome {
    bool solved = false;
    std::string reason;
    int score = -1;  // how close the run came, to pick the setup whose failure to report
};

// The whole state a program's future depends on until the next input: when
// it comes back, the program waits (or stops) and shows what it will show.
struct RestProbe {
    MachineState m;
    RavxState r;
    std::array<std::array<char, kMatrixSize>, kMatrixSize> matrix{};
};

// One run of a program on one script with one seed of the random source.
class CheckRun final : public RestCheck {
public:
    CheckRun(const ProgramLoader& load, const TaskTerms& t, const GeneratorSetup& setup, const CheckScript& script,
             const CheckScript& own, uint32_t seed, const CheckHooks& hooks)
        : t_(t), script_(script), own_(own), seed_(seed), hooks_(hooks), sim_(host_)
    {
        sim_.SetHistoryEnabled(false);
        LoadForCheck(sim_, load, setup);
        sim_.ravx.Seed(seed);
        sim_.ResetKey();
        afterReset_ = sim_.ravx.DisplayRam;
        scanRestartRows_ = ScanRestartRows(sim_);
        sim_.ravx.PortWatch = [this](PortRegister reg, bool write, uint8_t value) {
            if (write && reg == PortRegister::Command) {
                ++commandWrites_[value >> kCwCommandShift];
            } else if (!write && reg == PortRegister::Data && sim_.ravx.ReadFifo) {
                ++inputReads_;
            }
        };
        sim_.ravx.PortWatchDataWrites = false;
    }

    RunOutcome Go();

    // RestCheck
    Simulator& Machine() override { return sim_; }
    uint8_t FirstError() const override { return host_.reported; }
    std::string InterruptProblem(uint64_t step) const override
    {
        if (t_.kind == TaskKind::Game)
            return "в виде «Игровая» прерывания не используются (коды клавиш читают опросом FIFO), "
                   "а программа вошла в прерывание на шаге " +
                   StepsText(steps_ + step) + " из строки " + RowAddressText(sim_.LastRow()) +
                   ": запретите прерывания командой CLI";
        return ppopWrong();
    }
    std::string ErrorProblem(uint8_t code, uint64_t step) const override { return errorText(code, steps_ + step); }
    void Give(const ScriptInput& in) override { apply(in); }

private:
    // Brent's search in a run to rest: the probe, the steps since it was
    // taken, and how often IP came back to its row.
    struct Search {
        RestProbe probe;
        uint64_t power = 1, lambda = 0, step = 0, probeAt = 0;
        uint64_t rowGap = UINT64_MAX;       // steps between the probe's row's last two comings back
        uint64_t runFrom = 0, countAt = 0;  // the step and the simulator's step count where a batch began
    };

    RestKind runToRest(const TimedInputs& timed);
    RestFound restInBatches(const TimedInputs& timed);
    void take(Search& s);
    bool same(const Search& s);
    RunUntil nextBatch(const Search& s, bool inputsGiven, bool looking);
    uint64_t scanGap(const Search& s);
    uint64_t lookAt(Search& s);
    void stopAtScanRestarts(bool on);
    void apply(const ScriptInput& in);
    bool judgeShown(const std::vector<std::string>& shown, std::size_t taken, const std::string& when);
    bool judgeFinal();
    bool fail(std::string reason)
    {
        out_.reason = std::move(reason);
        return false;
    }
    std::string pace() const { return script_.name.empty() ? std::string() : " (" + script_.name + ")"; }
    std::string ppopWrong() const
    {
        return sim_.m.InterruptAddress != t_.ppop
                   ? "адрес начала ППОП в программе " + RowAddressText(sim_.m.InterruptAddress) + ", а в задании " +
                         RowAddressText(t_.ppop) + " (задайте его в настройке)"
                   : std::string();
    }
    std::vector<std::string> expected(const std::vector<std::string>& chars) const { return ExpectedRow(chars, t_); }
    int score();
    // The display RAM position shown in an indicator column, -1 for none.
    int positionAt(int column, int positions) const
    {
        int position = -1;
        for (int p = 0; p < positions; ++p)
            if (sim_.ravx.ColumnOf(static_cast<uint8_t>(p)) == column)
                position = p;
        return position;
    }
    // Whether the upper row is what `script` asks after `taken` inputs: every
    // character up to the last one taken, and the fixed characters after it
    // up to the next one the program waits for, as far as it has put them.
    bool showsTaken(const CheckScript& script, std::size_t taken, const std::vector<std::string>& shown) const
    {
        const auto& at = script.groupAt;
        const std::size_t from = taken == 0 ? 0 : at[taken - 1] + 1;
        const std::size_t to = taken < at.size() ? at[taken] : script.upper.size();
        for (std::size_t n = from; n <= to; ++n)
            if (shown == expected({script.upper.begin(), script.upper.begin() + n}))
                return true;
        return false;
    }
    std::string errorText(uint8_t code, uint64_t step) const
    {
        return "ошибка " + std::to_string(code) + " «" + ErrorMessage(code)[0] + "» в строке " +
               RowAddressText(sim_.LastRow()) + " на шаге " + StepsText(step);
    }
    // The reason when input was given and the program never read it.
    std::string inputIgnored() const
    {
        if (t_.kind == TaskKind::Standard || inputReads_ != 0)
            return {};
        return std::string(t_.kind == TaskKind::SensorAnalysis ? "программа ни разу не прочитала ОЗУ датчиков"
                                                               : "программа ни разу не прочитала FIFO") +
               " (IN с порта данных после CW2), а символы цветных групп должны браться из ввода" + pace();
    }
    std::string strayReason(const std::vector<std::string>& want, const std::vector<std::string>& shown) const;

    const TaskTerms& t_;
    const CheckScript& script_;
    const CheckScript& own_;  // the task's own input, which the script may vary
    uint32_t seed_;
    const CheckHooks& hooks_;
    CheckHost host_;
    Simulator sim_;
    std::array<uint8_t, kDisplayPositions> afterReset_{};
    std::vector<uint16_t> scanRestartRows_;
    bool scanRestartStops_ = false;
    std::array<uint64_t, 8> commandWrites_{};
    uint64_t inputReads_ = 0;
    uint64_t interrupts_ = 0;
    uint64_t steps_ = 0;
    std::string restProblem_;  // why the last run to rest failed
    RunOutcome out_;
};

void CheckRun::apply(const ScriptInput& in)
{
    switch (t_.kind) {
    case TaskKind::SensorAnalysis:
        for (int r = 0; r < kMatrixSize; ++r)
            for (int c = 0; c < kMatrixSize; ++c)
                if ((in.sensors[r] & (1u << c)) && sim_.Panel().Matrix[r][c] != '0')
                    sim_.ravx.SetMatrixCell(r, c, true);
        break;
    case TaskKind::Strobed: {
        // with the code generator the key code, which it turns into the form
        const auto code = FormCode(t_.codeGenerator ? kRamKeyCode : (t_.rows == kRows2 ? kRamHex : t_.ram),
                                   in.character);
        char octal[4];
        std::snprintf(octal, sizeof octal, "%03o", unsigned{code.value_or(0)});
        sim_.ravx.SetOctalEntry(octal);
        // the click pair on "^STB": check, then uncheck
        if (!sim_.Panel().CtrlChecked)
            sim_.ravx.ClickCtrl();
        sim_.ravx.ClickCtrl();
        break;
    }
    default: sim_.ravx.SetMatrixCell(in.key.row, in.key.column, true); break;
    }
}

// Runs until the program comes to rest (see RestFound). Inputs in `timed` are
// given at their step after the start. Past the budget, indicators that
// stood still for the last kCheckStableSteps steps count as the program's
// result.
RestKind CheckRun::runToRest(const TimedInputs& timed)
{
    const RestFound found = hooks_.search ? hooks_.search(*this, timed) : restInBatches(timed);
    if (hooks_.found)
        hooks_.found(found);
    steps_ += found.steps;
    interrupts_ += found.interrupts;
    if (found.rest == RestKind::Failed)
        restProblem_ = found.problem;
    return found.rest;
}

// Brent's search looks at the state after every step. Here the steps run in
// batches that end where a step may matter to it: where an input is due,
// where the probe is taken again, after an interrupt entry or an error
// window, and, once every input is given, where the state may be the
// probe's and the program come to rest (see nextBatch). When the display RAM
// has changed since the probe was taken, no rest comes before the next
// probe, and the steps where the state may be the probe's, which then only
// hold the count back, are looked at from within the batch (lookAt). Every
// other step only moves the count on. The display RAM changes are the
// host's to find (CheckHost::Watch).
RestFound CheckRun::restInBatches(const TimedInputs& timed)
{
    RestFound found;
    auto search = std::make_unique<Search>();
    Search& s = *search;
    take(s);
    host_.Watch(sim_);
    std::size_t next = 0;
    bool rest = false, stop = false;
    const uint64_t budget = (timed.empty() ? 0 : timed.back().first) + kCheckStepBudget;
    RunStop why = RunStop::Steps;
    while (s.step < budget && !rest && !stop) {
        const bool inputsGiven = next == timed.size();
        const bool looking = inputsGiven && host_.LastChange() > s.probeAt;
        RunUntil until = nextBatch(s, inputsGiven, looking);
        until.maxSteps = std::min(until.maxSteps, budget - s.step);
        if (!inputsGiven)
            until.maxSteps = std::min(until.maxSteps, std::max(timed[next].first, s.step + 1) - s.step);
        if (host_.reported != 0)
            until.maxSteps = 1;  // the window stops the check after the next step
        s.runFrom = s.step;
        s.countAt = sim_.StepCount();
        if (looking)
            host_.look = [this, &s] { return lookAt(s); };
        uint64_t made = 0;
        why = sim_.Run(until, &made);
        host_.look = nullptr;
        const uint64_t end = s.runFrom + made;
        s.lambda += end - s.step - 1;
        s.step = end;
        if (until.targetRow >= 0 && sim_.m.IP == until.targetRow)
            s.rowGap = made;
        // the batch's last step, as Brent's search looks at every step
        if (sim_.LastStepEnteredInterrupt()) {
            ++found.interrupts;
            if (std::string problem = InterruptProblem(s.step); !problem.empty()) {
                found.problem = std::move(problem);
                stop = true;
            }
        }
        if (host_.reported != 0 && !stop) {
            found.problem = errorText(host_.reported, steps_ + s.step);
            stop = true;
        }
        bool handsMoved = false;
        while (next < timed.size() && timed[next].first <= s.step) {
            apply(*timed[next++].second);
            handsMoved = true;
        }
        if (handsMoved || stop) {
            take(s);
            s.power = 1;
            s.lambda = 0;
        } else if (next == timed.size() && same(s)) {
            // a loop that keeps changing the display RAM is no rest: it shows changes for ever
            rest = host_.LastChange() <= s.probeAt;
        } else if (++s.lambda == s.power) {
            take(s);
            s.power *= 2;
            s.lambda = 0;
        }
        if (why == RunStop::Error)
            break;
    }
    stopAtScanRestarts(false);
    found.steps = s.step;
    found.lastChange = host_.LastChange();
    host_.Unwatch();
    if (stop) {
        found.rest = RestKind::Failed;
    } else if (why == RunStop::Error) {
        found.rest = RestKind::Failed;
        found.problem = errorText(sim_.m.ErrorCode, steps_ + s.step);
    } else if (rest) {
        found.rest = RestKind::Reached;
    } else {
        found.rest = s.step - found.lastChange >= kCheckStableSteps ? RestKind::Stable : RestKind::Moving;
    }
    return found;
}

void CheckRun::take(Search& s)
{
    s.probeAt = s.step;
    s.probe.m = sim_.m;
    s.probe.r = sim_.ravx.State();
    s.probe.matrix = sim_.Panel().Matrix;
    s.rowGap = UINT64_MAX;
}

bool CheckRun::same(const Search& s)
{
    const MachineState& m = sim_.m;
    const MachineState& p = s.probe.m;
    // the cheap differences first; the owed cycles are worked only for the
    // whole comparison
    return m.IP == p.IP && m.AX == p.AX && m.BX == p.BX && m.CX == p.CX && m.DX == p.DX && m.SI == p.SI &&
           m.DI == p.DI && m.SP == p.SP && m.AF == p.AF && sim_.ravx.ScanCounterNow() == s.probe.r.ScanCounter &&
           sim_.ravx.DisplayRam == s.probe.r.DisplayRam && m == p && sim_.ravx.State() == s.probe.r &&
           sim_.Panel().Matrix == s.probe.matrix;
}

// The state can be the probe's only with IP at the probe's row and with the
// scan at the probe's position. The scan moves on by one position every step
// and starts again only in a step at one of the scan's restart rows; while
// the scan tells the steps apart, those rows hold breakpoints, so that such
// a step is a batch of its own. Where IP comes back to the probe's row
// seldom, the batch ends there instead.
RunUntil CheckRun::nextBatch(const Search& s, bool inputsGiven, bool looking)
{
    RunUntil until;
    until.interruptEntry = true;
    until.errorWindow = true;
    until.maxSteps = s.power - s.lambda;
    const bool byScan = inputsGiven && (looking || s.rowGap < kScanPositions);
    stopAtScanRestarts(byScan);
    if (!inputsGiven || looking)
        return until;  // the state is not compared before then; the looks compare it
    if (!byScan)
        until.targetRow = s.probe.m.IP;
    else if (sim_.program.BreakpointAt(sim_.m.IP))
        until.maxSteps = 1;
    else
        until.maxSteps = std::min(until.maxSteps, scanGap(s));
    return until;
}

// Steps until the scan is at the probe's position (the position it has after
// a step), UINT64_MAX for never.
uint64_t CheckRun::scanGap(const Search& s)
{
    const uint64_t now = sim_.ravx.ScanCounterNow();
    const uint64_t ahead = (s.probe.r.ScanCounter + kScanWrap - now) % kScanWrap;
    if (ahead % kScanStep != 0 || s.probe.r.ScanCounter >= kScanWrap)
        return UINT64_MAX;
    return ahead == 0 ? kScanPositions : ahead / kScanStep;
}

// A look between two steps of a batch while the display RAM has changed
// since the probe was taken: the step just made is one where the scan is at
// the probe's position (or the batch's start, already counted). Returns the
// steps to the next such step.
uint64_t CheckRun::lookAt(Search& s)
{
    const uint64_t at = s.runFrom + (sim_.StepCount() - s.countAt) - 1;
    if (at > s.step) {
        s.lambda += at - s.step - 1;
        s.step = at;
        if (!same(s))  // (and where it is the probe's, no rest: the count stays)
            ++s.lambda;
    }
    if (sim_.program.BreakpointAt(sim_.m.IP))
        return 1;  // (the batch ends after this step)
    return scanGap(s);
}

void CheckRun::stopAtScanRestarts(bool on)
{
    if (on == scanRestartStops_)
        return;
    scanRestartStops_ = on;
    // (the check's own breakpoints: the loader clears the program's)
    for (uint16_t row : scanRestartRows_)
        sim_.program.rows[row].breakpoint = on;
}

int CheckRun::score()
{
    const auto want = expected(script_.upper);
    auto shown = ShownRow(sim_, 0, t_.width);
    int n = 0;
    for (std::size_t c = 0; c < shown.size() && c < want.size(); ++c)
        n += want[c] != kBlank && shown[c] == want[c];
    for (const std::string& ch : script_.upper)
        if (auto at = std::find(shown.begin(), shown.end(), ch); at != shown.end()) {
            *at = kBlank;
            ++n;
        }
    return n;
}

// The reason when the only difference is characters in positions that must be
// blank and still hold what the random source put there at reset.
std::string CheckRun::strayReason(const std::vector<std::string>& want, const std::vector<std::string>& shown) const
{
    bool any = false;
    for (std::size_t c = 0; c < want.size() && c < shown.size(); ++c) {
        if (want[c] == shown[c])
            continue;
        if (want[c] != kBlank)
            return {};
        const int position = positionAt(static_cast<int>(c), kDisplayPositions);
        if (position < 0 || sim_.ravx.DisplayRam[position] != afterReset_[position])
            return {};
        any = true;
    }
    if (!any)
        return {};
    return "лишние символы в разрядах, которые должны быть пустыми: нужно " + Joined(want) + ", показано " +
           Joined(shown) + pace() +
           ". Это случайное содержимое ОЗУ индикации после сброса (проверка с начальным значением генератора "
           "случайных чисел " +
           std::to_string(seed_) +
           "): очистите ОЗУ индикации командой CW6 кодом, который знакогенератор гасит; · — пустой разряд";
}

// The upper row at rest after `taken` inputs (see showsTaken).
bool CheckRun::judgeShown(const std::vector<std::string>& shown, std::size_t taken, const std::string& when)
{
    const auto& at = script_.groupAt;
    const std::size_t from = taken == 0 ? 0 : at[taken - 1] + 1;
    const std::size_t to = taken < at.size() ? at[taken] : script_.upper.size();
    if (showsTaken(script_, taken, shown))
        return true;
    if (const std::string ignored = inputIgnored(); taken > 0 && !ignored.empty())
        return fail(ignored);
    if (script_.varied && taken > 0 && taken <= own_.groupAt.size() && showsTaken(own_, taken, shown))
        return fail("программа не следует вводу: " + when + " показано " + Joined(shown) + ", как при вводе задания" +
                    pace() + " — символы цветных групп должны браться из ввода, а не из программы");
    if (taken > 0 && shown == expected(script_.upper))
        return fail("весь текст показан уже " + when + ", до ввода остальных символов" + pace() +
                    ": символы цветных групп должны браться из ввода, каждый — когда введен");
    if (taken == 0 && shown == expected(script_.upper))
        return fail("текст задания виден еще до ввода: символы цветных групп программа должна получить" +
                    std::string(t_.kind == TaskKind::SensorAnalysis ? " из матрицы датчиков" : " при вводе") +
                    ", а не записать сама");
    const auto want = expected({script_.upper.begin(), script_.upper.begin() + from});
    if (const std::string stray = strayReason(want, shown); !stray.empty())
        return fail(when + ": " + stray);
    return fail(when + " верхняя линейка: нужно " + Joined(want) +
                (from < to ? " (или с символами задания до следующего ввода)" : "") + ", показано " + Joined(shown) +
                pace() + "; · — пустой разряд");
}

bool CheckRun::judgeFinal()
{
    if (const std::string ignored = inputIgnored(); !ignored.empty())
        return fail(ignored);
    if (t_.kind == TaskKind::GameWithPsoo && interrupts_ == 0) {
        bool typed = false;
        for (const auto& row : sim_.program.rows) {
            std::string text = row.statement;
            for (char& c : text)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            typed |= text.find("INTCALL") != std::string::npos;
        }
        return fail(std::string("в виде «Игровая с ПСОО» коды клавиш читает ППОП, а вход в прерывание по линии INT "
                                "не наступил ни разу: разрешите прерывания (STI) и ждите в цикле") +
                    (typed ? "; строка «INTCALL» в программе — не прерывание" : "") + pace());
    }
    const auto shownUpper = ShownRow(sim_, 0, t_.width);
    const std::string after = " после " + StepsText(steps_) + " шагов" + pace();
    if (AllBlank(shownUpper))
        return fail("на индикаторе ничего нет" + after);
    if (sim_.Panel().DGridCols != t_.width)
        return fail("на индикаторе " + std::to_string(sim_.Panel().DGridCols) + " разрядов, а задание требует " +
                    std::to_string(t_.width) + " (CW0)");
    const auto wantUpper = expected(script_.upper);
    if (shownUpper != wantUpper) {
        if (script_.varied && shownUpper == expected(own_.upper))
            return fail("программа не следует вводу: при вводе «" + script_.name + "» нужно " + Joined(wantUpper) +
                        ", а показан текст задания " + Joined(shownUpper) +
                        " — символы цветных групп должны браться из ввода, а не из программы");
        if (const std::string stray = strayReason(wantUpper, shownUpper); !stray.empty())
            return fail(stray);
        return fail("верхняя линейка: нужно " + Joined(wantUpper) + ", показано " + Joined(shownUpper) + after +
                    "; · — пустой разряд");
    }
    if (t_.rows == kRows2) {
        const auto shownLower = ShownRow(sim_, 1, t_.width);
        const auto wantLower = expected(script_.lower);
        if (shownLower != wantLower) {
            if (const std::string stray = strayReason(wantLower, shownLower); !stray.empty())
                return fail(stray);
            return fail("нижняя линейка: нужно " + Joined(wantLower) + ", показано " + Joined(shownLower) + after +
                        "; · — пустой разряд");
        }
    }
    // the display RAM in the form the task asks
    const bool pair = t_.rows == kRows2;
    if (t_.ram != 0 || pair) {
        const std::size_t first = t_.rightEntry ? t_.width - script_.upper.size() : 0;
        const std::size_t lowerFirst = t_.rightEntry ? t_.width - script_.lower.size() : 0;
        for (std::size_t i = 0; i < script_.upper.size(); ++i) {
            const std::size_t column = first + i;
            std::optional<uint8_t> want;
            if (pair) {
                const auto hi = HexDigitValue(script_.upper[i]);
                const auto lo = column >= lowerFirst && column - lowerFirst < script_.lower.size()
                                    ? HexDigitValue(script_.lower[column - lowerFirst])
                                    : std::nullopt;
                if (hi && lo)
                    want = static_cast<uint8_t>(*hi << 4 | *lo);
            } else {
                want = FormCode(t_.ram, script_.upper[i]);
            }
            if (!want)
                continue;
            const int position = positionAt(static_cast<int>(column), t_.width);
            if (position < 0)
                continue;
            const uint8_t held = sim_.ravx.DisplayRam[position];
            if (held != *want)
                return fail("ОЗУ индикации, позиция " + std::to_string(position) + " (разряд «" + script_.upper[i] +
                            "»): записан " + ByteText(held) + ", а задание требует " + ByteText(*want) +
                            (pair ? " (старшая тетрада — верхняя линейка, младшая — нижняя)"
                                  : " — код в виде " + RamFormName(t_.ram)));
        }
    }
    // the command words the run wrote, whatever their reset values
    auto missing = [&](int cw, std::string_view what) {
        return commandWrites_[cw] == 0
                   ? "программа не записала CW" + std::to_string(cw) + " (" + std::string(what) +
                         "), а по заданию его записывает программа, даже если значение после сброса подходит"
                   : std::string();
    };
    static constexpr std::pair<int, std::string_view> kRequired[] = {
        {kCw0Mode, "режим, разрядность, порядок ввода"},
        {kCw1Clock, "частота ПККИ"},
        {kCw4WriteDisplay, "запись в ОЗУ индикации"},
    };
    for (const auto& [cw, what] : kRequired)
        if (const std::string m = missing(cw, what); !m.empty())
            return fail(m);
    if (static_cast<int>(script_.upper.size()) < t_.width)
        if (const std::string m = missing(kCw6Clear, "очистка ОЗУ индикации: разряды без текста должны быть пустыми");
            !m.empty())
            return fail(m);
    if (const auto divisor = ClockDivisor(t_.pkkiClock); divisor && sim_.ravx.Prescaler != *divisor)
        return fail("CW1: коэффициент деления " + std::to_string(sim_.ravx.Prescaler) + ", а для частоты ПККИ " +
                    t_.pkkiClock + " нужен " + std::to_string(*divisor) + " (CW1 = " +
                    ByteText(static_cast<uint8_t>(0x20 | *divisor)) + ")");
    return true;
}

RunOutcome CheckRun::Go()
{
    const auto& inputs = script_.inputs;
    const bool eachInput = script_.pace == ScriptPace::AtRest && !script_.groupAt.empty();
    auto rested = [&](RestKind r, const std::string& since) {
        if (r == RestKind::Failed)
            return fail(restProblem_ + pace());
        if (r == RestKind::Moving)
            return fail("индикатор все еще меняется через " + StepsText(kCheckStepBudget) + " шагов " + since +
                        pace() + ": программа должна вывести текст и ждать ввода или остановиться");
        return true;
    };
    auto finish = [&] {
        out_.score = score();
        return out_;
    };
    if (!rested(runToRest({}), "после пуска"))
        return finish();
    if (eachInput && !judgeShown(ShownRow(sim_, 0, t_.width), 0, "до ввода"))
        return finish();
    if (script_.pace == ScriptPace::AtRest) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            apply(inputs[i]);
            const std::string since = inputs.size() == 1 ? std::string("после ввода")
                                                         : "после " + std::to_string(i + 1) + "-го символа";
            if (!rested(runToRest({}), since))
                return finish();
            if (eachInput && i + 1 < inputs.size() &&
                !judgeShown(ShownRow(sim_, 0, t_.width), i + 1,
                            "после " + std::to_string(i + 1) + "-го символа («" + inputs[i].character + "»)"))
                return finish();
        }
    } else {
        TimedInputs timed;
        uint64_t at = kFirstBusyInput;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            timed.emplace_back(at, &inputs[i]);
            at += t_.kind == TaskKind::SensorAnalysis ? kSensorRowGap
                  : t_.kind == TaskKind::Strobed      ? kStrobeGap
                                                      : kKeyGaps[i % std::size(kKeyGaps)];
        }
        if (!rested(runToRest(timed), "после последнего ввода"))
            return finish();
    }
    out_.solved = judgeFinal();
    return finish();
}

// The starting values of the random source that leave the most display RAM
// positions visible through the setup's generator: a program that does not
// clear the display RAM shows stray characters with them.
std::vector<uint32_t> RevealingSeeds(const ProgramLoader& load, const TaskTerms& t, const GeneratorSetup& setup)
{
    CheckHost host;
    Simulator sim(host);
    LoadForCheck(sim, load, setup);
    std::vector<std::pair<int, uint32_t>> ranked;
    const uint32_t base = static_cast<uint32_t>(t.number * 1000 + static_cast<int>(t.kind) * 100);
    for (uint32_t k = 0; k < kSeedCandidates; ++k) {
        sim.ravx.Seed(base + k);
        sim.ResetKey();  // as the run resets
        int visible = 0;
        for (uint8_t code : sim.ravx.DisplayRam)
            visible += Visible(sim, code);
        ranked.emplace_back(-visible, base + k);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> seeds;
    for (std::size_t i = 0; i < kSeedsUsed; ++i)
        seeds.push_back(ranked[i].second);
    return seeds;
}

}  // namespace

ProgramLoader CopyOfMachine(const Simulator& from)
{
    return [&from](Simulator& to) {
        to.program = from.program;
        to.settings = from.settings;
        to.m.InterruptAddress = from.m.InterruptAddress;
        to.m.Ram = from.m.Ram;
        to.ravx.PortBase = from.ravx.PortBase;
        to.ravx.Zg1 = from.ravx.Zg1;
        to.ravx.Zg2 = from.ravx.Zg2;
        to.ravx.Zg3 = from.ravx.Zg3;
        to.ravx.Zg4 = from.ravx.Zg4;
        to.ravx.Kg = from.ravx.Kg;
    };
}

GeneratorSetup CurrentSetup(const Simulator& sim)
{
    return {sim.ravx.ConnectedGenerator, sim.ravx.CodeGeneratorOn};
}

CheckVerdict CheckSolution(const ProgramLoader& load, const TaskTerms& task, std::optional<GeneratorSetup> fixedSetup,
                           const CheckHooks& hooks)
{
    CheckVerdict verdict;
    std::string problem;
    const auto scripts = CheckScripts(task, &problem);
    if (scripts.empty()) {
        verdict.reason = "задание нельзя проверить: " + problem;
        return verdict;
    }
    const auto allowed = AllowedSetups(task);
    std::vector<GeneratorSetup> setups = allowed;
    if (fixedSetup) {
        if (std::find(allowed.begin(), allowed.end(), *fixedSetup) == allowed.end()) {
            verdict.setup = *fixedSetup;
            verdict.reason = SetupMismatch(*fixedSetup, allowed);
            return verdict;
        }
        setups = {*fixedSetup};
    }
    int best = -2;
    for (const GeneratorSetup& setup : setups) {
        const auto seeds = RevealingSeeds(load, task, setup);
        RunOutcome worst{true, {}, 0};
        for (std::size_t i = 0; i < scripts.size() && worst.solved; ++i)
            worst = CheckRun(load, task, setup, scripts[i], scripts[0], seeds[i % seeds.size()], hooks).Go();
        // every script has run with one seed; the first script runs with the others too
        for (std::size_t i = scripts.size(); i < seeds.size() && worst.solved; ++i)
            worst = CheckRun(load, task, setup, scripts[0], scripts[0], seeds[i], hooks).Go();
        if (worst.solved) {
            verdict = {true, "решено", setup};
            return verdict;
        }
        if (worst.score > best) {
            best = worst.score;
            verdict = {false, std::move(worst.reason), setup};
        }
    }
    return verdict;
}

}  // namespace ravx::training
