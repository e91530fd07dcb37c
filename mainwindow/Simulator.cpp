#include "mainwindow/Simulator.h"

#include <algorithm>
#include <cstring>

#include "machine/_Asm_text.h"

namespace ravx {

std::string RowAddressText(int address)
{
    const TextWord t = hex4(static_cast<unsigned>(address));
    return std::string(t.view().substr(1));
}

std::string CentredStatement(std::string_view statement)
{
    std::size_t chars = 0;
    for (char c : statement)
        if (!IsUtf8Continuation(c))
            ++chars;
    const std::size_t pad = chars < 21 ? (21 - chars) / 2 : 0;
    return std::string(pad, ' ') + std::string(statement);
}

std::string RegisterText(const MachineState& m, PanelRegister r, RegisterMode mode)
{
    static const char* const kLowNames[] = {" AL", " BL", " CL", " DL"};
    uint16_t v = 0;
    switch (r) {
    case PanelRegister::AX: v = m.AX; break;
    case PanelRegister::BX: v = m.BX; break;
    case PanelRegister::CX: v = m.CX; break;
    case PanelRegister::DX: v = m.DX; break;
    case PanelRegister::DI: v = m.DI; break;
    case PanelRegister::SI: v = m.SI; break;
    case PanelRegister::SP: v = static_cast<uint16_t>(2u * m.SP); break;
    case PanelRegister::IP: v = m.IP; break;
    }
    std::string t = hex4(v).str();
    const int index = static_cast<int>(r);
    if (index <= static_cast<int>(PanelRegister::DX) && mode != RegisterMode::None) {
        t += ' ';
        t += (mode == RegisterMode::Octal ? oct3(v & 0xFF) : bin8(v & 0xFF)).view();
        t += kLowNames[index];
    }
    return t;
}

Simulator::Simulator(Host& host) : relay_(host), ravx(m, panel_, relay_), interp(m, ravx, relay_), host_(host)
{
    relay_.controller = &ravx;
    stops_.fill(1);  // beyond the program's rows every address stops the lean steps
    initialise();
}

void Simulator::initialise()
{
    // settings at start: octal strobe input on, no generator, no code generator
    panel_.OctalStrobe = true;
    panel_.NumZGL = "Номер знакогенератора:0";
    ravx.ConnectedGenerator = 0;
    ravx.CodeGeneratorOn = false;
    m.InterruptAddress = kDefaultInterruptAddress;
    ravx.Zg1.fill(0);
    ravx.Zg2.fill(0);
    ravx.Zg3.fill(0);
    ravx.Zg4.fill(0);
    ravx.Kg.fill(0);
    panel_.DGridRows = 1;
    ResetKey();
    ravx.PortBase = kInitialPortBase;  // replaced by the settings dialog at the first showing
    m.SP = kStackEmpty;
    m.IF = true;
    m.RefreshFlags();
    program.ClearBreakpoints();
    for (auto& row : panel_.Matrix)
        row.fill('1');
}

namespace {
std::unique_ptr<DecodedStatement> MakeDecoded(std::string_view text)
{
    auto d = std::make_unique<DecodedStatement>();
    Decode(text, *d);
    return d;
}
// The interrupt entry and the empty text beyond the last statement row.
const DecodedStatement& IntCallStatement()
{
    static const std::unique_ptr<DecodedStatement> s = MakeDecoded("INTCALL");
    return *s;
}
const DecodedStatement& EmptyStatement()
{
    static const std::unique_ptr<DecodedStatement> s = MakeDecoded("");
    return *s;
}
}  // namespace

bool Simulator::Step()
{
    ++relay_.epoch;  // the caller may have changed the program since the last step
    const uint16_t errors = m.ErrorCounter;
    const bool ok = step();
    ravx.Sync();
    if (trace_)
        traceStep(errors);
    return ok;
}

bool Simulator::step()
{
    ++stepCount_;
    relay_.processEvents();
    if (!historyOn_)
        return stepBody();
    history_.BeforeStep(
        ravx.HandsVersion, [this] { return PanelInputs::Of(panel_, ravx); }, [this] { return snapshot(); });
    const bool ok = stepBody();
    history_.AfterStep();
    return ok;
}

bool Simulator::stepBody()
{
    ravx.BeginStep(relay_.epoch);
    const bool interrupt = m.IF && ravx.InterruptRequested();
    lastRow_ = m.IP;
    lastInterrupt_ = interrupt;
    if (decodedOn_)
        interp.Execute(interrupt ? IntCallStatement() : decodedRow(m.IP));
    else
        interp.Execute(LastStatement());
    ravx.EndStatement(relay_.epoch);
    if (m.ErrorCode != 0)
        return false;
    ++m.IP;
    ravx.Clock(relay_.epoch);
    // the controller's cycle can report too (a strobed value above 377 octal)
    return m.ErrorCode == 0;
}

namespace {
// A statement is short: comparing it inline, eight bytes at a time, beats
// the library's memcmp call, which this check would otherwise make at every
// step.
bool SameText(const std::string& a, const std::string& b)
{
    std::size_t n = a.size();
    if (n != b.size())
        return false;
    const char* x = a.data();
    const char* y = b.data();
    for (; n >= 8; n -= 8, x += 8, y += 8) {
        uint64_t u, v;
        std::memcpy(&u, x, 8);
        std::memcpy(&v, y, 8);
        if (u != v)
            return false;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}
}  // namespace

const DecodedStatement& Simulator::decodedRow(uint16_t address)
{
    if (address >= kStatementRows)
        return EmptyStatement();
    std::unique_ptr<DecodedRow>& row = decodedRows_[address];
    if (row && row->checkedIn == relay_.epoch)
        return row->decoded;  // nothing outside the core ran since the row was checked
    const std::string& text = program.rows[address].statement;
    if (!row) {
        row = std::make_unique<DecodedRow>();
    } else if (SameText(row->source, text)) {
        row->checkedIn = relay_.epoch;
        return row->decoded;
    }
    // a text typed, pasted or loaded since the row last ran
    row->source = text;
    Decode(row->source, row->decoded);
    row->checkedIn = relay_.epoch;
    return row->decoded;
}

const DecodedStatement* Simulator::readyRow(uint16_t address)
{
    const DecodedStatement* d = &decodedRow(address);
    if (address < kStatementRows)
        ready_[address] = d;
    return d;
}

RunStop Simulator::Run(uint64_t maxSteps, uint64_t* steps, const std::function<bool()>& afterStep, int targetRow)
{
    RunUntil until;
    until.maxSteps = maxSteps;
    until.targetRow = targetRow;
    return run(until, steps, afterStep ? &afterStep : nullptr);
}

RunStop Simulator::Run(const RunUntil& until, uint64_t* steps) { return run(until, steps, nullptr); }

template <bool kStopAtInterrupt>
uint64_t Simulator::leanSteps(uint64_t count)
{
    const uint64_t epoch = relay_.epoch;
    if (epoch == 0)
        __builtin_unreachable();  // the relay's epoch starts at 1 and never wraps
    if (readyIn_ != epoch) {
        ready_.fill(nullptr);
        readyIn_ = epoch;
    }
    uint64_t left = count;
    for (;;) {
        ravx.BeginStep(epoch);
        const bool interrupt = m.IF && ravx.InterruptRequested();
        const uint16_t at = m.IP;
        lastRow_ = at;
        lastInterrupt_ = interrupt;
        // a row checked in this epoch is run as it is
        const DecodedStatement* ready = at < kStatementRows ? ready_[at] : nullptr;
        if (interrupt) {
            ready = &IntCallStatement();
            if (kStopAtInterrupt) {
                // the batch ends with this step
                count -= left - 1;
                left = 1;
            }
        } else if (ready == nullptr) [[unlikely]]
            ready = readyRow(at);
        interp.Execute(*ready);
        // (an error window within the statement moved the epoch on)
        const uint64_t now = relay_.epoch;
        if (now == 0)
            __builtin_unreachable();  // (it only grows from 1)
        --left;
        if (ravx.QuietEnd(now) && m.ErrorCode == 0) {
            // the usual case, in one test: the controller stayed idle, the
            // statement's end has nothing to do and the cycle is owed (the
            // epoch stood: the controller was found idle in it)
            ++m.IP;
            ravx.OweQuietCycle();
        } else {
            ravx.EndStatement(now);
            if (m.ErrorCode != 0)
                break;
            ++m.IP;
            // (without an error, nothing outside the core ran: the epoch stands)
            if (!ravx.OweCycle(epoch)) {
                ravx.Clock(relay_.epoch);
                if (m.ErrorCode != 0)
                    break;
            }
            // (only code outside the core, which moves the epoch on, clears
            // the run flag; on the quiet path the epoch stood)
            if (relay_.epoch != epoch)
                break;
        }
        // a row beyond the program's stops too
        if (stops_[m.IP] != 0 || left == 0)
            break;
        ++stepCount_;
    }
    return count - left;
}

void Simulator::markStops(int targetRow)
{
    for (int r = 0; r < kProgramRows; ++r)
        stops_[r] = static_cast<uint8_t>((program.BreakpointAt(static_cast<uint16_t>(r)) ? kBreakpointMark : 0) |
                                         (r == targetRow ? kTargetMark : 0));
}

RunStop Simulator::run(const RunUntil& until, uint64_t* steps, const std::function<bool()>* afterStep)
{
    uint64_t n = 0;
    RunStop why = RunStop::Steps;
    runFlag_ = true;
    ++relay_.epoch;
    markStops(until.targetRow);
    uint64_t marked = relay_.epoch;
    const uint16_t target = static_cast<uint16_t>(until.targetRow);
    const bool targetBeyond = until.targetRow >= kProgramRows;
    uint64_t reported = relay_.reported;
    // the lines: each step as it is made when the caller looks at each step
    // or nothing can be replayed, else filled in at the end
    const bool traceEach = trace_ && (afterStep || !historyOn_);
    while (n < until.maxSteps) {
        // A batch: the first step looks at the host's events and writes the
        // history's checkpoint and the hands; the rest run back to back until
        // the host wants to look again, a checkpoint is due, or anything
        // outside the core ran (an error window, or the call after a step
        // saying that window events ran: they may have moved the hands).
        ++stepCount_;
        relay_.processEvents();
        uint64_t span = relay_.eventSpan();
        if (historyOn_) {
            history_.BeforeStep(
                ravx.HandsVersion, [this] { return PanelInputs::Of(panel_, ravx); }, [this] { return snapshot(); });
            span = std::min(span, history_.StepsToCheckpoint());
        }
        span = std::min(std::max<uint64_t>(span, 1), until.maxSteps - n);
        const uint64_t epoch = relay_.epoch;
        if (marked != epoch) {
            markStops(until.targetRow);  // breakpoints may have been set meanwhile
            marked = epoch;
        }
        uint64_t i = 1;
        if (!afterStep && !traceEach && decodedOn_) {
            // The batch's steps back to back: nothing outside the core runs
            // between them unless a step shows an error window, which moves
            // the epoch on and ends the stretch.
            const uint64_t made = until.interruptEntry ? leanSteps<true>(span) : leanSteps<false>(span);
            n += made;
            if (historyOn_)
                history_.AfterSteps(made);
            if (relay_.epoch != marked) {
                markStops(until.targetRow);
                marked = relay_.epoch;
            }
            if (m.ErrorCode != 0) {
                why = RunStop::Error;
                goto end;
            }
            const uint16_t ip = m.IP;
            const uint8_t mark = ip < kProgramRows ? stops_[ip] : (targetBeyond && ip == target ? kTargetMark : 0);
            if (mark != 0) {
                why = mark & kBreakpointMark ? RunStop::Breakpoint : RunStop::Target;
                goto end;
            }
            if (!runFlag_) {
                why = RunStop::Stopped;
                goto end;
            }
            if (until.interruptEntry && lastInterrupt_) {
                why = RunStop::Interrupt;
                goto end;
            }
            if (until.errorWindow && relay_.reported != reported) {
                why = RunStop::Reported;
                goto end;
            }
            continue;  // the next batch
        }
        for (;; ++i) {
            const uint16_t errors = m.ErrorCounter;
            const bool ok = stepBody();
            ++n;
            if (historyOn_)
                history_.AfterStep();
            if (traceEach)
                traceStep(errors);
            if (afterStep) {
                ravx.Sync();  // the caller reads the controller
                if ((*afterStep)())
                    ++relay_.epoch;  // window events ran
            }
            if (relay_.epoch != marked) {
                markStops(until.targetRow);
                marked = relay_.epoch;
            }
            if (!ok) {
                why = RunStop::Error;
                goto end;
            }
            const uint16_t ip = m.IP;
            const uint8_t mark = ip < kProgramRows ? stops_[ip] : (targetBeyond && ip == target ? kTargetMark : 0);
            if (mark != 0) {
                why = mark & kBreakpointMark ? RunStop::Breakpoint : RunStop::Target;
                goto end;
            }
            if (!runFlag_) {
                why = RunStop::Stopped;
                goto end;
            }
            if (until.interruptEntry && lastInterrupt_) {
                why = RunStop::Interrupt;
                goto end;
            }
            if (until.errorWindow && relay_.reported != reported) {
                why = RunStop::Reported;
                goto end;
            }
            if (i == span || relay_.epoch != epoch || n == until.maxSteps)
                break;
            ++stepCount_;
        }
    }
end:
    runFlag_ = false;
    ravx.Sync();
    if (trace_ && tracedAt_ != stepCount_)
        traceRun();
    if (steps)
        *steps = n;
    return why;
}

void Simulator::ResetKey()
{
    runFlag_ = false;
    ravx.ResetCommand();
    m.Reset();  // the error counter too
    history_.Clear();
    if (trace_)
        traceRestart(0);  // the steps count from the reset
}

StateSnapshot Simulator::snapshot()
{
    ravx.Sync();
    return {m, ravx.State(), panel_, ravx.Shown(), ravx.Random()};
}

void Simulator::restore(const StateSnapshot& s)
{
    m = s.m;
    static_cast<RavxState&>(ravx) = s.controller;
    panel_ = s.panel;
    ravx.SetShown(s.shown);
    ravx.SetRandom(s.random);
}

template <typename AfterStep>
void Simulator::replaySteps(const History::Replay& replay, uint64_t until, const AfterStep& afterStep)
{
    // the steps from the checkpoint on once more, with the hands as they were
    // and without windows: their errors were shown the first time
    restore(*replay.from);
    relay_.muted = true;
    ++relay_.epoch;
    std::size_t next = 0;
    for (uint64_t s = replay.fromStep; s < until; ++s) {
        while (next < replay.changes.size() && replay.changes[next].first == s) {
            ravx.Sync();
            replay.changes[next++].second.ApplyTo(panel_, ravx);
            ++relay_.epoch;
        }
        const uint16_t errors = m.ErrorCounter;
        stepBody();
        afterStep(s, errors);
    }
    relay_.muted = false;
}

bool Simulator::StepBack()
{
    if (!CanStepBack())
        return false;
    ++relay_.epoch;
    const uint64_t target = history_.Steps() - 1;
    const History::Replay replay = history_.ReplayTo(target);
    if (!replay.from)
        return false;
    ravx.Sync();
    const PanelInputs hands = PanelInputs::Of(panel_, ravx);
    // an error window once shown stays counted: the teacher's checksum reads
    // the counter, and a step back must not take a shown error away
    const uint16_t counted = m.ErrorCounter;
    replaySteps(replay, target, [](uint64_t, uint16_t) {});
    ravx.Sync();
    hands.ApplyTo(panel_, ravx);
    m.ErrorCounter = counted;
    history_.TruncateTo(target, hands, ravx.HandsVersion);
    if (trace_) {
        trace_->DropLast();
        tracedAt_ = stepCount_;
        if (trace_->Empty())  // the sample before it had gone: the lines start here
            traceRestart(trace_->End() > 0 ? trace_->End() - 1 : 0);
    }
    return true;
}

void Simulator::SetLineTraceEnabled(bool on)
{
    if (!on) {
        trace_.reset();
    } else if (!trace_) {
        trace_ = std::make_unique<LineTrace>();
        traceRestart(0);
    }
}

void Simulator::traceRestart(uint64_t at)
{
    trace_->Restart(at);
    trace_->Record(lineSample(false, m.ErrorCounter));
    tracedAt_ = stepCount_;
}

LineSample Simulator::lineSample(bool stepped, uint16_t errorsBefore)
{
    ravx.Sync();
    const PanelValues& v = ravx.Shown();
    LineSample s;
    s.Ip = m.IP;
    s.Row = stepped ? lastRow_ : m.IP;
    s.D = v.DFloating ? 0 : v.D;
    s.Ret = v.Ret;
    s.S = v.S30;
    s.OutA = v.OutA;
    s.OutB = v.OutB;
    s.Fifo = v.STk;
    s.RamAddress = v.RgA;
    s.Flags = static_cast<uint8_t>((v.DFloating ? LineSample::kDFloating : 0) | (v.CsLow ? 0 : LineSample::kCs) |
                                   (v.Int ? LineSample::kInt : 0) |
                                   (ravx.BlankA && ravx.BlankB ? 0 : LineSample::kBd));
    if (stepped)
        s.Flags |= static_cast<uint8_t>((m.ErrorCounter != errorsBefore ? LineSample::kError : 0) |
                                        (lastInterrupt_ ? LineSample::kInterrupt : 0));
    return s;
}

void Simulator::traceStep(uint16_t errorsBefore)
{
    trace_->Record(lineSample(true, errorsBefore));
    tracedAt_ = stepCount_;
}

void Simulator::traceRun()
{
    // The run's steps since the newest sample ran without a look at the
    // lines: the last of them (as many as are kept and the history can
    // replay) are made once more from the history, muted, with the lines
    // taken after each; then the state at the run's end comes back.
    const uint64_t made = stepCount_ - tracedAt_;
    const uint64_t now = history_.Steps();
    const uint64_t want = std::min<uint64_t>({made, LineTrace::kCapacity, history_.Depth()});
    const History::Replay replay = history_.ReplayTo(now - want, now);
    if (want == 0 || !replay.from) {
        // nothing to replay from (the history ended during the run): the
        // lines go on from the run's end
        trace_->Skip(made - 1);
        trace_->Record(lineSample(false, m.ErrorCounter));
        tracedAt_ = stepCount_;
        return;
    }
    trace_->Skip(made - want);
    const StateSnapshot end = snapshot();
    const uint16_t row = lastRow_;
    const bool interrupt = lastInterrupt_;
    replaySteps(replay, now, [&](uint64_t s, uint16_t errors) {
        if (s >= now - want)
            trace_->Record(lineSample(true, errors));
    });
    restore(end);
    lastRow_ = row;
    lastInterrupt_ = interrupt;
    ++relay_.epoch;
    tracedAt_ = stepCount_;
}

void Simulator::MarkProgramSaved()
{
    for (int r = 0; r < kProgramRows; ++r)
        savedRows_[r] = {program.rows[r].statement, program.rows[r].comment};
}

bool Simulator::ProgramChangedSinceSaved() const
{
    for (int r = 0; r < kProgramRows; ++r) {
        if (program.rows[r].statement != savedRows_[r].first || program.rows[r].comment != savedRows_[r].second)
            return true;
    }
    return false;
}

}  // namespace ravx
