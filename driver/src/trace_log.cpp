/*
 * Formats trace messages into one of a fixed set of shared line buffers and sends them to the
 * debugger with the trace's name as a prefix. OutputV claims a free buffer with an interlocked
 * exchange and formats the text after the prefix. It can double every "%" so the line can serve as
 * DbgPrint's format, and it leaves out the prefix when the previous output did not end a line. The
 * stream-style writers all go through Output at the current level, and the name tables turn
 * request and power codes into text for WriteIrp.
 */
#include "trace_log.h"

#include "pool.h"

namespace {

// The line buffers, each claimed by one writer from formatting to output.
char g_lines[TraceLog::kLineBuffers][TraceLog::kLineSize];
LONG g_lineBusy[TraceLog::kLineBuffers];

// Takes the first buffer whose busy flag moves from 0 to 1, or gives -1 when every buffer is
// taken.
LONG ClaimLine() {
  for (ULONG i = 0; i < TraceLog::kLineBuffers; ++i)
    if (InterlockedCompareExchange(&g_lineBusy[i], 1, 0) == 0) return LONG(i);
  return -1;
}

VOID ReleaseLine(LONG line) { InterlockedExchange(&g_lineBusy[line], 0); }

// Doubles every "%" of the line in place, so that the debugger prints it as
// it stands. What no longer fits is cut at the end of the buffer, and never
// between the two characters of a pair. Returns the new length; *mark is
// moved from an offset in the old text to the same place in the new one.
ULONG DoublePercents(char* line, ULONG length, ULONG* mark) {
  // One character is kept back for the terminator.
  const ULONG limit = TraceLog::kLineSize - 1;
  ULONG kept = 0;
  ULONG doubled = 0;
  ULONG newMark = 0;
  BOOLEAN markSet = FALSE;
  for (; kept < length; ++kept) {
    if (kept == *mark) {
      newMark = doubled;
      markSet = TRUE;
    }
    const ULONG width = line[kept] == '%' ? 2 : 1;
    // The cut falls before a "%" whose pair no longer fits, so no single "%" is left at the end.
    if (doubled + width > limit) break;
    doubled += width;
  }
  *mark = markSet ? newMark : doubled;
  line[doubled] = 0;
  ULONG to = doubled;
  // The copy runs backwards because the text grows in place, and a forward copy would overwrite
  // characters not yet moved. For "a%b" with mark 2, the result is "a%%b" with length 4 and mark
  // 3.
  for (ULONG from = kept; from-- > 0;) {
    line[--to] = line[from];
    if (line[from] == '%') line[--to] = '%';
  }
  return doubled;
}

PCSTR NameOr(PCSTR const* names, ULONG count, ULONG index, PCSTR unknown) {
  // Both an index past the table and a null entry give the unknown text.
  return index < count && names[index] != nullptr ? names[index] : unknown;
}

constexpr PCSTR kUnknownMinor = "<unknown minor function>";

// Indexed by the minor code; the null at position 14 is a code with no name here.
PCSTR const kPnpMinors[] = {
    "IRP_MN_START_DEVICE",
    "IRP_MN_QUERY_REMOVE_DEVICE",
    "IRP_MN_REMOVE_DEVICE",
    "IRP_MN_CANCEL_REMOVE_DEVICE",
    "IRP_MN_STOP_DEVICE",
    "IRP_MN_QUERY_STOP_DEVICE",
    "IRP_MN_CANCEL_STOP_DEVICE",
    "IRP_MN_QUERY_DEVICE_RELATIONS",
    "IRP_MN_QUERY_INTERFACE",
    "IRP_MN_QUERY_CAPABILITIES",
    "IRP_MN_QUERY_RESOURCES",
    "IRP_MN_QUERY_RESOURCE_REQUIREMENTS",
    "IRP_MN_QUERY_DEVICE_TEXT",
    "IRP_MN_FILTER_RESOURCE_REQUIREMENTS",
    nullptr,
    "IRP_MN_READ_CONFIG",
    "IRP_MN_WRITE_CONFIG",
    "IRP_MN_EJECT",
    "IRP_MN_SET_LOCK",
    "IRP_MN_QUERY_ID",
    "IRP_MN_QUERY_PNP_DEVICE_STATE",
    "IRP_MN_QUERY_BUS_INFORMATION",
    "IRP_MN_DEVICE_USAGE_NOTIFICATION",
    "IRP_MN_SURPRISE_REMOVAL",
    "IRP_MN_QUERY_LEGACY_BUS_INFORMATION",
};

// Indexed by the minor code, 0 through 3.
PCSTR const kPowerMinors[] = {"IRP_MN_WAIT_WAKE", "IRP_MN_POWER_SEQUENCE", "IRP_MN_SET_POWER", "IRP_MN_QUERY_POWER"};

PCSTR const kWmiMinors[] = {
    "IRP_MN_QUERY_ALL_DATA",   "IRP_MN_QUERY_SINGLE_INSTANCE", "IRP_MN_CHANGE_SINGLE_INSTANCE",
    "IRP_MN_CHANGE_SINGLE_ITEM", "IRP_MN_ENABLE_EVENTS",       "IRP_MN_DISABLE_EVENTS",
    "IRP_MN_ENABLE_COLLECTION", "IRP_MN_DISABLE_COLLECTION",   "IRP_MN_REGINFO",
    "IRP_MN_EXECUTE_METHOD",
};

// Indexed by the enumerator's numeric value.
PCSTR const kDeviceStates[] = {"PowerDeviceUnspecified", "PowerDeviceD0", "PowerDeviceD1",
                               "PowerDeviceD2",          "PowerDeviceD3", "PowerDeviceMaximum"};

PCSTR const kSystemStates[] = {"PowerSystemUnspecified", "PowerSystemWorking",  "PowerSystemSleeping1",
                               "PowerSystemSleeping2",   "PowerSystemSleeping3", "PowerSystemHibernate",
                               "PowerSystemShutdown",    "PowerSystemMaximum"};

template <ULONG N>
constexpr ULONG CountOf(PCSTR const (&)[N]) {
  return N;
}

}  // namespace

PCSTR PnpMinorName(UCHAR minor) { return NameOr(kPnpMinors, CountOf(kPnpMinors), minor, kUnknownMinor); }
PCSTR PowerMinorName(UCHAR minor) { return NameOr(kPowerMinors, CountOf(kPowerMinors), minor, kUnknownMinor); }
PCSTR WmiMinorName(UCHAR minor) { return NameOr(kWmiMinors, CountOf(kWmiMinors), minor, kUnknownMinor); }
PCSTR DevicePowerStateName(ULONG state) {
  return NameOr(kDeviceStates, CountOf(kDeviceStates), state, "<unknown device power state>");
}
PCSTR SystemPowerStateName(ULONG state) {
  return NameOr(kSystemStates, CountOf(kSystemStates), state, "<unknown system power state>");
}

// ---------------------------------------------------------------------------

TraceLog::TraceLog(PCSTR name, ULONG flags, LONG outputThreshold, LONG breakThreshold)
    : flags_(flags), outputThreshold_(outputThreshold), breakThreshold_(breakThreshold), prefix_(nullptr),
      prefixLength_(0), atLineStart_(TRUE), currentLevel_(0), decimalNumbers_(0), prefixOwned_(FALSE) {
  ULONG length = 0;
  if (name != nullptr)
    while (name[length] != 0) ++length;
  Initialize(name, length);
}

TraceLog::~TraceLog() {
  if (prefixOwned_) PoolDelete(prefix_);
}

VOID TraceLog::Initialize(PCSTR name, ULONG nameLength) {
  // A null or empty name leaves the trace without a prefix.
  if (nameLength == 0) return;
  if (nameLength > kMaxNameLength) nameLength = kMaxNameLength;
  // The block holds the name, ": " and the terminator, with one byte spare.
  prefix_ = static_cast<PCHAR>(PoolNew(nameLength + 4));
  if (prefix_ == nullptr) {
    prefixLength_ = 0;
    return;
  }
  RtlCopyMemory(prefix_, name, nameLength);
  prefix_[nameLength] = ':';
  prefix_[nameLength + 1] = ' ';
  prefix_[nameLength + 2] = 0;
  prefixLength_ = nameLength + 2;
  prefixOwned_ = TRUE;
}

BOOLEAN TraceLog::Printed(LONG level) const {
  // Level 0 prints whatever the output threshold is; kSilentLevel itself never prints.
  return (level == 0 || level >= outputThreshold_) && level != kSilentLevel;
}

BOOLEAN TraceLog::Breaks(LONG level) const {
  // A silent break threshold turns breaking off entirely; otherwise level 0 always breaks.
  return breakThreshold_ != kSilentLevel && (level == 0 || level >= breakThreshold_);
}

VOID TraceLog::Output(LONG level, PCSTR format, ...) {
  va_list arguments;
  va_start(arguments, format);
  OutputV(level, format, arguments);
  va_end(arguments);
}

VOID TraceLog::OutputV(LONG level, PCSTR format, va_list arguments) {
  // The buffer is claimed even when nothing prints, and when every buffer is busy the whole
  // message is dropped, breakpoint included.
  const LONG line = ClaimLine();
  if (line < 0) {
    DbgPrint("TraceLog: Dropping a trace message due to lack of buffer space\n");
    return;
  }
  if (Printed(level)) {
    char* buffer = g_lines[line];
    const ULONG room = kLineSize - prefixLength_;
    const int written = _vsnprintf(buffer + prefixLength_, room, format, arguments);
    ULONG length;
    // A negative or too-large count means the text was cut, so the length runs up to the final
    // terminator.
    if (written < 0 || ULONG(written) >= room) {
      buffer[kLineSize - 1] = 0;  // cut to the buffer
      length = room - 1;
    } else {
      length = ULONG(written);
    }
    // The prefix goes in after formatting, in front of the text already written at its offset.
    if (prefixLength_ != 0) RtlCopyMemory(buffer, prefix_, prefixLength_);
    // A message that continues an unfinished line is printed from the text start, without the
    // prefix.
    const BOOLEAN continued = !__atomic_load_n(&atLineStart_, __ATOMIC_RELAXED);
    const BOOLEAN endsLine = length != 0 && buffer[prefixLength_ + length - 1] == '\n';
    if (flags_ & kToDebugger) {
      ULONG start = prefixLength_;
      if (flags_ & kDoublePercent) {
        // start follows the doubling, since a "%" in the prefix would shift where the text begins.
        DoublePercents(buffer, prefixLength_ + length, &start);
        DbgPrint(continued ? buffer + start : buffer);
      } else {
        // Without doubling the text is never used as a format.
        DbgPrint("%s", continued ? buffer + start : buffer);
      }
    }
    // The next message counts as a continuation unless this one ended with a newline.
    __atomic_store_n(&atLineStart_, endsLine, __ATOMIC_RELAXED);
  }
  if (Breaks(level)) DbgBreakPoint();
  ReleaseLine(line);
}

TraceLog& TraceLog::WriteString(PCSTR text) {
  Output(currentLevel_, "%s", text);
  return *this;
}

TraceLog& TraceLog::WriteNumber(ULONG number) {
  // Numbers print as eight hex digits unless decimal output is set.
  Output(currentLevel_, decimalNumbers_ ? "%u" : "0x%08lx", number);
  return *this;
}

TraceLog& TraceLog::WriteIrp(PIRP irp) {
  PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
  const UCHAR major = stack->MajorFunction;
  const UCHAR minor = stack->MinorFunction;
  const ULONG flags = irp->Flags;
  Output(currentLevel_, "IRP: Major=0x%x", ULONG(major));
  switch (major) {
    case IRP_MJ_PNP:
      // Here only minors up to IRP_MN_SURPRISE_REMOVAL are looked up by name.
      Output(currentLevel_, " Minor=%s (0x%x) Flags=0x%x\n", minor <= IRP_MN_SURPRISE_REMOVAL ? PnpMinorName(minor) : kUnknownMinor,
             ULONG(minor), flags);
      break;
    case IRP_MJ_POWER:
      Output(currentLevel_, " Minor=%s (0x%x) Flags=0x%x  ", PowerMinorName(minor), ULONG(minor), flags);
      if (minor == IRP_MN_SET_POWER || minor == IRP_MN_QUERY_POWER) {
        // Read as a number: a request may carry a state that no enumerator names.
        ULONG type, state;
        // The type and state are copied out as plain numbers, so a value outside the named
        // enumerators still reaches the lookup, which gives the unknown text.
        RtlCopyMemory(&type, &stack->Parameters.Power.Type, sizeof type);
        RtlCopyMemory(&state, &stack->Parameters.Power.State, sizeof state);
        Output(currentLevel_, "%s\n", type == DevicePowerState ? DevicePowerStateName(state) : SystemPowerStateName(state));
      }
      break;
    case IRP_MJ_SYSTEM_CONTROL:
      Output(currentLevel_, " Minor=%s (0x%x) Flags=0x%x\n", WmiMinorName(minor), ULONG(minor), flags);
      break;
    default:
      Output(currentLevel_, "  Minor=0x%x Flags=0x%x\n", ULONG(minor), flags);
      if (major == IRP_MJ_READ || major == IRP_MJ_WRITE) {
        // A write's length is read through the read parameters, which share its layout.
        Output(currentLevel_, " Length=0x%x\n", stack->Parameters.Read.Length);
      } else if (major == IRP_MJ_DEVICE_CONTROL || major == IRP_MJ_INTERNAL_DEVICE_CONTROL) {
        Output(currentLevel_, " Code=0x%x InputSize=0x%x OutputSize=0x%x\n", stack->Parameters.DeviceIoControl.IoControlCode,
               stack->Parameters.DeviceIoControl.InputBufferLength, stack->Parameters.DeviceIoControl.OutputBufferLength);
      }
      break;
  }
  return *this;
}
