// The decoded form of a statement, through the handler of its shape and
// through the generic dispatch, against its text: the same machine state,
// the same bus and host calls in the same order, for every mnemonic with
// every kind of operand from several machine states; the shapes that take a
// handler; and whole runs of the golden programs traced step by step both
// ways.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <sstream>

#include "tests/machine/Differential.h"
#include "tools/ravx-run/Runner.h"

using namespace ravx;

namespace {

std::vector<MachineState> States()
{
    std::vector<MachineState> states(4);
    states[0].Reset();
    states[0].SP = kStackEmpty;
    MachineState& mid = states[1];
    mid.Reset();
    mid.AX = 0x0190, mid.BX = 0x0014, mid.CX = 3, mid.DX = 0x8001, mid.DI = 0x07FE, mid.SI = 2;
    mid.ZF = mid.PF = mid.IF = true;
    mid.RefreshFlags();
    for (int a = 0; a < kRamCells; ++a)
        mid.Ram[a] = static_cast<uint16_t>(a * 7);
    mid.SP = 128;
    MachineState& high = states[2];
    high.Reset();
    high.AX = high.BX = high.CX = high.DX = high.DI = high.SI = 0xFFFF;
    high.SF = true;
    high.RefreshFlags();
    high.Ram.fill(0xFFFF);
    high.SP = 0;
    std::mt19937 rng(7);
    MachineState& random = states[3];
    random.Reset();
    for (uint16_t* r : {&random.AX, &random.BX, &random.CX, &random.DX, &random.DI, &random.SI})
        *r = static_cast<uint16_t>(rng() % 3200);
    for (auto& cell : random.Ram)
        cell = static_cast<uint16_t>(rng());
    random.SP = 255;
    random.InterruptAddress = 0x0A0;
    // at the edges: the sums carry out of a byte and a word, the signs turn,
    // LOOP ends, the stack is full, and both flags the jumps read are set
    MachineState edge;
    edge.Reset();
    edge.AX = 0x7FFF, edge.BX = 0x80FF, edge.CX = 1, edge.DX = 0x8000, edge.DI = 0, edge.SI = 0x00FF;
    edge.SF = edge.ZF = true;
    edge.RefreshFlags();
    edge.SP = 0xFFFF;
    edge.IP = 499;
    states.push_back(edge);
    return states;
}

}  // namespace

TEST(DecodedForm, EveryMnemonicWithEveryKindOfOperandAgreesWithTheText)
{
    const char* mnemonics[] = {"mov", "add", "sub", "inc", "dec", "cmp", "test", "and", "or", "xor", "not", "shl",
                               "shr", "rol", "ror", "xlat", "jmp", "jz", "je", "jnz", "jne", "ja", "jb", "jna",
                               "jnb", "jq", "jnq", "j", "loop", "call", "ret", "push", "pop", "pushf", "popf", "in",
                               "out", "cli", "sti", "nop", "iret", "intcall", "reset", "movs", "Mov"};
    const char* operands[] = {"",      "ax",     "al",      "ah",     "af",    "si",     "di",     "5",
                              "300",   "0ffh",   "-1",      "12345h", "098o",  "101b",   "[bx]",   "[ax]",
                              "[21h]", "[bx+1]", "[bx+90]", "[bx+si]", "[si-2]", "[ax+1]", "[[bx]]", "[bx",
                              "[al]",  "all",    "2ah",     "2bh",    "x",     "[bx+[si]]", "beep", "clearmem",
                              "copy_allmozu", "get_kol_dat", "[1-bx]", "[di+si+1]", "3070",
                              // the edges of the numbers, of the rows and of the ports
                              "0", "1", "255", "256", "-128", "65535", "65536", "7fffh", "8000h", "0ffffh",
                              "499", "500", "1f3h", "bl", "bh", "cx", "dh", "29h", "2ch", "42"};
    const auto states = States();
    // IN and OUT also where the device has moved to other ports
    const uint16_t anyPorts[] = {0x2A};
    const uint16_t ioPorts[] = {0x2A, 0x2C, 0xFFFF};
    for (const char* mn : mnemonics) {
        const bool io = std::string_view(mn) == "in" || std::string_view(mn) == "out";
        for (const char* a : operands)
            for (const char* b : operands) {
                std::string text = std::string(mn) + (*a ? std::string(" ") + a : "");
                if (*b)
                    text += std::string(",") + b;
                for (const uint16_t base :
                     io ? std::span<const uint16_t>(ioPorts) : std::span<const uint16_t>(anyPorts))
                    for (const MachineState& s : states)
                        ASSERT_EQ(differential::Compare(text, s, base), "") << "\"" << text << "\" port " << base;
            }
    }
    // the texts the student's spelling makes of them
    for (std::string_view text : {"", "   ", "mov ax , 1 0", "  nop", "movax,5", "mov ax,1,2", "MOV AX,[BX + 9 ]",
                                  "mov\tax,1", "mov ax,", "push all", "pop all", "call 0ah",
                                  "mov al,[bx+5ah]", "add [bx],ax", "add [di],300", "out 2ah,bl", "in al,2bh"}) {
        for (const MachineState& s : states)
            ASSERT_EQ(differential::Compare(text, s), "") << "\"" << text << "\"";
    }
    const std::string longText = "mov ax," + std::string(300, '1');
    for (const MachineState& s : states)
        ASSERT_EQ(differential::Compare(longText, s), "");
}

// The shapes a handler runs, and those left to the generic dispatch because
// their text leaves an error to report or their instruction a rule of its
// own; the table above shows that both run as the text does.
TEST(DecodedForm, TheCommonShapesTakeAHandler)
{
    const std::pair<const char*, Handler> cases[] = {
        {"mov ax,5", Handler::MovWordImm},      {"mov si,-1", Handler::MovWordImm},
        {"mov dx,0ffffh", Handler::MovWordImm}, {"mov ax,bx", Handler::MovWordReg},
        {"mov cx,af", Handler::MovWordReg},     {"mov di,bh", Handler::MovWordReg},
        {"mov al,0ffh", Handler::MovByteImm},   {"mov ah,-1", Handler::MovByteImm},
        {"mov bl,dh", Handler::MovByteReg},     {"add ax,300", Handler::AddWordImm},
        {"inc si", Handler::AddWordImm},        {"add bx,af", Handler::AddWordReg},
        {"add al,-1", Handler::AddByteImm},     {"inc ch", Handler::AddByteImm},
        {"add al,bh", Handler::AddByteReg},     {"sub cx,1", Handler::SubWordImm},
        {"dec cx", Handler::SubWordImm},        {"sub di,si", Handler::SubWordReg},
        {"dec al", Handler::SubByteImm},        {"sub dl,al", Handler::SubByteReg},
        {"and ax,0fh", Handler::AndWordImm},    {"and dx,al", Handler::AndWordReg},
        {"and al,-2", Handler::AndByteImm},     {"or bl,ah", Handler::OrByteReg},
        {"or cx,8000h", Handler::OrWordImm},    {"xor ax,ax", Handler::XorWordReg},
        {"xor ah,1", Handler::XorByteImm},      {"cmp al,5", Handler::CmpImm},
        {"cmp af,ax", Handler::CmpReg},         {"test di,8000h", Handler::TestImm},
        {"test al,bx", Handler::TestReg},       {"jmp 0", Handler::Jmp},
        {"jz 1f2h", Handler::Jcc},              {"jna 7", Handler::Jcc},
        {"jnq 7", Handler::Jcc},                {"loop 3", Handler::Loop},
        {"in al,2ah", Handler::In},             {"in al,29h", Handler::In},
        {"out 43,al", Handler::Out},            {"push af", Handler::Push},
        {"push bl", Handler::Push},             {"pop si", Handler::Pop},
        {"call 100", Handler::Call},            {"ret", Handler::Ret},
        // an error the text decides
        {"mov al,300", Handler::Generic},       {"mov ax,098o", Handler::Generic},
        {"add ax,bl", Handler::Generic},        {"add al,bx", Handler::Generic},
        {"add al,256", Handler::Generic},       {"mov af,1", Handler::Generic},
        {"inc af", Handler::Generic},           {"jmp 65536", Handler::Generic},
        {"loop", Handler::Generic},             {"in ah,2ah", Handler::Generic},
        {"out 2ah,al,", Handler::Generic},      {"foo ax,1", Handler::Generic},
        // a rule of the instruction's own, or a shape not among the common ones
        {"mov al,bx", Handler::Generic},        {"and di,1", Handler::Generic},
        {"xor al,300", Handler::Generic},       {"jq 5", Handler::Generic},
        {"j 5", Handler::Generic},              {"pop af", Handler::Generic},
        {"pop al", Handler::Generic},           {"push all", Handler::Generic},
        {"call beep", Handler::Generic},        {"jmp ax", Handler::Generic},
        {"in al,dx", Handler::Generic},         {"mov ax,[bx]", Handler::Generic},
        {"cmp 5,ax", Handler::Generic},         {"shl ax,1", Handler::Generic},
    };
    for (const auto& [text, kind] : cases) {
        auto d = std::make_unique<DecodedStatement>();
        Decode(text, *d);
        EXPECT_EQ(static_cast<int>(d->handler.kind), static_cast<int>(kind)) << "\"" << text << "\"";
    }
}

// Every golden program, with its events and firmware, traced both ways: the
// trace lines (registers, flags, port I/O, errors of every step) agree.
TEST(DecodedForm, EveryGoldenRunStepsAlikeBothWays)
{
    namespace fs = std::filesystem;
    const fs::path tmp = fs::temp_directory_path() / ("ravx-decoded-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    ASSERT_TRUE(fs::exists(fs::path(RAVX_GOLDEN_DIR) / "arithmetic" / "program.prg"));
    for (const auto& dir : fs::directory_iterator(RAVX_GOLDEN_DIR)) {
        if (!dir.is_directory())
            continue;
        std::vector<std::string> args;
        if (std::ifstream in(dir.path() / "args"); in)
            for (std::string a; in >> a;)
                args.push_back(a);
        if (fs::exists(dir.path() / "events"))
            args.insert(args.end(), {"--events", (dir.path() / "events").string()});
        if (fs::exists(dir.path() / "firmware.dmp"))
            args.insert(args.end(), {"--firmware", (dir.path() / "firmware.dmp").string()});
        args.push_back((dir.path() / "program.prg").string());
        std::string traces[2], states[2];
        for (int decoded = 0; decoded < 2; ++decoded) {
            auto with = args;
            const fs::path trace = tmp / (dir.path().filename().string() + std::to_string(decoded));
            with.insert(with.begin(), {"--trace", trace.string()});
            RunOptions options = ParseRunOptions(with);
            Runner runner(options);
            runner.sim().SetDecodedExecution(decoded == 1);
            const RunResult r = runner.Run();
            states[decoded] = runner.Json(r);
            std::ifstream t(trace);
            std::stringstream ss;
            ss << t.rdbuf();
            traces[decoded] = ss.str();
        }
        EXPECT_FALSE(traces[0].empty()) << dir.path();
        EXPECT_EQ(traces[0], traces[1]) << dir.path();
        EXPECT_EQ(states[0], states[1]) << dir.path();
    }
    fs::remove_all(tmp);
}
