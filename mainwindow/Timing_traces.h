// What the timing diagram's traces show of a sample: each trace's value,
// its text and its name, shared by the window and its painting.
#pragma once

#include <QString>

#include "mainwindow/LineTrace.h"
#include "mainwindow/Program.h"
#include "mainwindow/Timing.h"

namespace ravx::timing {

// The value of a bus not driven: drawn at the middle level, "Z" as its value.
constexpr int kHighZ = -1;
constexpr int kNamesPad = 6;  // left and right of the names column's texts

inline bool isBus(TraceKind k)
{
    switch (k) {
    case TraceKind::D:
    case TraceKind::Ret:
    case TraceKind::S:
    case TraceKind::OutA:
    case TraceKind::OutB:
    case TraceKind::Fifo:
    case TraceKind::RamAddress:
    case TraceKind::Ip: return true;
    case TraceKind::Cs:
    case TraceKind::RetBit:
    case TraceKind::Int:
    case TraceKind::Bd:
    case TraceKind::Marks: return false;
    }
    return false;
}

// A trace's value in a sample: a number, 0 or 1 for a line, kHighZ for the
// bus not driven. The marks row: bit 0 an error window, bit 1 an interrupt.
inline int valueOf(TraceKind k, int bit, const LineSample& s)
{
    switch (k) {
    case TraceKind::D: return s.DFloating() ? kHighZ : s.D;
    case TraceKind::Cs: return s.Cs();
    case TraceKind::Ret: return s.Ret;
    case TraceKind::RetBit: return (s.Ret >> bit) & 1;
    case TraceKind::S: return s.S;
    case TraceKind::OutA: return s.OutA;
    case TraceKind::OutB: return s.OutB;
    case TraceKind::Int: return s.Int();
    case TraceKind::Bd: return s.Bd();
    case TraceKind::Fifo: return s.Fifo;
    case TraceKind::RamAddress: return s.RamAddress;
    case TraceKind::Ip: return s.Ip;
    case TraceKind::Marks: return (s.Error() ? 1 : 0) | (s.Interrupt() ? 2 : 0);
    }
    return 0;
}

inline QString valueText(TraceKind k, int value)
{
    if (value == kHighZ)
        return QStringLiteral("Z");
    switch (k) {
    case TraceKind::D:
    case TraceKind::Ret: return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
    case TraceKind::Ip: return QString::fromStdString(RowAddressText(value));
    case TraceKind::Fifo: return QString::number(value);
    case TraceKind::Marks: return value == 0 ? QString() : value == 1 ? QStringLiteral("ош.") : QStringLiteral("прер.");
    default: return QString::number(value, 16).toUpper();
    }
}

inline QString nameOf(TraceKind k, int bit, bool retExpanded)
{
    switch (k) {
    case TraceKind::D: return QStringLiteral("D7..D0");
    case TraceKind::Cs: return QStringLiteral("CS");
    case TraceKind::Ret: return (retExpanded ? QStringLiteral("▾") : QStringLiteral("▸")) + QStringLiteral("RET7..0");
    case TraceKind::RetBit: return QStringLiteral(" RET%1").arg(bit);
    case TraceKind::S: return QStringLiteral("S3..S0");
    case TraceKind::OutA: return QStringLiteral("OUTA3..0");
    case TraceKind::OutB: return QStringLiteral("OUTB3..0");
    case TraceKind::Int: return QStringLiteral("INT");
    case TraceKind::Bd: return QStringLiteral("^BD");
    case TraceKind::Fifo: return QStringLiteral("МОЗУ");
    case TraceKind::RamAddress: return QStringLiteral("RGA");
    case TraceKind::Ip: return QStringLiteral("IP");
    case TraceKind::Marks: return QStringLiteral("События");
    }
    return {};
}

}  // namespace ravx::timing
