// The controller's lines over the last steps: what the timing diagram draws
// and the VCD file holds. One small sample per step, in a ring of fixed size,
// so a run of any length keeps the newest kCapacity steps in the same memory.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

namespace ravx {

struct FrontPanel;

// The lines after one step, as the panels show them.
struct LineSample {
    enum : uint8_t {
        kDFloating = 1u << 0,  // D7..D0 not driven ("ZZZZZZZZ")
        kCs = 1u << 1,         // CS high (not selected)
        kInt = 1u << 2,        // INT high
        kBd = 1u << 3,         // ^BD high (indicators lit)
        kError = 1u << 4,      // the step showed an error window
        kInterrupt = 1u << 5,  // the step entered an interrupt through INT
    };
    uint16_t Ip = 0;   // IP after the step
    uint16_t Row = 0;  // the row the step ran (IP when it began; IP where no step ran)
    uint8_t D = 0;     // the bus when driven
    uint8_t Ret = 0xFF;
    uint8_t S = 0;  // S3..S0
    uint8_t OutA = 0;  // OUTA3..OUTA0
    uint8_t OutB = 0;  // OUTB3..OUTB0
    uint8_t Fifo = 0;  // entries counted
    uint8_t RamAddress = 0;  // display RAM address register
    uint8_t Flags = kDFloating | kCs | kInt | kBd;

    bool DFloating() const { return Flags & kDFloating; }
    bool Cs() const { return Flags & kCs; }
    bool Int() const { return Flags & kInt; }
    bool Bd() const { return Flags & kBd; }
    bool Error() const { return Flags & kError; }
    bool Interrupt() const { return Flags & kInterrupt; }

    // The lines as the panel's labels show them (the step marks and the rows
    // are not on the panel and stay as given).
    static LineSample FromPanel(const FrontPanel& p, uint16_t ip);

    friend bool operator==(const LineSample&, const LineSample&) = default;
};

class LineTrace {
public:
    static constexpr std::size_t kCapacity = 16384;

    // Forgets every sample; the next one is at step `at`.
    void Restart(uint64_t at = 0);
    // The lines after the next step (or, first after a restart, as they stand).
    void Record(const LineSample& s);
    // Steps not recorded (a run too long for what can be replayed): the
    // samples before them no longer join up and are forgotten.
    void Skip(uint64_t steps);
    // Takes back the newest sample (a step back).
    void DropLast();

    // Steps are numbered from the restart; the samples kept are those of
    // steps [First(), End()).
    uint64_t First() const { return end_ - count_; }
    uint64_t End() const { return end_; }
    std::size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    bool Has(uint64_t step) const { return step >= First() && step < end_; }
    // The sample of a step kept (Has(step)).
    const LineSample& At(uint64_t step) const { return ring_[step % kCapacity]; }
    const LineSample& Last() const { return At(end_ - 1); }

    // Moves on whenever the samples change, for a view to redraw.
    uint64_t Version() const { return version_; }

    // The samples kept as a Value Change Dump (IEEE 1364), one time unit per
    // step, the time being the step's number.
    void WriteVcd(std::ostream& out) const;

private:
    std::vector<LineSample> ring_ = std::vector<LineSample>(kCapacity);
    uint64_t end_ = 0;
    std::size_t count_ = 0;
    uint64_t version_ = 0;
};

// The signals of the VCD file and the diagram, in their order: name and
// width in bits.
struct TraceSignal {
    const char* name;
    int width;
};
inline constexpr std::array<TraceSignal, 11> kTraceSignals{{{"D", 8},
                                                           {"CS", 1},
                                                           {"RET", 8},
                                                           {"S", 4},
                                                           {"OUTA", 4},
                                                           {"OUTB", 4},
                                                           {"INT", 1},
                                                           {"BD", 1},
                                                           {"FIFO", 4},
                                                           {"RAMADDR", 4},
                                                           {"IP", 16}}};

// Writes samples as a Value Change Dump as they come: the header and every
// value at the first, then only what changed, each at its step's time.
class VcdWriter {
public:
    explicit VcdWriter(std::ostream& out) : out_(out) {}
    void Add(uint64_t step, const LineSample& s);
    // The time after the last step, so that a viewer shows its values for a
    // whole unit.
    void Finish(uint64_t end);

private:
    std::ostream& out_;
    bool started_ = false;
    LineSample last_;
};

}  // namespace ravx
