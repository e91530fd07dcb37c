/*
 * Implements the per-step recorders that Runner::Run drives. TraceWriter writes one JSON line per
 * step with the changed registers and flags, the port accesses caught by a watcher installed on
 * the controller, and the errors reported during the step, then takes the current state as the
 * next step's baseline. VcdRecorder hands the controller's lines to a VcdWriter at time 0 and
 * again after each step.
 */
#include "tools/ravx-run/Trace.h"

#include "tools/ravx-run/Json.h"
#include "tools/ravx-run/Runner.h"

namespace ravx {

TraceWriter::TraceWriter(const std::string& path, Simulator& sim, const RecordingHost& host)
    : path_(path), out_(path, std::ios::binary | std::ios::trunc), sim_(sim), host_(host), before_(sim.m)
{
    if (!out_)
        throw RunnerError("cannot write " + path);
    errorsBefore_ = host_.errors.size();
    // The watcher captures this, so the destructor clears it before the writer goes away. The
    // command register is logged at PortBase + 1 and every other register at PortBase: with
    // PortBase 0x40, a command write appears as out 0x41.
    sim_.ravx.PortWatch = [this](PortRegister reg, bool write, uint8_t value) {
        const uint16_t port = static_cast<uint16_t>(sim_.ravx.PortBase + (reg == PortRegister::Command ? 1 : 0));
        io_.push_back({write, port, value});
    };
}

TraceWriter::~TraceWriter() { sim_.ravx.PortWatch = nullptr; }

void TraceWriter::AfterStep(uint64_t step)
{
    const MachineState& m = sim_.m;
    JsonWriter j;
    j.beginObject();
    j.key("step").value(step).key("row").value(unsigned{sim_.LastRow()});
    j.key("text").value(sim_.LastStatement());
    j.key("changed").beginObject();
    auto reg = [&](const char* name, unsigned was, unsigned now) {
        if (was != now)
            j.key(name).value(now);
    };
    reg("ax", before_.AX, m.AX);
    reg("bx", before_.BX, m.BX);
    reg("cx", before_.CX, m.CX);
    reg("dx", before_.DX, m.DX);
    reg("di", before_.DI, m.DI);
    reg("si", before_.SI, m.SI);
    reg("sp", before_.SP, m.SP);
    reg("ip", before_.IP, m.IP);
    reg("zf", before_.ZF, m.ZF);
    reg("sf", before_.SF, m.SF);
    reg("pf", before_.PF, m.PF);
    reg("if", before_.IF, m.IF);
    j.endObject();
    j.key("io").beginArray();
    for (const Access& a : io_) {
        j.beginObject();
        j.key(a.write ? "out" : "in").value(unsigned{a.port}).key("value").value(unsigned{a.value});
        j.endObject();
    }
    j.endArray();
    j.key("errors").beginArray();
    // Only the errors added since the previous line belong to this step.
    for (std::size_t i = errorsBefore_; i < host_.errors.size(); ++i)
        j.value(unsigned{host_.errors[i].code});
    j.endArray();
    j.endObject();
    out_ << j.str() << '\n';
    if (!out_)
        throw RunnerError("cannot write " + path_);
    // The baselines are reset after writing, so the next line shows only what its own step
    // changed.
    before_ = m;
    errorsBefore_ = host_.errors.size();
    io_.clear();
}

VcdRecorder::VcdRecorder(const std::string& path, Simulator& sim)
    : path_(path), out_(path, std::ios::binary | std::ios::trunc), sim_(sim), writer_(out_)
{
    if (!out_)
        throw RunnerError("cannot write " + path);
    writer_.Add(0, sim_.CurrentLines());
}

void VcdRecorder::AfterStep(uint64_t step)
{
    writer_.Add(step, sim_.CurrentLines());
    if (!out_)
        throw RunnerError("cannot write " + path_);
}

void VcdRecorder::Finish(uint64_t steps)
{
    // The end time is one unit past the last step, so step n's values span n to n + 1; after 3
    // steps the end time is 4.
    writer_.Finish(steps + 1);
    out_.flush();
    if (!out_)
        throw RunnerError("cannot write " + path_);
}

}  // namespace ravx
