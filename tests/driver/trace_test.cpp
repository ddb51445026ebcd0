// The trace: prefix once per output line, request descriptions, numbers,
// literal percent signs, truncation, levels and break points, and the four
// line buffers shared by concurrent writers.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "kernel_fixture.h"
#include "trace_log.h"

namespace {

// Without kToDebugger nothing is printed. Without kDoublePercent, text containing "%%" is printed
// exactly as written.
constexpr ULONG kTheTraceFlags = TraceLog::kToDebugger | TraceLog::kDoublePercent;
// The name passed to TraceLog followed by ": ", which is 21 characters here.
const std::string kPrefix = "Qavir6_SerialDriver: ";

class TraceTest : public KernelTest {};

// A request with one stack location, as a driver sees it.
struct Request {
  // Allocated before the constructor body runs. IoSetNextIrpStackLocation then makes the single
  // location current, so Stack() returns it.
  PIRP irp = IoAllocateIrp(1, FALSE);
  Request(UCHAR major, UCHAR minor, ULONG flags = 0) {
    IoSetNextIrpStackLocation(irp);
    Stack()->MajorFunction = major;
    Stack()->MinorFunction = minor;
    irp->Flags = flags;
  }
  ~Request() { IoFreeIrp(irp); }
  PIO_STACK_LOCATION Stack() const { return IoGetCurrentIrpStackLocation(irp); }
};

// Pieces written with several << calls share a line, so the prefix appears only where a line
// starts.
TEST_F(TraceTest, EachOutputLineBeginsWithThePrefixOnce) {
  TraceLog trace("Qavir6_SerialDriver", kTheTraceFlags, 0, TraceLog::kSilentLevel);
  Request create(IRP_MJ_CREATE, 0);
  trace << "AddDevice called\n";
  // The description of a create request ends its own line, so the "\n" written after it becomes an
  // empty prefixed line.
  trace << "Entering Qavir6_SerialDevice::Create, " << create.irp << "\n";
  trace << "Qavir6_SerialDevice::Create Status " << ULONG(STATUS_SUCCESS) << "\n";
  EXPECT_EQ(qvk::DebuggerOutput(),
            kPrefix + "AddDevice called\n" +
            kPrefix + "Entering Qavir6_SerialDevice::Create, IRP: Major=0x0  Minor=0x0 Flags=0x0\n" +
            kPrefix + "\n" +  // the line feed after a description that ends its own line
            kPrefix + "Qavir6_SerialDevice::Create Status 0x00000000\n");
}

struct IrpCase {
  const char* name;
  UCHAR major, minor;
  ULONG flags;
  std::function<void(PIO_STACK_LOCATION)> parameters;
  const char* expected;  // after "T: "; later lines carry their own prefix
};

void PrintTo(const IrpCase& c, std::ostream* os) { *os << c.name; }

class DescribesRequests : public TraceTest, public ::testing::WithParamInterface<IrpCase> {};

TEST_P(DescribesRequests, WriteIrp) {
  const IrpCase& c = GetParam();
  TraceLog trace("T", kTheTraceFlags, 0, TraceLog::kSilentLevel);
  Request request(c.major, c.minor, c.flags);
  // Fills in the parameters of the stack location before the description is written; a case with
  // no function leaves them zero.
  if (c.parameters) c.parameters(request.Stack());
  trace.WriteIrp(request.irp);
  trace << "|\n";  // ends a line the description left open, or makes a line of its own
  EXPECT_EQ(qvk::DebuggerOutput(), std::string("T: ") + c.expected);
}

// The state is stored as the number it is, named by an enumerator or not.
void DevicePower(PIO_STACK_LOCATION s, ULONG state) {
  s->Parameters.Power.Type = DevicePowerState;
  memcpy(&s->Parameters.Power.State, &state, sizeof state);
}
void SystemPower(PIO_STACK_LOCATION s, ULONG state) {
  s->Parameters.Power.Type = SystemPowerState;
  memcpy(&s->Parameters.Power.State, &state, sizeof state);
}

// A one-digit major is followed by two spaces and a two-digit one by one space, so Minor lines up.
// Reads and writes add the length; both device-control kinds add code and sizes. PnP, power and
// system-control minors are named, or shown as unknown with their hex value. Set-power and
// query-power add the state, and wait-wake and unknown power minors leave the line open.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescribesRequests,
    ::testing::Values(
        IrpCase{"Read", IRP_MJ_READ, 0, 0, [](auto s) { s->Parameters.Read.Length = 0x10; },
                "IRP: Major=0x3  Minor=0x0 Flags=0x0\nT:  Length=0x10\nT: |\n"},
        IrpCase{"Write", IRP_MJ_WRITE, 0, IRP_BUFFERED_IO, [](auto s) { s->Parameters.Write.Length = 0x4000; },
                "IRP: Major=0x4  Minor=0x0 Flags=0x10\nT:  Length=0x4000\nT: |\n"},
        IrpCase{"DeviceControl", IRP_MJ_DEVICE_CONTROL, 0, 0,
                [](auto s) {
                  s->Parameters.DeviceIoControl.IoControlCode = 0x320;
                  s->Parameters.DeviceIoControl.InputBufferLength = 4;
                },
                "IRP: Major=0xe  Minor=0x0 Flags=0x0\nT:  Code=0x320 InputSize=0x4 OutputSize=0x0\nT: |\n"},
        IrpCase{"InternalDeviceControl", IRP_MJ_INTERNAL_DEVICE_CONTROL, 0, 0,
                [](auto s) { s->Parameters.DeviceIoControl.IoControlCode = 0x220003; },
                "IRP: Major=0xf  Minor=0x0 Flags=0x0\nT:  Code=0x220003 InputSize=0x0 OutputSize=0x0\nT: |\n"},
        IrpCase{"Cleanup", IRP_MJ_CLEANUP, 0, 0, nullptr, "IRP: Major=0x12  Minor=0x0 Flags=0x0\nT: |\n"},
        IrpCase{"PnpStart", IRP_MJ_PNP, IRP_MN_START_DEVICE, 0, nullptr,
                "IRP: Major=0x1b Minor=IRP_MN_START_DEVICE (0x0) Flags=0x0\nT: |\n"},
        IrpCase{"PnpSurpriseRemoval", IRP_MJ_PNP, IRP_MN_SURPRISE_REMOVAL, 0, nullptr,
                "IRP: Major=0x1b Minor=IRP_MN_SURPRISE_REMOVAL (0x17) Flags=0x0\nT: |\n"},
        IrpCase{"PnpMinor0E", IRP_MJ_PNP, 0x0E, 0, nullptr,
                "IRP: Major=0x1b Minor=<unknown minor function> (0xe) Flags=0x0\nT: |\n"},
        IrpCase{"PnpLegacyBusInformation", IRP_MJ_PNP, IRP_MN_QUERY_LEGACY_BUS_INFORMATION, 0, nullptr,
                "IRP: Major=0x1b Minor=<unknown minor function> (0x18) Flags=0x0\nT: |\n"},
        IrpCase{"PowerSetDevice", IRP_MJ_POWER, IRP_MN_SET_POWER, 0, [](auto s) { DevicePower(s, PowerDeviceD3); },
                "IRP: Major=0x16 Minor=IRP_MN_SET_POWER (0x2) Flags=0x0  PowerDeviceD3\nT: |\n"},
        IrpCase{"PowerQuerySystem", IRP_MJ_POWER, IRP_MN_QUERY_POWER, 0, [](auto s) { SystemPower(s, PowerSystemHibernate); },
                "IRP: Major=0x16 Minor=IRP_MN_QUERY_POWER (0x3) Flags=0x0  PowerSystemHibernate\nT: |\n"},
        IrpCase{"PowerUnknownDeviceState", IRP_MJ_POWER, IRP_MN_SET_POWER, 0, [](auto s) { DevicePower(s, 9); },
                "IRP: Major=0x16 Minor=IRP_MN_SET_POWER (0x2) Flags=0x0  <unknown device power state>\nT: |\n"},
        IrpCase{"PowerUnknownSystemState", IRP_MJ_POWER, IRP_MN_SET_POWER, 0, [](auto s) { SystemPower(s, 8); },
                "IRP: Major=0x16 Minor=IRP_MN_SET_POWER (0x2) Flags=0x0  <unknown system power state>\nT: |\n"},
        IrpCase{"PowerWaitWakeLeavesTheLineOpen", IRP_MJ_POWER, IRP_MN_WAIT_WAKE, 0, nullptr,
                "IRP: Major=0x16 Minor=IRP_MN_WAIT_WAKE (0x0) Flags=0x0  |\n"},
        IrpCase{"PowerUnknownMinor", IRP_MJ_POWER, 7, 0, nullptr,
                "IRP: Major=0x16 Minor=<unknown minor function> (0x7) Flags=0x0  |\n"},
        IrpCase{"SystemControl", IRP_MJ_SYSTEM_CONTROL, IRP_MN_EXECUTE_METHOD, 0, nullptr,
                "IRP: Major=0x17 Minor=IRP_MN_EXECUTE_METHOD (0x9) Flags=0x0\nT: |\n"},
        IrpCase{"SystemControlUnknown", IRP_MJ_SYSTEM_CONTROL, 0x0A, 0, nullptr,
                "IRP: Major=0x17 Minor=<unknown minor function> (0xa) Flags=0x0\nT: |\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TraceTest, NumbersAsTheDriverPrintsThem) {
  TraceLog trace("T", kTheTraceFlags, 0, TraceLog::kSilentLevel);
  // Numbers default to 0x and eight hex digits. The LONG -1 shows its bit pattern 0xffffffff, and
  // 0 shows as 0x00000000.
  trace << ULONG(STATUS_INSUFFICIENT_RESOURCES) << " " << ULONG(0) << " " << LONG(-1) << "\n";
  // Decimal mode prints 12 as plain 12, with no padding.
  trace.SetDecimalNumbers(TRUE);
  trace << ULONG(12) << "\n";
  EXPECT_EQ(qvk::DebuggerOutput(), "T: 0xc000009a 0x00000000 0xffffffff\nT: 12\n");
}

struct TextCase {
  const char* name;
  ULONG flags;
  std::function<void(TraceLog&)> write;
  std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class PrintsText : public TraceTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(PrintsText, AsWritten) {
  TraceLog trace("Qavir6_SerialDriver", GetParam().flags, 0, TraceLog::kSilentLevel);
  GetParam().write(trace);
  EXPECT_EQ(qvk::DebuggerOutput(), GetParam().expected);
}

// With the 21-character prefix, 21 + 234 = 255 characters fill a line. Text beyond that is cut.
const std::string kRoom(234, 'x');  // what a line holds after the prefix

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintsText,
    ::testing::Values(
        TextCase{"PercentSignsShownLiterally", kTheTraceFlags, [](TraceLog& t) { t << "50% of 100%\n"; },
                 kPrefix + "50% of 100%\n"},
        TextCase{"PercentInAFormat", kTheTraceFlags, [](TraceLog& t) { t.Output(0, "%d%% done %s\n", 5, "100%"); },
                 kPrefix + "5% done 100%\n"},
        TextCase{"FormatLettersInTextStayText", kTheTraceFlags, [](TraceLog& t) { t << "a %s %d %n\n"; },
                 kPrefix + "a %s %d %n\n"},
        TextCase{"WithoutDoublingTextIsNeverAFormat", TraceLog::kToDebugger, [](TraceLog& t) { t << "a %s %d %%\n"; },
                 kPrefix + "a %s %d %%\n"},
        TextCase{"WithoutTheDebuggerFlagNothingIsPrinted", TraceLog::kDoublePercent, [](TraceLog& t) { t << "x\n"; }, ""},
        TextCase{"ALineThatFillsTheBuffer", kTheTraceFlags, [](TraceLog& t) { t << kRoom.c_str(); }, kPrefix + kRoom},
        TextCase{"ALongLineIsCut", kTheTraceFlags,
                 [](TraceLog& t) {
                   // 300 x's are cut to 234. The cut drops the line feed, so the next write
                   // continues this line without a new prefix.
                   t << (std::string(300, 'x') + "\n").c_str();
                   t << "next\n";  // the cut line lost its line feed: this one continues it
                 },
                 kPrefix + kRoom + "next\n"},
        TextCase{"APercentThatFitsOnlyHalfIsDropped", kTheTraceFlags,
                 [](TraceLog& t) { t << (std::string(233, 'a') + "%").c_str(); }, kPrefix + std::string(233, 'a')},
        TextCase{"APercentThatFitsIsKept", kTheTraceFlags,
                 [](TraceLog& t) { t << (std::string(232, 'a') + "%").c_str(); }, kPrefix + std::string(232, 'a') + "%"},
        TextCase{"OnlyWholePairsOfDoubledPercents", kTheTraceFlags,
                 [](TraceLog& t) { t << std::string(200, '%').c_str(); }, kPrefix + std::string(117, '%')}),
    [](const auto& info) { return std::string(info.param.name); });

struct LevelCase {
  LONG outputThreshold, breakThreshold, level;
  bool printed, breaks;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << "thresholds " << c.outputThreshold << "/" << c.breakThreshold << " level " << c.level;
}

class Levels : public TraceTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(Levels, PrintAndBreakAsTheThresholdsSay) {
  const LevelCase& c = GetParam();
  TraceLog trace("T", kTheTraceFlags, c.outputThreshold, c.breakThreshold);
  trace.SetLevel(c.level);
  trace << "line\n";
  EXPECT_EQ(qvk::DebuggerOutput(), c.printed ? "T: line\n" : "");
  EXPECT_EQ(qvk::BreakpointCount(), c.breaks ? 1u : 0u);
}

// With thresholds 0/5, levels 0 and 4 print and 5 does not. With 3/3, level 1 neither prints nor
// breaks, levels 0, 3 and 4 print and break, and level 5 breaks without printing.
INSTANTIATE_TEST_SUITE_P(Cases, Levels,
                         ::testing::Values(LevelCase{0, 5, 0, true, false}, LevelCase{0, 5, 4, true, false},
                                           LevelCase{0, 5, 5, false, false},  // level 5 is never printed
                                           LevelCase{3, 3, 0, true, true}, LevelCase{3, 3, 1, false, false},
                                           LevelCase{3, 3, 3, true, true}, LevelCase{3, 3, 4, true, true},
                                           LevelCase{3, 3, 5, false, true}));  // a break point even unprinted

TEST_F(TraceTest, WithoutPoolForThePrefixLinesHaveNone) {
  // The tagged allocation that would hold the prefix fails, so PrefixLength is 0 and lines are
  // printed bare.
  qvk::FailPoolAllocation(1, kWdmTag);
  TraceLog trace("Qavir6_SerialDriver", kTheTraceFlags, 0, TraceLog::kSilentLevel);
  EXPECT_EQ(trace.PrefixLength(), 0u);
  trace << "AddDevice called\n";
  EXPECT_EQ(qvk::DebuggerOutput(), "AddDevice called\n");
}

TEST_F(TraceTest, ALongNameLeavesRoomForText) {
  const std::string name(400, 'n');
  TraceLog trace(name.c_str(), kTheTraceFlags, 0, TraceLog::kSilentLevel);
  // A 400-character name is cut to kMaxNameLength, plus 2 for ": ".
  EXPECT_EQ(trace.PrefixLength(), TraceLog::kMaxNameLength + 2);
  trace << "text\n";
  EXPECT_EQ(qvk::DebuggerOutput(), std::string(TraceLog::kMaxNameLength, 'n') + ": text\n");
}

TEST_F(TraceTest, TheFifthConcurrentWriterIsDropped) {
  TraceLog trace("T", kTheTraceFlags, 0, TraceLog::kSilentLevel);
  std::mutex lock;
  std::condition_variable changed;
  int inside = 0;
  bool release = false;
  // Each writer's line stops in the debugger until all four are there.
  qvk::SetDebugPrintHook([&](const std::string& text) {
    // rfind at position 0 tests for a prefix. Only the writers' own lines block in the hook; the
    // drop notice and later lines pass straight through.
    if (text.rfind("T: writer", 0) != 0) return;
    std::unique_lock<std::mutex> guard(lock);
    ++inside;
    changed.notify_all();
    // Each writer waits here while still holding its line buffer, so all four buffers are taken
    // once inside reaches 4.
    changed.wait(guard, [&] { return release; });
  });
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) writers.emplace_back([&trace, i] { trace.Output(0, "writer %d\n", i); });
  {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return inside == 4; });
  }
  // No buffer is free, so this line is replaced by the drop notice checked below.
  trace.Output(0, "fifth\n");  // every line buffer is taken
  {
    std::lock_guard<std::mutex> guard(lock);
    release = true;
  }
  changed.notify_all();
  for (auto& w : writers) w.join();
  // After the writers are joined their buffers are free again, so this line prints normally.
  trace.Output(0, "sixth\n");  // the buffers are back

  const std::string out = qvk::DebuggerOutput();
  EXPECT_NE(out.find("TraceLog: Dropping a trace message due to lack of buffer space\n"), std::string::npos);
  EXPECT_EQ(out.find("fifth"), std::string::npos);
  for (int i = 0; i < 4; ++i) EXPECT_NE(out.find("T: writer " + std::to_string(i) + "\n"), std::string::npos);
  EXPECT_NE(out.find("T: sixth\n"), std::string::npos);
}

TEST_F(TraceTest, ConcurrentWritersEachGetAWholeLine) {
  TraceLog trace("T", kTheTraceFlags, 0, TraceLog::kSilentLevel);
  std::vector<std::thread> writers;
  for (int i = 0; i < 3; ++i)
    writers.emplace_back([&trace, i] {
      // Each line ends with 40 copies of a letter that identifies its writer: a, b or c.
      for (int n = 0; n < 200; ++n) trace.Output(0, "writer %d line %d %s\n", i, n, std::string(40, char('a' + i)).c_str());
    });
  for (auto& w : writers) w.join();
  // No line is dropped (three writers never take all four buffers) and none is mixed up.
  const std::string out = qvk::DebuggerOutput();
  size_t lines = 0;
  for (size_t start = 0; start < out.size();) {
    size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    // The letter comes from the last character, so a line with text from two writers fails the
    // 40-same-letters check.
    const char letter = line[line.size() - 1];
    EXPECT_EQ(line.substr(line.size() - 40), std::string(40, letter)) << line;
    EXPECT_EQ(line.substr(0, 10), std::string("T: writer ") ) << line;
    start = end + 1;
    ++lines;
  }
  // 3 writers times 200 lines gives 600 lines.
  EXPECT_EQ(lines, 600u);
}

}  // namespace
