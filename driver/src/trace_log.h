// The driver's debug trace: formatted lines, each output line beginning with
// the trace's name and ": ", written to the kernel debugger, with level
// filtering and optional break points. Callable at up to DISPATCH_LEVEL; it
// allocates nothing per line.
#pragma once

#include "kernel.h"

class TraceLog {
 public:
  // Flags.
  static constexpr ULONG kToDebugger = 0x02;
  static constexpr ULONG kDoublePercent = 0x04;
  // Level 5 is never printed; a break threshold of 5 switches break points off.
  static constexpr LONG kSilentLevel = 5;
  // Process-wide line buffers.
  static constexpr ULONG kLineBuffers = 4;
  static constexpr ULONG kLineSize = 256;
  // The longest name kept in the prefix, so that a line always has room.
  static constexpr ULONG kMaxNameLength = 125;

  TraceLog(PCSTR name, ULONG flags, LONG outputThreshold, LONG breakThreshold);
  ~TraceLog();
  TraceLog(const TraceLog&) = delete;
  TraceLog& operator=(const TraceLog&) = delete;

  VOID Initialize(PCSTR name, ULONG nameLength);

  VOID Output(LONG level, PCSTR format, ...);
  VOID OutputV(LONG level, PCSTR format, va_list arguments);

  // Each writes at the current level and returns the trace, so writes chain.
  TraceLog& WriteString(PCSTR text);
  TraceLog& WriteNumber(ULONG number);
  TraceLog& WriteIrp(PIRP irp);
  TraceLog& operator<<(PCSTR text) { return WriteString(text); }
  TraceLog& operator<<(ULONG number) { return WriteNumber(number); }
  TraceLog& operator<<(LONG number) { return WriteNumber(ULONG(number)); }
  TraceLog& operator<<(PIRP irp) { return WriteIrp(irp); }

  VOID SetLevel(LONG level) { currentLevel_ = level; }
  VOID SetDecimalNumbers(BOOLEAN decimal) { decimalNumbers_ = decimal ? 1 : 0; }
  ULONG PrefixLength() const { return prefixLength_; }

 private:
  BOOLEAN Printed(LONG level) const;
  BOOLEAN Breaks(LONG level) const;

  ULONG flags_;
  LONG outputThreshold_;
  LONG breakThreshold_;
  PCHAR prefix_;
  ULONG prefixLength_;  // bytes, including the ": "
  BOOLEAN atLineStart_;  // read and written by concurrent writers: atomically
  LONG currentLevel_;
  ULONG decimalNumbers_;
  BOOLEAN prefixOwned_;
};

// Names of the minor codes, as the trace and the device class print them.
PCSTR PnpMinorName(UCHAR minor);  // the standard names of 0x00 to 0x18
PCSTR PowerMinorName(UCHAR minor);
PCSTR WmiMinorName(UCHAR minor);
PCSTR DevicePowerStateName(ULONG state);
PCSTR SystemPowerStateName(ULONG state);
