// A full-capacity project exported through the menu command and judged by
// independent DXF readers: ezdxf (recover and audit, through
// /usr/bin/python3) and ogrinfo; formatted on worker threads, it holds the
// bytes of one writer in sequence.
#include <gtest/gtest.h>

#include "core/dxf_pieces.h"
#include "core/form1.h"
#include "core/symbol_tables.h"
#include "platform/files.h"
#include "platform/host.h"
#include "support/project_generator.h"
#include "support/test_support.h"
#include "tin/dxf_pairs.h"

namespace qv::test {
namespace {

// Every error or fix of ezdxf is a problem, and so is an INSERT of a block
// that is not defined, a linetype that is not defined or a layer without a
// record.
const std::string kCheckScript = std::string(kEzdxfAuditScript) + R"(blocks = set(b.name.lower() for b in doc.blocks)
linetypes = set(l.dxf.name.lower() for l in doc.linetypes) | {'bylayer', 'byblock'}
layers = set(l.dxf.name.lower() for l in doc.layers)
count = 0
for e in msp:
    count += 1
    if e.dxftype() == 'INSERT' and e.dxf.name.lower() not in blocks:
        print('UNDEFINED-BLOCK', e.dxf.name)
    if e.dxf.hasattr('linetype') and e.dxf.linetype.lower() not in linetypes:
        print('UNDEFINED-LINETYPE', e.dxf.linetype)
    if e.dxf.layer.lower() not in layers:
        print('UNRECORDED-LAYER', e.dxf.layer)
print('entities', count)
)";

TEST(DrawingDxfReaders, AFullCapacityProjectReadsCleanly) {
  TempDir dir;
  ScopedCurrentDirectory keep(".");
  ScriptedHost host;
  TForm1 form(host);
  UseStartDirectory(form, host, dir);
  host.openAnswers.push_back(dir.Write("full.qvr", GenerateProjectFile(ProjectSize::FullCapacity())));
  form.Button1->Click();
  form.CheckBox11->SetChecked(true);
  // The same export with 8 workers and with none, from the same handle.
  const int32_t handles = form.st().dxf.DxfHandleCounter;
  for (const auto& [workers, name] : {std::pair<size_t, const char*>{8, "full.dxf"},
                                      std::pair<size_t, const char*>{0, "sequential.dxf"}}) {
    SetDxfPieceWorkers(workers);
    form.st().dxf.DxfHandleCounter = handles;
    host.saveAnswers.push_back(dir.File(name));
    form.Get<TMenuItem>("DXF1")->Click();
  }
  SetDxfPieceWorkers(static_cast<size_t>(-1));
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  ASSERT_TRUE(host.exceptions.empty()) << host.exceptions[0];
  const std::string file = dir.File("full.dxf");
  const std::string bytes = dir.Read("full.dxf");
  ASSERT_TRUE(bytes == dir.Read("sequential.dxf")) << "the pieces differ from one writer";

  // The entities the program wrote: every group 0 after the section opens.
  std::string entitiesSection;
  size_t entities = 0;
  bool inEntities = false;
  for (const DxfPair& p : DxfPairs(bytes)) {
    if (p.code == 2 && p.value == "ENTITIES") inEntities = true;
    if (p.code == 0 && p.value == "ENDSEC") inEntities = false;
    if (inEntities && p.code == 0) ++entities;
  }
  ASSERT_GE(entities, 2001u);  // at least the 2000 grid points and the road

  std::string out;
  EXPECT_EQ(RunTool("/usr/bin/python3 " + dir.Write("check.py", kCheckScript) + " " + file, out), 0)
      << out.substr(0, 3000);
  for (const char* bad : {"ERROR", "FIX", "UNDEFINED", "UNRECORDED", "Traceback"})
    EXPECT_EQ(out.find(bad), std::string::npos) << out.substr(0, 3000);
  EXPECT_NE(out.find("entities " + std::to_string(entities) + "\n"), std::string::npos) << out;

  std::string info;
  EXPECT_EQ(RunTool("ogrinfo -ro -al -so " + file, info), 0) << info.substr(0, 2000);
  EXPECT_EQ(info.find("ERROR"), std::string::npos) << info.substr(0, 2000);
  EXPECT_EQ(info.find("Warning"), std::string::npos) << info.substr(0, 2000);
}

}  // namespace
}  // namespace qv::test
