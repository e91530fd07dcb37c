// The handlers of the common statement shapes against the generic dispatch
// and the text. The input chooses a machine state and a few statements, most
// of them in the shapes the handlers take (registers, numbers at the edges of
// a byte, a word and the rows, numbers too big and negative ones, the ports
// of the device and others), some of them not; each statement is decoded once
// and runs up to three times, as a row in a loop does, with the device
// perhaps moved to other ports in between. The three ways run side by side
// on machines of their own; any difference in the machine state, the port
// calls or the reported errors after a statement is a finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/machine/Differential.h"

namespace {

using namespace ravx;
using differential::Recorder;

// the mnemonics the handlers take, then a few they leave to the dispatch
constexpr const char* kHandled[] = {"MOV", "ADD", "SUB",  "AND", "OR",  "XOR",  "CMP", "TEST", "INC", "DEC",
                                    "JMP", "JZ",  "JE",   "JNZ", "JNE", "JA",   "JB",  "JNA",  "JNB", "JNQ",
                                    "JQ",  "J",   "LOOP", "IN",  "OUT", "PUSH", "POP", "CALL", "RET"};
constexpr const char* kOthers[] = {"NOT", "SHL", "ROR",  "PUSHF", "POPF",    "XLAT", "NOP",
                                   "STI", "CLI", "IRET", "RESET", "INTCALL", "MOVS", ""};
constexpr const char* kRegisters[] = {"AX", "BX", "CX", "DX", "DI", "SI", "AF", "AL",
                                      "AH", "BL", "BH", "CL", "CH", "DL", "DH"};
constexpr const char* kOddOperands[] = {"[BX]", "[BX+1]", "[SI-2]", "[21H]", "[BX", "ALL", "BEEP", "GET_KOL_DAT",
                                        "",     "X",      "0AXH",   "--1",   "+5",  "1 2", "H",    "-"};
// the edges of a byte, a word, the rows and the ports
constexpr uint32_t kEdges[] = {0,      1,      2,      0x7E,   0x7F,   0x80,    0x81,    0xFE, 0xFF,
                               0x100,  0x101,  0x1F1,  0x1F2,  0x1F3,  0x29,    0x2A,    0x2B, 0x2C,
                               0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF, 0x10000, 0x10001, 99999};

template <class T, std::size_t N>
const T& pick(FuzzedDataProvider& in, const T (&list)[N])
{
    return list[in.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
}

std::string inBase(uint32_t v, unsigned base)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[v % base]);
        v /= base;
    } while (v != 0);
    return digits;
}

std::string number(FuzzedDataProvider& in, uint16_t portBase)
{
    uint32_t v;
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: v = pick(in, kEdges); break;
    case 1: v = in.ConsumeIntegralInRange<uint32_t>(0, 0x1FF); break;
    case 2: v = static_cast<uint32_t>(portBase + in.ConsumeIntegralInRange(0, 1)); break;
    default: v = in.ConsumeIntegral<uint32_t>() % 0x30000; break;
    }
    std::string zeros(in.ConsumeIntegralInRange(0, 2), '0');
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: return "-" + std::to_string(v);
    case 1: return zeros + inBase(v, 16) + "H";
    case 2: return zeros + inBase(v, 8) + "O";
    case 3: return zeros + inBase(v, 2) + "B";
    case 4: return "+" + std::to_string(v);
    default: return zeros + std::to_string(v);
    }
}

std::string operand(FuzzedDataProvider& in, uint16_t portBase)
{
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
    case 1:
    case 2:
    case 3: return pick(in, kRegisters);
    case 4:
    case 5:
    case 6:
    case 7: return number(in, portBase);
    case 8: return pick(in, kOddOperands);
    default: return in.ConsumeRandomLengthString(6);
    }
}

// A statement as a student may type it: any case, blanks anywhere.
std::string statement(FuzzedDataProvider& in, uint16_t portBase)
{
    std::string s = in.ConsumeIntegralInRange(0, 7) != 0 ? pick(in, kHandled) : pick(in, kOthers);
    const int operands =
        in.ConsumeIntegralInRange(0, 9) < 8 ? in.ConsumeIntegralInRange(1, 2) : in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < operands; ++i)
        s += (i == 0 ? " " : ",") + operand(in, portBase);
    const uint8_t spelling = in.ConsumeIntegral<uint8_t>();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((spelling & 1) && s[i] >= 'A' && s[i] <= 'Z' && (i * 7 + spelling) % 3 == 0)
            s[i] = static_cast<char>(s[i] - 'A' + 'a');
        if ((spelling & 2) && s[i] == ',' && i + 1 < s.size())
            s.insert(i + 1, " ");
    }
    if (spelling & 4)
        s.insert(0, "  ");
    return s;
}

uint16_t word(FuzzedDataProvider& in)
{
    return in.ConsumeBool() ? static_cast<uint16_t>(pick(in, kEdges)) : in.ConsumeIntegral<uint16_t>();
}

MachineState startState(FuzzedDataProvider& in)
{
    static const MachineState base = [] {
        MachineState m;
        m.Reset();
        for (int a = 0; a < kRamCells; ++a)
            m.Ram[a] = static_cast<uint16_t>(a * 0x9E37u);
        for (int s = 0; s < kStackSlots; ++s)
            m.Stack[s] = static_cast<uint16_t>(s * 0x3C5u);
        return m;
    }();
    MachineState m = base;
    for (uint16_t* r : {&m.AX, &m.BX, &m.CX, &m.DX, &m.DI, &m.SI})
        *r = word(in);
    const uint8_t flags = in.ConsumeIntegral<uint8_t>();
    m.ZF = flags & 1, m.SF = flags & 2, m.PF = flags & 4, m.IF = flags & 8;
    m.RefreshFlags();
    const uint16_t stackEdges[] = {kStackEmpty, 254, 1, 0, 0xFFFF};  // 65535: full
    m.SP = in.ConsumeBool() ? pick(in, stackEdges) : in.ConsumeIntegralInRange<uint16_t>(0, kStackEmpty);
    const uint16_t rowEdges[] = {0, 1, kRowLimit, kRowLimit + 1, 0xFFFF};
    m.IP = in.ConsumeBool() ? pick(in, rowEdges) : in.ConsumeIntegralInRange<uint16_t>(0, kRowLimit);
    m.InterruptAddress = in.ConsumeIntegralInRange<uint16_t>(0, kRowLimit);
    return m;
}

struct Way {
    MachineState m;
    Recorder bus;
};

void check(const std::string& text, Way (&ways)[3])
{
    const std::string why = differential::Differences("handler", ways[0].m, ways[1].m, ways[0].bus, ways[1].bus) +
                            differential::Differences("generic", ways[0].m, ways[2].m, ways[0].bus, ways[2].bus);
    if (!why.empty()) {
        std::fprintf(stderr, "\"%s\": %s\n", text.c_str(), why.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static Way ways[3];
    static const auto decoded = std::make_unique<DecodedStatement>();
    const MachineState start = startState(in);
    const uint16_t firstBase = in.ConsumeBool() ? 0x2A : in.ConsumeIntegral<uint16_t>();
    for (Way& w : ways) {
        w.m = start;
        w.bus.base = firstBase;
        w.bus.reads = 0;
    }
    for (int n = 0; n < 12 && in.remaining_bytes() > 0; ++n) {
        const std::string text = statement(in, ways[0].bus.base);
        Decode(text, *decoded);
        const int runs = in.ConsumeIntegralInRange(1, 3);
        for (int r = 0; r < runs; ++r) {
            if (in.ConsumeIntegralInRange(0, 7) == 0) {
                const uint16_t base = in.ConsumeIntegral<uint16_t>();
                for (Way& w : ways)
                    w.bus.base = base;
            }
            Interpreter(ways[0].m, ways[0].bus, ways[0].bus).Execute(text);
            Interpreter(ways[1].m, ways[1].bus, ways[1].bus).Execute(*decoded);
            Interpreter(ways[2].m, ways[2].bus, ways[2].bus).ExecuteGeneric(*decoded);
            check(text, ways);
            // the driver moves on after a statement without error
            for (Way& w : ways) {
                if (w.m.ErrorCode == 0)
                    ++w.m.IP;
                w.bus.log.clear();
            }
        }
    }
    return 0;
}
