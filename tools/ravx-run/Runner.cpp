/*
 * Drives the simulator from the command line with no window. ParseRunOptions turns the arguments
 * into RunOptions. Runner's constructor applies them as settings, loads the program and firmware,
 * and hands the parsed script events to a RecordingHost. Run steps the simulator, with optional
 * trace and VCD recorders after each step, and WriteOutputs, Json and Summary report the result.
 * RecordingHost is the simulator's host: it injects scripted key, ctrl, shift, strobe and octal
 * actions when their step comes and records each reported error with its step and row. The calls
 * go construct, Run, then WriteOutputs and Json or Summary, and step numbers count from the start
 * of the run, not from loading.
 */
#include "tools/ravx-run/Runner.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

#include "machine/_Asm_text.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/FileError.h"
#include "mainwindow/SettingsForm.h"
#include "tools/ravx-run/Json.h"
#include "tools/ravx-run/Trace.h"

namespace ravx {

// Each option listed here has a branch in ParseRunOptions, and the report option names match the
// table in ApplyReportOptionChanges.
const char* const kRunUsage =
    "usage: ravx-run [options] PROGRAM.prg\n"
    "  --firmware FILE.dmp   load a firmware dump after the program\n"
    "  --steps N             perform at most N steps (default 100000)\n"
    "  --events FILE         scripted user actions between steps\n"
    "  --seed N              seed of the random source used at reset\n"
    "  --zg 0|1|2|3          character generator choice\n"
    "  --kg                  code generator connected\n"
    "  --no-auto-release     key auto-release off\n"
    "  --no-octal-strobe     octal strobe input off\n"
    "  --json                print the final state as one JSON object\n"
    "  --trace FILE          write one JSON line per step (row, text, changed registers\n"
    "                        and flags, port reads and writes, errors)\n"
    "  --vcd FILE            write the controller's lines after every step (D, CS, RET,\n"
    "                        S, OUTA, OUTB, INT, BD, FIFO, RAMADDR, IP) as a VCD file\n"
    "  --save-program FILE    write the program file as \"Сохранить программу\" does\n"
    "  --save-firmware FILE   write the firmware dump as \"Сохранить прошивку\" does\n"
    "  --listing FILE         write the program listing as the report does\n"
    "  --state-report FILE    write the state report as the report does\n"
    "  --report-options LIST  comma-separated changes to the report options' defaults:\n"
    "                         dos (turn \"Конвертация в ДОС\" on), utf8 (turn \"UTF-8\" on;\n"
    "                         not with dos), no-zg, no-kg, no-ozu, no-ozui, no-mozu, no-cw\n"
    "                         (uncheck that content item)\n";

namespace {

// Accepts only a whole string of decimal digits that fits T: "12" gives 12, while "12x", "-1",
// "+1" and a value past T's maximum all return false, because from_chars must consume every
// character and report no error.
template <typename T>
bool parseUnsigned(std::string_view s, T& out)
{
    if (s.empty())
        return false;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Returns the file's bytes unchanged, since binary mode does no line-ending translation. A file
// that cannot be opened becomes a RunnerError naming the path.
std::string readWholeFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw RunnerError("cannot read " + path);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Splits a line into the views between runs of space, tab and carriage return, so a script with
// CRLF endings parses like one with LF. The views point into line and stay valid only while its
// storage does. A blank line gives no words.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> w;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        if (j > i)
            w.push_back(line.substr(i, j - i));
        i = j;
    }
    return w;
}

}  // namespace

// Walks the arguments once. Options may come before or after the program, a repeated option keeps
// its last value, and each --report-options list is applied on top of the earlier ones. The first
// non-option word is the program; a second one, an unknown option or a missing value throws
// RunnerError.
RunOptions ParseRunOptions(const std::vector<std::string>& args)
{
    RunOptions o;
    // Advances i past the value it returns, so the loop's own ++i moves on to the next option. An
    // option given as the last argument has no value and throws.
    auto needValue = [&](std::size_t& i) -> const std::string& {
        if (i + 1 >= args.size())
            throw RunnerError("option " + args[i] + " needs a value");
        return args[++i];
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--firmware") {
            o.firmware = needValue(i);
        } else if (a == "--steps") {
            if (!parseUnsigned(needValue(i), o.steps))
                throw RunnerError("--steps needs a non-negative integer");
        } else if (a == "--events") {
            o.events = needValue(i);
        } else if (a == "--seed") {
            // Parsed into a local first, so o.seed stays empty unless a whole valid 32-bit number
            // was given.
            uint32_t s;
            if (!parseUnsigned(needValue(i), s))
                throw RunnerError("--seed needs an integer from 0 to 4294967295");
            o.seed = s;
        } else if (a == "--zg") {
            const std::string& v = needValue(i);
            // Exactly one digit from 0 to 3, so "03" and "4" are both rejected.
            if (v.size() != 1 || v[0] < '0' || v[0] > '3')
                throw RunnerError("--zg needs 0, 1, 2 or 3");
            o.zg = v[0] - '0';
        } else if (a == "--kg") {
            o.kg = true;
        } else if (a == "--no-auto-release") {
            o.autoRelease = false;
        } else if (a == "--no-octal-strobe") {
            o.octalStrobe = false;
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--trace") {
            o.trace = needValue(i);
        } else if (a == "--vcd") {
            o.vcd = needValue(i);
        } else if (a == "--save-program") {
            o.saveProgram = needValue(i);
        } else if (a == "--save-firmware") {
            o.saveFirmware = needValue(i);
        } else if (a == "--listing") {
            o.listing = needValue(i);
        } else if (a == "--state-report") {
            o.stateReport = needValue(i);
        } else if (a == "--report-options") {
            ApplyReportOptionChanges(needValue(i), o.report);
        } else if (a.size() > 1 && a[0] == '-') {
            throw RunnerError("unknown option " + a);
        } else if (o.program.empty()) {
            o.program = a;
        } else {
            throw RunnerError("only one program may be given");
        }
    }
    // Only the program is required; every other option has a default in RunOptions.
    if (o.program.empty())
        throw RunnerError("no program given");
    return o;
}

// Each comma-separated item sets one ReportOptions flag through the member pointer in the table:
// "dos" and "utf8" turn theirs on, and the "no-" items turn theirs off. Items apply left to right,
// so "no-zg,no-cw" clears ZGP and CWP. An empty item, as in "dos,,no-kg" or after a trailing
// comma, matches nothing and throws.
void ApplyReportOptionChanges(const std::string& list, ReportOptions& options)
{
    struct Change {
        std::string_view item;
        bool ReportOptions::*mark;
        bool value;
    };
    static constexpr std::array<Change, 8> kChanges = {{
        {"dos", &ReportOptions::DosP, true},
        {"utf8", &ReportOptions::Utf8P, true},
        {"no-zg", &ReportOptions::ZGP, false},
        {"no-kg", &ReportOptions::KGP, false},
        {"no-ozu", &ReportOptions::OZUP, false},
        {"no-ozui", &ReportOptions::OZUiP, false},
        {"no-mozu", &ReportOptions::MOZUP, false},
        {"no-cw", &ReportOptions::CWP, false},
    }};
    // An empty list changes nothing; without this check the loop would see one empty item and
    // throw.
    if (list.empty())
        return;
    std::size_t start = 0;
    // The <= lets a last item with no comma after it be read: for "dos", end becomes 3 and start
    // then becomes 4, which ends the loop.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string_view item = std::string_view(list).substr(start, end - start);
        const auto change =
            std::find_if(kChanges.begin(), kChanges.end(), [&](const Change& c) { return c.item == item; });
        if (change == kChanges.end())
            throw RunnerError("unknown report option \"" + std::string(item) + "\"");
        options.*(change->mark) = change->value;
        start = end + 1;
    }
    // Checked after all items, so the conflict is found whichever order they come in, and also
    // when an earlier --report-options list turned one of them on.
    if (options.DosP && options.Utf8P)
        throw RunnerError("report options \"dos\" and \"utf8\" exclude each other");
}

// Reads one event per line as "STEP ACTION ARGS", ignoring everything after '#' and skipping blank
// lines. For example, "5 key 2 3 down" gives a Key event at step 5 for row 2, column 3, pressed.
// Any malformed line throws RunnerError with its 1-based line number.
std::vector<ScriptEvent> ParseEvents(const std::string& text)
{
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string raw;
    // Counts every line read, blank and comment lines included, so the reported numbers match the
    // file.
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string_view line(raw);
        if (const auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const auto w = words(line);
        if (w.empty())
            continue;
        auto bad = [&](const std::string& why) {
            return RunnerError("events line " + std::to_string(lineNo) + ": " + why);
        };
        ScriptEvent e;
        // Step 0 is rejected because steps are 1-based: step 1 is the first step of the run.
        if (!parseUnsigned(w[0], e.step) || e.step == 0)
            throw bad("the step number must be a positive integer");
        if (w.size() < 2)
            throw bad("missing action");
        const std::string_view action = w[1];
        auto onOff = [&](std::string_view v, std::string_view on, std::string_view off) {
            if (v == on)
                return true;
            if (v == off)
                return false;
            throw bad("expected " + std::string(on) + " or " + std::string(off));
        };
        if (action == "key") {
            // Needs exactly five words, with row and column each from 0 to 7.
            if (w.size() != 5 || !parseUnsigned(w[2], e.row) || !parseUnsigned(w[3], e.column) || e.row > 7 ||
                e.column > 7)
                throw bad("expected: key ROW COL down|up (ROW and COL 0..7)");
            e.kind = ScriptEvent::Key;
            e.on = onOff(w[4], "down", "up");
        } else if (action == "ctrl" || action == "shift") {
            if (w.size() != 3)
                throw bad("expected: " + std::string(action) + " on|off");
            e.kind = action == "ctrl" ? ScriptEvent::Ctrl : ScriptEvent::Shift;
            e.on = onOff(w[2], "on", "off");
        } else if (action == "strobe") {
            if (w.size() != 2)
                throw bad("strobe takes no arguments");
            e.kind = ScriptEvent::Strobe;
        } else if (action == "octal") {
            // The text argument is optional, so "7 octal" gives an empty text. The text is a
            // single word, because words splits on spaces.
            if (w.size() > 3)
                throw bad("expected: octal TEXT");
            e.kind = ScriptEvent::Octal;
            e.text = w.size() == 3 ? std::string(w[2]) : std::string();
        } else {
            throw bad("unknown action " + std::string(action));
        }
        events.push_back(std::move(e));
    }
    // applied in step order, file order within a step
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.step < b.step; });
    return events;
}

// Records the error with the 1-based step of the run it happened in and the instruction pointer at
// the time of the report.
void RecordingHost::reportError(uint8_t code)
{
    errors.push_back({sim->StepCount() - stepBase, sim->m.IP, code});
}

// Returns how many steps may run before processEvents is needed again. For an event at step 10
// while the simulator is 6 steps past stepBase, it returns 4.
uint64_t RecordingHost::eventSpan()
{
    // the steps up to the next scripted event run back to back
    if (nextEvent == events.size())
        return UINT64_MAX;
    return events[nextEvent].step - (sim->StepCount() - stepBase);
}

// Applies, in sorted order, every event whose step has been reached, advancing nextEvent so that
// none is applied twice. Several events at one step all apply, in file order.
bool RecordingHost::processEvents()
{
    const uint64_t step = sim->StepCount() - stepBase;
    while (nextEvent < events.size() && events[nextEvent].step <= step) {
        const ScriptEvent& e = events[nextEvent++];
        switch (e.kind) {
        case ScriptEvent::Key: sim->ravx.SetMatrixCell(e.row, e.column, e.on); break;
        // Ctrl is a toggle, so it is clicked only when its checked state differs from the wanted
        // one. An event asking for the current state does nothing.
        case ScriptEvent::Ctrl:
            if (sim->Panel().CtrlChecked != e.on)
                sim->ravx.ClickCtrl();
            break;
        case ScriptEvent::Shift: sim->ravx.SetShift(e.on); break;
        case ScriptEvent::Strobe:
            // the click pair: check, then uncheck
            if (!sim->Panel().CtrlChecked)
                sim->ravx.ClickCtrl();
            // The second click of the pair undoes the check made by the first.
            sim->ravx.ClickCtrl();
            break;
        case ScriptEvent::Octal: sim->ravx.SetOctalEntry(e.text); break;
        }
    }
    return false;  // the script only works the controller's inputs
}

// sim_ is constructed with a reference to host_, which is declared before it and so already
// constructed. host_.sim is set at once because the host's callbacks read the simulator.
Runner::Runner(const RunOptions& options) : options_(options), sim_(host_)
{
    host_.sim = &sim_;
    sim_.SetHistoryEnabled(false);  // nobody steps back here
    // The events file is read and parsed before the program is loaded, so a bad script fails
    // before any loading happens.
    if (!options_.events.empty())
        host_.events = ParseEvents(readWholeFile(options_.events));
    // Without --seed the random source keeps whatever seed the simulator starts with. A given seed
    // is set before the program is opened.
    if (options_.seed)
        sim_.ravx.Seed(*options_.seed);
    // the options are the settings dialog's fields, applied as its "Ввод" does
    SettingsForm settings = ShowSettings(sim_);
    // Only these four fields are replaced; every other field keeps the value ShowSettings read
    // from the simulator, so applying the form changes nothing else.
    settings.Generator = options_.zg;
    settings.CodeGenerator = options_.kg;
    settings.AutoRelease = options_.autoRelease;
    settings.OctalStrobe = options_.octalStrobe;
    ApplySettings(sim_, settings);

    // A loading error becomes a RunnerError prefixed with the file's path, e.g. "prog.prg: "
    // followed by the FileError text.
    try {
        OpenProgram(sim_, options_.program);
    } catch (const FileError& e) {
        throw RunnerError(options_.program + ": " + e.what());
    }
    // The firmware is loaded after the program, as the usage text states.
    if (!options_.firmware.empty()) {
        try {
            LoadFirmware(sim_, options_.firmware);
        } catch (const FileError& e) {
            throw RunnerError(options_.firmware + ": " + e.what());
        }
    }
    // Errors reported while loading are dropped and the step base is taken now, so the first step
    // of Run is step 1 for errors, events and the trace.
    host_.errors.clear();
    host_.stepBase = sim_.StepCount();
}

// With no recorders, the simulator runs the steps itself with no per-step callback; otherwise a
// callback after each step feeds the trace and VCD recorders. With --steps 0 the machine stays as
// loaded, and the result shows 0 steps and the default stop reason.
RunResult Runner::Run()
{
    RunResult r;
    if (options_.trace.empty() && options_.vcd.empty()) {
        if (options_.steps > 0)
            r.stop = sim_.Run(options_.steps, &r.steps);
        return r;
    }
    // Held in optionals so that each recorder exists only when its file was asked for. They are
    // destroyed when Run returns, which for TraceWriter also removes its port watcher.
    std::optional<TraceWriter> trace;
    std::optional<VcdRecorder> vcd;
    if (!options_.trace.empty())
        trace.emplace(options_.trace, sim_, host_);
    if (!options_.vcd.empty())
        vcd.emplace(options_.vcd, sim_);
    // n counts callbacks, that is completed steps, and is the time stamp each recorder gets: 1
    // after the first step.
    uint64_t n = 0;
    if (options_.steps > 0)
        r.stop = sim_.Run(options_.steps, &r.steps, [&] {
            ++n;
            if (trace)
                trace->AfterStep(n);
            if (vcd)
                vcd->AfterStep(n);
            return false;  // the recorders only read
        });
    // The VCD file gets its closing time even when the run stopped early, based on the steps
    // actually completed.
    if (vcd)
        vcd->Finish(n);
    return r;
}

// write skips an empty path and turns a FileError into a RunnerError carrying the path; the first
// failure stops all later files.
void Runner::WriteOutputs()
{
    auto write = [](const std::string& path, const auto& save) {
        if (path.empty())
            return;
        try {
            save(path);
        } catch (const FileError& e) {
            throw RunnerError(path + ": " + e.what());
        }
    };
    // The report sources are taken once, from the state after the run, and both reports share
    // them.
    const ReportSources sources = ReportSourcesOf(sim_);
    write(options_.saveProgram, [&](const std::string& p) { SaveProgram(sim_, p); });
    write(options_.saveFirmware, [&](const std::string& p) { SaveFirmware(sim_, p); });
    write(options_.listing,
          [&](const std::string& p) { WriteReport(ReportFile::Listing, p, sources, options_.report); });
    write(options_.stateReport,
          [&](const std::string& p) { WriteReport(ReportFile::State, p, sources, options_.report); });
}

// Maps a stop reason to the word used in the JSON and the summary. Only a breakpoint or an error
// has its own name; every other reason is reported as "steps".
const char* RunStopName(RunStop s)
{
    switch (s) {
    case RunStop::Breakpoint: return "breakpoint";
    case RunStop::Error: return "error";
    case RunStop::Stopped:
    case RunStop::Target:  // the runner sets no target
    case RunStop::Interrupt:
    case RunStop::Reported:    case RunStop::Steps: return "steps";
    }
    return "steps";
}

namespace {
// The flags are tested in this order, so if several are set, rollover wins over sensor and sensor
// over strobed. None set means lockout.
const char* modeName(const TRavx& c)
{
    if (c.ModeRollover)
        return "rollover";
    if (c.ModeSensor)
        return "sensor";
    if (c.ModeStrobed)
        return "strobed";
    return "lockout";
}
}  // namespace

// Builds one JSON object holding the step count and stop reason, the recorded errors, registers
// and flags, nonzero RAM cells, stack contents, controller state, panel labels, indicator grid and
// key matrix.
std::string Runner::Json(const RunResult& r)
{
    const MachineState& m = sim_.m;
    const TRavx& c = sim_.ravx;
    const FrontPanel& p = sim_.Panel();
    JsonWriter j(true);
    j.beginObject();
    j.key("steps").value(r.steps);
    j.key("stop").value(RunStopName(r.stop));
    j.key("errors").beginArray();
    for (const ErrorRecord& e : host_.errors) {
        j.beginObject(true);
        j.key("step").value(e.step).key("ip").value(unsigned{e.ip}).key("code").value(unsigned{e.code});
        j.endObject();
    }
    j.endArray();
    j.key("ax").value(unsigned{m.AX}).key("bx").value(unsigned{m.BX}).key("cx").value(unsigned{m.CX});
    j.key("dx").value(unsigned{m.DX}).key("di").value(unsigned{m.DI}).key("si").value(unsigned{m.SI});
    j.key("sp").value(unsigned{m.SP}).key("ip").value(unsigned{m.IP});
    j.key("af").value(unsigned{m.AF}).key("zf").value(int{m.ZF}).key("sf").value(int{m.SF});
    j.key("pf").value(int{m.PF}).key("if").value(int{m.IF});
    j.key("errorCode").value(unsigned{m.ErrorCode}).key("errorCounter").value(unsigned{m.ErrorCounter});
    j.key("interruptAddress").value(unsigned{m.InterruptAddress});
    // Only nonzero cells are written, keyed by their decimal address: a RAM with 7 in cell 12 and
    // zeros elsewhere gives {"12": 7}.
    j.key("ram").beginObject();
    for (int a = 0; a < kRamCells; ++a)
        if (m.Ram[a] != 0)
            j.key(std::to_string(a)).value(unsigned{m.Ram[a]});
    j.endObject();
    j.key("stack").beginArray(true);
    // SP + 1 wraps to slot 0 on a full stack (SP = 65535): all 256 slots
    for (unsigned i = static_cast<uint16_t>(m.SP + 1); i <= kStackEmpty; ++i)
        j.value(unsigned{m.Stack[i]});
    j.endArray();

    j.key("controller").beginObject();
    j.key("portBase").value(unsigned{c.PortBase});
    j.key("displayRam").beginArray(true);
    for (uint8_t v : c.DisplayRam)
        j.value(unsigned{v});
    j.endArray();
    j.key("sensorRam").beginArray(true);
    for (uint8_t v : c.SensorRam)
        j.value(unsigned{v});
    j.endArray();
    j.key("fifoCount").value(unsigned{c.FifoCount}).key("fifoReadPtr").value(unsigned{c.FifoReadPtr});
    j.key("fifoWritePtr").value(unsigned{c.FifoWritePtr}).key("ramAddress").value(unsigned{c.RamAddress});
    j.key("intLine").value(int{c.IntLine}).key("scanCounter").value(unsigned{c.ScanCounter});
    j.key("mode").value(modeName(c)).key("clearing").value(int{c.Clearing});
    j.endObject();

    // Each label's current text under its panel name; C0 to C7 come from the array p.C.
    j.key("labels").beginObject();
    auto label = [&](const char* name, const Label& l) { j.key(name).value(l.view()); };
    label("CS", p.CS);
    label("D", p.D);
    label("RetC", p.RetC);
    label("OUTAC", p.OUTAC);
    label("OutBC", p.OutBC);
    label("S30C", p.S30C);
    label("intC", p.intC);
    label("BDC", p.BDC);
    label("RgAC", p.RgAC);
    label("IncLab", p.IncLab);
    label("STk", p.STk);
    label("Stg", p.Stg);
    label("Sthv", p.Sthv);
    label("PSWLab", p.PSWLab);
    label("CyclC", p.CyclC);
    for (int i = 0; i < 8; ++i)
        label(("C" + std::to_string(i)).c_str(), p.C[i]);
    // CWLab is written as an empty string while it is hidden, so the JSON holds only what the
    // panel shows.
    j.key("CWLab").value(p.CWLabVisible ? p.CWLab.view() : std::string_view());
    label("ZGOutL", p.ZGOutL);
    label("ZGOutL1", p.ZGOutL1);
    label("KodL", p.KodL);
    label("NumZGL", p.NumZGL);
    j.endObject();

    // One array per indicator row, each holding the text of that row's DGridCols cells.
    j.key("indicators").beginArray();
    for (int row = 0; row < p.DGridRows; ++row) {
        j.beginArray(true);
        for (int col = 0; col < p.DGridCols; ++col)
            j.value(p.Indicator[row][col].view());
        j.endArray();
    }
    j.endArray();
    j.key("matrix").beginArray();
    // Each matrix row is written as a string of exactly kMatrixSize characters taken from the
    // row's array, without stopping at a zero byte.
    for (int row = 0; row < p.MatrixRows; ++row)
        j.value(std::string_view(p.Matrix[row].data(), kMatrixSize));
    j.endArray();
    j.endObject();
    // The trailing newline ends the printed object like a line of text.
    return j.str() + "\n";
}

// A short text form of the same result: steps and stop reason, registers in hex, flags, each error
// with its step and row, and the controller's mode, INT line, FIFO count and display RAM.
std::string Runner::Summary(const RunResult& r) const
{
    const MachineState& m = sim_.m;
    std::ostringstream s;
    s << "steps: " << r.steps << ", stopped by " << RunStopName(r.stop) << "\n";
    // SP is printed as twice its value, so SP = 16 prints the hex form of 32.
    s << "IP=" << RowAddressText(m.IP) << "  AX=" << hex4(m.AX).view() << " BX=" << hex4(m.BX).view()
      << " CX=" << hex4(m.CX).view() << " DX=" << hex4(m.DX).view() << " DI=" << hex4(m.DI).view()
      << " SI=" << hex4(m.SI).view() << " SP=" << hex4(2u * m.SP).view() << "\n";
    s << "ZF=" << m.ZF << " SF=" << m.SF << " PF=" << m.PF << " IF=" << m.IF << "\n";
    s << "errors: " << host_.errors.size();
    for (const ErrorRecord& e : host_.errors)
        s << "  [step " << e.step << ", row " << RowAddressText(e.ip) << ", error " << unsigned{e.code} << "]";
    s << "\n";
    const TRavx& c = sim_.ravx;
    s << "controller: mode " << modeName(c) << ", INT " << c.IntLine << ", FIFO " << unsigned{c.FifoCount}
      << ", display RAM";
    for (uint8_t v : c.DisplayRam)
        s << ' ' << hex2(v).view();
    s << "\n";
    return s.str();
}

}  // namespace ravx
