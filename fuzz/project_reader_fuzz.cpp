// Fuzz target of the project-file reader: any bytes are either refused or
// parsed into a project that opens in the main window and whose map redraws
// (on a map image without a surface, fitted as the open fits it), and a
// parsed project written back parses again to the same bytes.  A redraw that
// runs away is the fuzzer's timeout.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "core/form1.h"
#include "core/project_file.h"
#include "platform/host.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  static ScriptedHost host;
  static TForm1 form(host);
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto d = std::make_unique<ProjectData>();
  if (!ParseProject(bytes, form.st().units, *d).ok()) return 0;
  const std::string written = WriteProject(ContentOf(*d));
  auto again = std::make_unique<ProjectData>();
  if (!ParseProject(written, form.st().units, *again).ok()) std::abort();
  if (WriteProject(ContentOf(*again)) != written) std::abort();
  CommitProject(form, *d);
  try {
    form.RedrawMapView();
  } catch (const EConvertError&) {
    // A cell the redraw cannot read is the window's message, not a fault.
  }
  return 0;
}
