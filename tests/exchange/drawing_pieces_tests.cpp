// The drawing's DXF export of a medium project, formatted on worker threads
// and on the calling thread alone: the same bytes.  Small enough to run
// under ThreadSanitizer.
#include <gtest/gtest.h>

#include <utility>

#include "core/dxf_pieces.h"
#include "core/form1.h"
#include "platform/host.h"
#include "support/project_generator.h"
#include "support/test_support.h"

namespace qv::test {
namespace {

TEST(DrawingDxfPieces, WorkerThreadsWriteTheBytesOfOneThread) {
  TempDir dir;
  ScopedCurrentDirectory keep(".");
  ScriptedHost host;
  TForm1 form(host);
  ProjectSize size;
  size.points = 1500;
  size.lines = 700;
  size.areas = 150;
  size.layers = 12;
  size.names = 20;
  size.knownPoints = size.stakeoutPoints = 600;
  size.roadH = 40;
  ASSERT_TRUE(OpenInStartDirectory(form, host, dir, "medium.qvr", GenerateProjectFile(size)));
  form.CheckBox11->SetChecked(true);
  const int32_t handles = form.st().dxf.DxfHandleCounter;
  std::string bytes[3];
  const size_t workers[3] = {0, 3, 8};
  for (int i = 0; i < 3; ++i) {
    SetDxfPieceWorkers(workers[i]);
    form.st().dxf.DxfHandleCounter = handles;
    host.saveAnswers.push_back(dir.File("medium.dxf"));
    form.Get<TMenuItem>("DXF1")->Click();
    bytes[i] = dir.Read("medium.dxf");
  }
  SetDxfPieceWorkers(static_cast<size_t>(-1));
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  ASSERT_TRUE(host.exceptions.empty()) << host.exceptions[0];
  EXPECT_GT(bytes[0].size(), 1000000u);
  EXPECT_TRUE(bytes[1] == bytes[0]) << "3 workers";
  EXPECT_TRUE(bytes[2] == bytes[0]) << "8 workers";
}

}  // namespace
}  // namespace qv::test
