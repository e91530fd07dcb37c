// Runs one statement three ways from the same machine state: read from its
// text (the definition), from its decoded form through the handler of its
// shape, and from its decoded form through the generic dispatch alone; each
// against a recording bus and host. Tells where the ways differ. Shared by
// the table test and the fuzz targets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/Host.h"
#include "machine/Ports.h"
#include "machine/_Asm.h"
#include "machine/_Asm_decoded.h"

namespace ravx::differential {

// Everything the interpreter tells the outside world, in order.
class Recorder final : public PortDevice, public Host {
public:
    // The device answers at `base` and the port above it, as the controller
    // does at its port base (2Ah unless the settings change it).
    explicit Recorder(uint16_t base = 0x2A) : base(base) {}

    PortRegister DecodePort(uint16_t port) const override
    {
        return port == base                              ? PortRegister::Data
               : port == static_cast<uint16_t>(base + 1) ? PortRegister::Command
                                                         : PortRegister::None;
    }
    uint8_t ReadPort(PortRegister reg, uint8_t al) override
    {
        log.push_back(1000 + static_cast<int>(reg) * 256 + al);
        return static_cast<uint8_t>(++reads * 37 + al);
    }
    void WritePort(PortRegister reg, uint8_t value) override
    {
        log.push_back(2000 + static_cast<int>(reg) * 256 + value);
    }
    void Reset() override { log.push_back(3000); }
    void AcknowledgeInterrupt() override { log.push_back(3001); }
    void reportError(uint8_t code) override { log.push_back(4000 + code); }
    void beep() override { log.push_back(3002); }
    void stackChanged() override { log.push_back(3003); }
    void dataRamChanged() override { log.push_back(3004); }
    void displayRamChanged() override { log.push_back(3005); }

    uint16_t base;
    std::vector<int> log;
    int reads = 0;
};

// What a way did that another did not: empty when the machine states and
// the bus and host calls agree.
inline std::string Differences(std::string_view way, const MachineState& expected, const MachineState& got,
                               const Recorder& expectedBus, const Recorder& gotBus)
{
    std::string why;
    if (!(expected == got)) {
        why += std::string(way) + ": machine state differs (";
        const std::pair<const char*, uint16_t MachineState::*> words[] = {
            {"AX", &MachineState::AX},
            {"BX", &MachineState::BX},
            {"CX", &MachineState::CX},
            {"DX", &MachineState::DX},
            {"DI", &MachineState::DI},
            {"SI", &MachineState::SI},
            {"AF", &MachineState::AF},
            {"IP", &MachineState::IP},
            {"SP", &MachineState::SP},
            {"LastMemAddress", &MachineState::LastMemAddress},
            {"ErrorCounter", &MachineState::ErrorCounter}};
        for (const auto& [name, field] : words)
            if (expected.*field != got.*field)
                why +=
                    std::string(name) + " " + std::to_string(expected.*field) + "/" + std::to_string(got.*field) + " ";
        if (expected.ErrorCode != got.ErrorCode)
            why += "error " + std::to_string(expected.ErrorCode) + "/" + std::to_string(got.ErrorCode) + " ";
        if (expected.ZF != got.ZF || expected.SF != got.SF || expected.PF != got.PF || expected.IF != got.IF)
            why += "flags ";
        if (expected.Ram != got.Ram)
            why += "RAM ";
        if (expected.Stack != got.Stack)
            why += "stack ";
        why += ") ";
    }
    if (expectedBus.log != gotBus.log)
        why += std::string(way) + ": bus and host calls differ ";
    return why;
}

// Empty when all three ways agree; otherwise what differed from the text.
inline std::string Compare(std::string_view statement, const MachineState& start, uint16_t portBase = 0x2A)
{
    MachineState byText = start, byHandler = start, byGeneric = start;
    Recorder textBus(portBase), handlerBus(portBase), genericBus(portBase);
    Interpreter(byText, textBus, textBus).Execute(statement);
    auto decoded = std::make_unique<DecodedStatement>();
    Decode(statement, *decoded);
    Interpreter(byHandler, handlerBus, handlerBus).Execute(*decoded);
    Interpreter(byGeneric, genericBus, genericBus).ExecuteGeneric(*decoded);
    return Differences("handler", byText, byHandler, textBus, handlerBus) +
           Differences("generic", byText, byGeneric, textBus, genericBus);
}

}  // namespace ravx::differential
