// A random sequence of port writes and reads, matrix clicks, modifier and
// strobe actions and steps against the controller; the invariants of its
// registers must hold after every action.
#include <cstdint>

#include "tests/fuzz/FuzzMachine.h"

// Each input first sets up the shared simulator again, then runs one action per byte, checking the
// invariants after each action.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Controller-only host: any error other than 14 or 21 aborts the run.
    static ravx::fuzz::QuietHost host(true);
    ravx::Simulator* sim = &ravx::fuzz::FuzzSimulator(host);
    // Every row is a nop, so steps only clock the controller, and IP can run past the last row.
    for (int a = 0; a < ravx::kStatementRows; ++a)
        sim->program.rows[a].statement = "nop";
    sim->ravx.PortBase = 0x2A;
    sim->ResetKey();
    sim->m.IF = false;
    sim->EditPanel().AutoRelease = true;
    // Byte 0 chooses the setup: bit 0 the octal box, bits 1 and 2 the generator, and bit 3 the
    // code generator.
    sim->EditPanel().OctalStrobe = size > 0 && (data[0] & 1);
    sim->ravx.ApplyGeneratorSettings(size > 0 ? (data[0] >> 1) & 3 : 0, size > 0 && (data[0] & 8));

    for (size_t i = 1; i < size; ++i) {
        // The low three bits pick the action. Actions 0, 1, 3 and 6 use and skip the next byte,
        // which reads as 0 when it is missing.
        const uint8_t op = data[i] & 7;
        const uint8_t arg = i + 1 < size ? data[i + 1] : 0;
        switch (op) {
        case 0:
            sim->ravx.WritePort(ravx::PortRegister::Command, arg);
            ++i;
            break;
        case 1:
            sim->ravx.WritePort(ravx::PortRegister::Data, arg);
            ++i;
            break;
        case 2:
            sim->ravx.ReadPort((data[i] & 8) ? ravx::PortRegister::Command : ravx::PortRegister::Data, arg);
            sim->m.ErrorCode = 0;
            break;
        case 3:
            // The row comes from bits 3 to 5 and the column from bits 0 to 2.
            sim->ravx.SetMatrixCell((arg >> 3) & 7, arg & 7, sim->Panel().Matrix[(arg >> 3) & 7][arg & 7] == '1');
            ++i;
            break;
        case 4: sim->ravx.ClickCtrl(); break;
        case 5: sim->ravx.SetShift(!sim->Panel().ShiftChecked); break;
        case 6: {
            // The three octal digits come from bits 0–2, 3–5 and 6–7 in that order, so the last
            // digit is at most 3.
            const char text[4] = {char('0' + (arg & 7)), char('0' + ((arg >> 3) & 7)), char('0' + (arg >> 6)), 0};
            sim->ravx.SetOctalEntry(text);
            ++i;
            break;
        }
        default:
            // Action 7 steps (data[i] >> 3) + 1 times, which is 1 to 32 steps, and puts IP back to
            // 0 whenever it leaves the program.
            for (int s = 0; s <= (data[i] >> 3); ++s) {
                sim->Step();
                if (sim->m.IP >= ravx::kStatementRows)
                    sim->m.IP = 0;
            }
            break;
        }
        ravx::fuzz::CheckInvariants(*sim);
    }
    return 0;
}
