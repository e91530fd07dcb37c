/*
 * Keeps one LineSample per step in a fixed ring and writes the kept samples out as a Value Change
 * Dump. FromPanel turns the panel's label texts into a sample; Record appends it at step end_, and
 * Restart, Skip and DropLast move end_ and count_ so that First() to End() always names the steps
 * still held. WriteVcd walks that range oldest first through a VcdWriter, which prints the header
 * and every value for the first sample, then only the signals that changed.
 */
#include "mainwindow/LineTrace.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "controller/FrontPanel.h"

namespace ravx {

namespace {
// A label of binary digits or of hex digits as a number.
unsigned labelValue(const Label& l, int base)
{
    const std::string_view t = l.view();
    unsigned v = 0;
    // A label that is empty or does not parse leaves v at 0.
    std::from_chars(t.data(), t.data() + t.size(), v, base);
    return v;
}
}  // namespace

LineSample LineSample::FromPanel(const FrontPanel& p, uint16_t ip)
{
    LineSample s;
    s.Ip = ip;
    // A floating bus reads as D = 0 with kDFloating set, so the writer can print 'z' instead of a
    // value.
    const bool floating = p.D.view() == "ZZZZZZZZ";
    s.D = floating ? 0 : static_cast<uint8_t>(labelValue(p.D, 2));
    s.Ret = static_cast<uint8_t>(labelValue(p.RetC, 2));
    s.S = static_cast<uint8_t>(labelValue(p.S30C, 2));
    s.OutA = static_cast<uint8_t>(labelValue(p.OUTAC, 2));
    s.OutB = static_cast<uint8_t>(labelValue(p.OutBC, 2));
    s.Fifo = static_cast<uint8_t>(labelValue(p.STk, 16));
    s.RamAddress = static_cast<uint8_t>(labelValue(p.RgAC, 16));
    // Only the four line flags come from the panel; kError, kInterrupt and Row keep their
    // defaults.
    s.Flags = static_cast<uint8_t>((floating ? kDFloating : 0) | (p.CS.view() == "1" ? kCs : 0) |
                                   (p.intC.view() == "1" ? kInt : 0) | (p.BDC.view() == "1" ? kBd : 0));
    return s;
}

void LineTrace::Restart(uint64_t at)
{
    end_ = at;
    count_ = 0;
    ++version_;
}

void LineTrace::Record(const LineSample& s)
{
    // Once count_ reaches kCapacity the slot of the oldest step is reused: recording step 16384
    // overwrites step 0, and First() becomes 1.
    ring_[end_ % kCapacity] = s;
    ++end_;
    count_ = std::min(count_ + 1, kCapacity);
    ++version_;
}

void LineTrace::Skip(uint64_t steps)
{
    if (steps == 0)
        return;
    end_ += steps;
    // With count_ at zero, First() equals end_, so no sample from before the gap stays in range.
    count_ = 0;
    ++version_;
}

void LineTrace::DropLast()
{
    if (end_ > 0)
        --end_;
    if (count_ > 0)
        --count_;
    ++version_;
}

void LineTrace::WriteVcd(std::ostream& out) const
{
    VcdWriter w(out);
    for (uint64_t t = First(); t < end_; ++t)
        w.Add(t, At(t));
    // A closing time is written only when some sample was written.
    if (count_ > 0)
        w.Finish(end_);
}

namespace {
// The signals' values in the order of kTraceSignals; D's high impedance is
// told apart by `floating`.
std::array<unsigned, kTraceSignals.size()> values(const LineSample& s)
{
    return {s.D,    s.Cs(),   s.Ret,         s.S, s.OutA, s.OutB, s.Int(), s.Bd(),
            s.Fifo, s.RamAddress, s.Ip};
}

void writeValue(std::ostream& out, std::size_t signal, unsigned v, bool floating)
{
    const int width = kTraceSignals[signal].width;
    // Signal i gets the one-character VCD identifier '!' + i, the same one the header declared for
    // it.
    const char id = static_cast<char>('!' + signal);
    if (width == 1) {
        out << (v ? '1' : '0') << id << '\n';
        return;
    }
    char bits[17];
    for (int i = 0; i < width; ++i)
        bits[i] = floating ? 'z' : ((v >> (width - 1 - i)) & 1u ? '1' : '0');
    out << 'b' << std::string_view(bits, static_cast<std::size_t>(width)) << ' ' << id << '\n';
}
}  // namespace

void VcdWriter::Add(uint64_t step, const LineSample& s)
{
    const auto now = values(s);
    if (!started_) {
        out_ << "$version RAVX $end\n"
                "$comment one time unit is one step of the program $end\n"
                "$timescale 1 us $end\n"
                "$scope module ravx $end\n";
        for (std::size_t i = 0; i < kTraceSignals.size(); ++i)
            out_ << "$var wire " << kTraceSignals[i].width << ' ' << static_cast<char>('!' + i) << ' '
                 << kTraceSignals[i].name << " $end\n";
        out_ << "$upscope $end\n$enddefinitions $end\n#" << step << "\n$dumpvars\n";
        for (std::size_t i = 0; i < now.size(); ++i)
            writeValue(out_, i, now[i], i == 0 && s.DFloating());
        out_ << "$end\n";
        started_ = true;
        last_ = s;
        return;
    }
    const auto before = values(last_);
    bool stamped = false;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const bool floatingChanged = i == 0 && s.DFloating() != last_.DFloating();
        // While D floats its value is not compared, so only a change of driven value or of
        // floating state counts.
        const bool changed = i == 0 ? floatingChanged || (!s.DFloating() && now[0] != before[0]) : now[i] != before[i];
        if (!changed)
            continue;
        // The time stamp is written once, and only when at least one signal changed at this step.
        if (!stamped) {
            out_ << '#' << step << '\n';
            stamped = true;
        }
        writeValue(out_, i, now[i], i == 0 && s.DFloating());
    }
    last_ = s;
}

void VcdWriter::Finish(uint64_t end)
{
    if (started_)
        out_ << '#' << end << '\n';
}

}  // namespace ravx
