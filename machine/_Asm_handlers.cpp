// The handlers of the common statement shapes. The shape is chosen when a
// row is decoded, with its registers and numbers resolved from the text, so
// running the row does only the work of that shape. Each handler does what
// the generic instruction does for that shape (machine/_Asm_data.cpp,
// machine/_Asm_control.cpp): the same flags from the same sums, the same
// calls of the bus and host in the same order. A shape whose text leaves an
// error to report, or whose instruction has a rule of its own for it, is
// never chosen and goes through the generic dispatch.
#include "machine/_Asm.h"
#include "machine/_Asm_decoded.h"
#include "machine/_Asm_operands.h"

namespace ravx {
namespace {

uint16_t MachineState::*memberOf(WordReg r)
{
    switch (r) {
    case WordReg::AX: return &MachineState::AX;
    case WordReg::BX: return &MachineState::BX;
    case WordReg::CX: return &MachineState::CX;
    case WordReg::DX: return &MachineState::DX;
    case WordReg::DI: return &MachineState::DI;
    case WordReg::SI: return &MachineState::SI;
    case WordReg::AF:
    case WordReg::None: break;
    }
    return &MachineState::AF;
}

// The register an operand names (AF and the byte registers included).
bool registerOf(const DecodedOperand& o, RegisterSlot& slot)
{
    if (o.bracket)
        return false;
    switch (o.plain.kind) {
    case SimpleOperand::Kind::Word: slot = {memberOf(o.plain.word), 0xFFFF, 0}; return true;
    case SimpleOperand::Kind::Byte: {
        // AL..DL and AH..DH follow AX..DX in the order of the word registers
        const WordReg base = static_cast<WordReg>(static_cast<int>(o.plain.byte) & 3);
        slot = {memberOf(base), 0xFF, static_cast<uint8_t>(isHigh(o.plain.byte) ? 8 : 0)};
        return true;
    }
    case SimpleOperand::Kind::Number: return false;
    }
    return false;
}

// The operand as a number the evaluator reads without error: with the limit
// of a byte for MOV into a byte register, of a word everywhere else.
bool numberOf(const DecodedOperand& o, bool byteLimit, NumberResult& n)
{
    if (o.bracket || o.plain.kind != SimpleOperand::Kind::Number)
        return false;
    n = byteLimit ? o.plain.asByte : o.plain.asWord;
    return n.code == 0;
}

// A number the evaluator counts as a word, which no byte register takes.
bool wordSized(const NumberResult& n) { return !n.negative && n.value > 255; }

bool isWordDestination(const DecodedOperand& o)
{
    const WordReg w = wordRegOf(o);
    return w != WordReg::None && w != WordReg::AF;
}
bool isByteRegister(const DecodedOperand& o) { return byteRegOf(o) != ByteReg::None; }

HandlerOperands with(Handler kind, uint16_t value = 0)
{
    HandlerOperands h;
    h.kind = kind;
    h.value = value;
    return h;
}

// The handlers of one instruction for a destination of one width.
struct Kinds {
    Handler imm, reg;
};

// A register or number source for the destination `d`; `takes` says which
// registers the instruction accepts there.
HandlerOperands withSource(const DecodedOperand& d, const DecodedOperand& s, Kinds kinds, bool byteLimit,
                           bool (*takes)(const DecodedOperand&))
{
    HandlerOperands h;
    NumberResult n;
    if (numberOf(s, byteLimit, n)) {
        if (isByteRegister(d) && wordSized(n))
            return {};
        h = with(kinds.imm, n.value);
    } else if (takes(s) && registerOf(s, h.src)) {
        h.kind = kinds.reg;
    } else {
        return {};
    }
    registerOf(d, h.dst);
    return h;
}

bool anyRegister(const DecodedOperand& o) { return !o.bracket && o.plain.kind != SimpleOperand::Kind::Number; }
bool anyWordRegister(const DecodedOperand& o) { return wordRegOf(o) != WordReg::None; }
bool isAxToDx(const DecodedOperand& o)
{
    const WordReg w = wordRegOf(o);
    return w == WordReg::AX || w == WordReg::BX || w == WordReg::CX || w == WordReg::DX;
}

// MOV: a word register (not AF) takes any register; a byte register takes a
// byte register or a number read against the byte limit.
HandlerOperands chooseMov(const DecodedOperand& d, const DecodedOperand& s)
{
    if (isWordDestination(d))
        return withSource(d, s, {Handler::MovWordImm, Handler::MovWordReg}, false, anyRegister);
    if (isByteRegister(d))
        return withSource(d, s, {Handler::MovByteImm, Handler::MovByteReg}, true, isByteRegister);
    return {};
}

// ADD and SUB: a word register (not AF) takes a number or a word register
// (AF too); a byte register a byte register or a number that is no word.
HandlerOperands chooseAddSub(const DecodedOperand& d, const DecodedOperand& s, Kinds word, Kinds byte)
{
    if (isWordDestination(d))
        return withSource(d, s, word, false, anyWordRegister);
    if (isByteRegister(d))
        return withSource(d, s, byte, false, isByteRegister);
    return {};
}

// AND, OR and XOR: of the word registers only AX..DX keep the result, and
// they take any register; a byte register keeps it from a byte register or
// a number that is no word.
HandlerOperands chooseLogic(const DecodedOperand& d, const DecodedOperand& s, Kinds word, Kinds byte)
{
    if (isAxToDx(d))
        return withSource(d, s, word, false, anyRegister);
    if (isByteRegister(d))
        return withSource(d, s, byte, false, isByteRegister);
    return {};
}

// INC and DEC: ADD and SUB of the number 1.
HandlerOperands chooseStep(const DecodedOperand& d, Kinds word, Kinds byte)
{
    if (!isWordDestination(d) && !isByteRegister(d))
        return {};
    HandlerOperands h = with(isByteRegister(d) ? byte.imm : word.imm, 1);
    registerOf(d, h.dst);
    return h;
}

// CMP and TEST: any register against a number or any register.
HandlerOperands chooseCompare(const DecodedOperand& a, const DecodedOperand& b, Kinds kinds)
{
    if (!anyRegister(a))
        return {};
    NumberResult n;
    HandlerOperands h;
    if (numberOf(b, false, n))
        h = with(kinds.imm, n.value);
    else if (registerOf(b, h.src))
        h.kind = kinds.reg;
    else
        return {};
    registerOf(a, h.dst);
    return h;
}

// The jumps, LOOP and CALL to a number: IP is set to the target minus one.
// A number is never the name of a built-in procedure of CALL.
HandlerOperands chooseJump(const DecodedOperand& t, Handler kind)
{
    NumberResult n;
    if (!numberOf(t, false, n))
        return {};
    return with(kind, static_cast<uint16_t>(n.value - 1));
}

// The conditions of the conditional jumps as a truth table over the flags.
template <class F>
constexpr uint8_t truthTable(F jump)
{
    uint8_t t = 0;
    for (int i = 0; i < 4; ++i)
        if (jump((i & 2) != 0, (i & 1) != 0))
            t = static_cast<uint8_t>(t | 1 << i);
    return t;
}
constexpr int jumpIndex(bool sf, bool zf) { return (sf ? 2 : 0) | (zf ? 1 : 0); }

// The condition a mnemonic names, read as the generic jump reads it; false
// for a mnemonic that names none (that jump leaves the flags alone).
bool conditionOf(std::string_view mn, uint8_t& table)
{
    const char second = mn.size() > 1 ? mn[1] : '\0';
    const char third = mn.size() > 2 ? mn[2] : '\0';
    switch (second) {
    case 'E':
    case 'Z': table = truthTable([](bool, bool zf) { return zf; }); return true;
    case 'A': table = truthTable([](bool sf, bool zf) { return !sf && !zf; }); return true;
    case 'B': table = truthTable([](bool sf, bool) { return sf; }); return true;
    case 'N':
        if (third == 'A')
            table = truthTable([](bool sf, bool zf) { return sf || zf; });
        else if (third == 'B')
            table = truthTable([](bool sf, bool zf) { return !sf || zf; });
        else if (third == 'E' || third == 'Z')
            table = truthTable([](bool, bool zf) { return !zf; });
        else
            table = 0;
        return true;
    default: return false;
    }
}

HandlerOperands chooseJcc(std::string_view mn, const DecodedOperand& t)
{
    uint8_t table;
    HandlerOperands h = chooseJump(t, Handler::Jcc);
    if (h.kind == Handler::Generic || !conditionOf(mn, table))
        return {};
    h.jumpWhen = table;
    return h;
}

// IN and OUT: AL and a numbered port; the device decodes the port when the
// statement runs, since its port base may change in between.
HandlerOperands choosePort(const DecodedOperand& port, const DecodedOperand& reg, Handler kind)
{
    NumberResult n;
    if (byteRegOf(reg) != ByteReg::AL || !numberOf(port, false, n))
        return {};
    return with(kind, n.value);
}

HandlerOperands choosePush(const DecodedOperand& x)
{
    HandlerOperands h;
    if (registerOf(x, h.src))
        h.kind = Handler::Push;
    return h;
}

// POP into AX..SI; other operands (AF, a byte register, anything) take the
// value off the stack without keeping it.
HandlerOperands choosePop(const DecodedOperand& x)
{
    HandlerOperands h;
    if (isWordDestination(x) && registerOf(x, h.dst))
        h.kind = Handler::Pop;
    return h;
}

// Any register, as a source.
uint16_t get(const MachineState& m, const RegisterSlot& r)
{
    return static_cast<uint16_t>((m.*r.word >> r.shift) & r.mask);
}

// A destination of a known width.
struct Word {
    static uint16_t get(const MachineState& m, const RegisterSlot& r) { return m.*r.word; }
    static void put(MachineState& m, const RegisterSlot& r, uint16_t v) { m.*r.word = v; }
    static constexpr uint16_t kSignAbove = 0x7FFF;
};
struct Byte {
    static uint16_t get(const MachineState& m, const RegisterSlot& r)
    {
        return static_cast<uint16_t>((m.*r.word >> r.shift) & 0xFF);
    }
    static void put(MachineState& m, const RegisterSlot& r, uint16_t v)
    {
        uint16_t& w = m.*r.word;
        w = static_cast<uint16_t>((w & ~(0xFF << r.shift)) | ((v & 0xFF) << r.shift));
    }
    static constexpr uint16_t kSignAbove = 0x7F;
};

// ADD, SUB, INC and DEC: the flags of the 16-bit result, the sign taken at
// the destination's width.
template <class W>
void addSub(MachineState& m, const RegisterSlot& d, uint16_t r)
{
    W::put(m, d, r);
    m.SetResultFlags(r == 0, r > W::kSignAbove, (r & 1) == 0);
}
template <class W>
void add(MachineState& m, const RegisterSlot& d, uint16_t y)
{
    addSub<W>(m, d, static_cast<uint16_t>(W::get(m, d) + y));
}
template <class W>
void sub(MachineState& m, const RegisterSlot& d, uint16_t y)
{
    addSub<W>(m, d, static_cast<uint16_t>(W::get(m, d) - y));
}

// AND, OR, XOR: the flags of the 16-bit result whatever the width.
template <class W>
void logic(MachineState& m, const RegisterSlot& d, uint16_t b)
{
    m.SetResultFlags(b == 0, (b & 0x8000) != 0, (b & 1) == 0);
    W::put(m, d, b);
}

void compare(MachineState& m, uint16_t x, uint16_t y)
{
    const int d = static_cast<int>(x) - static_cast<int>(y);
    m.SetResultFlags(d == 0, d < 0, d % 2 == 0);
}

void test(MachineState& m, uint16_t t)
{
    m.ZF = t == 0;
    m.SF = t > 0x7FFF;
    m.RefreshFlags();
}

}  // namespace

HandlerOperands ChooseHandler(const DecodedStatement& d)
{
    const DecodedOperand& a = d.op1;
    const DecodedOperand& b = d.op2;
    switch (d.op) {
    case Op::Mov: return chooseMov(a, b);
    case Op::Add:
        return chooseAddSub(a, b, {Handler::AddWordImm, Handler::AddWordReg},
                            {Handler::AddByteImm, Handler::AddByteReg});
    case Op::Sub:
        return chooseAddSub(a, b, {Handler::SubWordImm, Handler::SubWordReg},
                            {Handler::SubByteImm, Handler::SubByteReg});
    case Op::Inc:
        return chooseStep(a, {Handler::AddWordImm, Handler::AddWordReg}, {Handler::AddByteImm, Handler::AddByteReg});
    case Op::Dec:
        return chooseStep(a, {Handler::SubWordImm, Handler::SubWordReg}, {Handler::SubByteImm, Handler::SubByteReg});
    case Op::And:
        return chooseLogic(a, b, {Handler::AndWordImm, Handler::AndWordReg},
                           {Handler::AndByteImm, Handler::AndByteReg});
    case Op::Or:
        return chooseLogic(a, b, {Handler::OrWordImm, Handler::OrWordReg}, {Handler::OrByteImm, Handler::OrByteReg});
    case Op::Xor:
        return chooseLogic(a, b, {Handler::XorWordImm, Handler::XorWordReg},
                           {Handler::XorByteImm, Handler::XorByteReg});
    case Op::Cmp: return chooseCompare(a, b, {Handler::CmpImm, Handler::CmpReg});
    case Op::Test: return chooseCompare(a, b, {Handler::TestImm, Handler::TestReg});
    case Op::Jmp: return chooseJump(a, Handler::Jmp);
    case Op::Jcc: return chooseJcc(d.mnemonic, a);
    case Op::Loop: return chooseJump(a, Handler::Loop);
    case Op::Call: return chooseJump(a, Handler::Call);
    case Op::In: return choosePort(b, a, Handler::In);
    case Op::Out: return choosePort(a, b, Handler::Out);
    case Op::Push: return choosePush(a);
    case Op::Pop: return choosePop(a);
    case Op::Ret: return with(Handler::Ret);
    default: return {};
    }
}

void Interpreter::Execute(const DecodedStatement& d)
{
    const HandlerOperands& h = d.handler;
    m_.ErrorCode = 0;
    switch (h.kind) {
    case Handler::Generic: return ExecuteGeneric(d);
    case Handler::MovWordImm: Word::put(m_, h.dst, h.value); return clearFlags();
    case Handler::MovWordReg: Word::put(m_, h.dst, get(m_, h.src)); return clearFlags();
    case Handler::MovByteImm: Byte::put(m_, h.dst, h.value); return clearFlags();
    case Handler::MovByteReg: Byte::put(m_, h.dst, get(m_, h.src)); return clearFlags();
    case Handler::AddWordImm: return add<Word>(m_, h.dst, h.value);
    case Handler::AddWordReg: return add<Word>(m_, h.dst, get(m_, h.src));
    case Handler::AddByteImm: return add<Byte>(m_, h.dst, h.value);
    case Handler::AddByteReg: return add<Byte>(m_, h.dst, get(m_, h.src));
    case Handler::SubWordImm: return sub<Word>(m_, h.dst, h.value);
    case Handler::SubWordReg: return sub<Word>(m_, h.dst, get(m_, h.src));
    case Handler::SubByteImm: return sub<Byte>(m_, h.dst, h.value);
    case Handler::SubByteReg: return sub<Byte>(m_, h.dst, get(m_, h.src));
    case Handler::AndWordImm: return logic<Word>(m_, h.dst, Word::get(m_, h.dst) & h.value);
    case Handler::AndWordReg: return logic<Word>(m_, h.dst, Word::get(m_, h.dst) & get(m_, h.src));
    case Handler::AndByteImm: return logic<Byte>(m_, h.dst, Byte::get(m_, h.dst) & h.value);
    case Handler::AndByteReg: return logic<Byte>(m_, h.dst, Byte::get(m_, h.dst) & get(m_, h.src));
    case Handler::OrWordImm: return logic<Word>(m_, h.dst, Word::get(m_, h.dst) | h.value);
    case Handler::OrWordReg: return logic<Word>(m_, h.dst, Word::get(m_, h.dst) | get(m_, h.src));
    case Handler::OrByteImm: return logic<Byte>(m_, h.dst, Byte::get(m_, h.dst) | h.value);
    case Handler::OrByteReg: return logic<Byte>(m_, h.dst, Byte::get(m_, h.dst) | get(m_, h.src));
    case Handler::XorWordImm: return logic<Word>(m_, h.dst, Word::get(m_, h.dst) ^ h.value);
    case Handler::XorWordReg: return logic<Word>(m_, h.dst, Word::get(m_, h.dst) ^ get(m_, h.src));
    case Handler::XorByteImm: return logic<Byte>(m_, h.dst, Byte::get(m_, h.dst) ^ h.value);
    case Handler::XorByteReg: return logic<Byte>(m_, h.dst, Byte::get(m_, h.dst) ^ get(m_, h.src));
    case Handler::CmpImm: return compare(m_, get(m_, h.dst), h.value);
    case Handler::CmpReg: return compare(m_, get(m_, h.dst), get(m_, h.src));
    case Handler::TestImm: return test(m_, get(m_, h.dst) & h.value);
    case Handler::TestReg: return test(m_, get(m_, h.dst) & get(m_, h.src));
    case Handler::Jmp: m_.IP = h.value; return clearFlags();
    case Handler::Jcc:
        if ((h.jumpWhen >> jumpIndex(m_.SF, m_.ZF)) & 1)
            m_.IP = h.value;
        return clearFlags();
    case Handler::Loop:
        if (--m_.CX != 0)
            m_.IP = h.value;
        return;
    case Handler::In:
    case Handler::Out:
    case Handler::Push:
    case Handler::Pop:
    case Handler::Call:
    case Handler::Ret: return executeCalling(d);
    }
}

// The handlers that call the bus or the stack: apart, so that the others,
// run far more often, need no registers saved.
[[gnu::noinline]] void Interpreter::executeCalling(const DecodedStatement& d)
{
    const HandlerOperands& h = d.handler;
    switch (h.kind) {
    case Handler::In:
        if (const PortRegister target = ports_.DecodePort(h.value); target != PortRegister::None)
            setByte(m_, ByteReg::AL, ports_.ReadPort(target, static_cast<uint8_t>(m_.AX)));
        return clearFlags();
    case Handler::Out:
        ports_.Out(h.value, static_cast<uint8_t>(m_.AX));
        return clearFlags();
    case Handler::Push:
        if (push(get(m_, h.src)))
            clearFlags();
        return;
    case Handler::Pop: {
        uint16_t v;
        if (pop(v)) {
            m_.*h.dst.word = v;
            clearFlags();
        }
        return;
    }
    case Handler::Call:
        if (push(m_.IP)) {
            m_.IP = h.value;
            clearFlags();
        }
        return;
    case Handler::Ret: {
        uint16_t v;
        if (pop(v)) {
            m_.IP = v;
            clearFlags();
        }
        return;
    }
    default: break;
    }
}

}  // namespace ravx
