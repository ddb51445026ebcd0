// DXF pieces formatted on worker threads give the bytes of one writer that
// wrote them in sequence: handles numbered across pieces (and across the
// width change from FFFF to 10000), the context carried to the end, an
// exception from a piece thrown on the calling thread.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/dxf_context.h"
#include "core/dxf_pieces.h"
#include "symbols/dxf_entities.h"

namespace qv {
namespace {

// Entity k: a CIRCLE, a second one for every third k, and the linetype of
// the last piece left set.
void Entity(DxfWriter& w, size_t k) {
  w.ctx().DxfLinetypeName = "L" + std::to_string(k);
  WriteDxfCircle(w, 0, static_cast<int>(k % 256), k * 0.5, 0, k * 0.5 + 1, 1, 0);
  if (k % 3 == 0) WriteDxfCircle(w, 0, 1, 0, k * 0.25, 2, k * 0.25 + 2, 1);
}

struct Written {
  std::string bytes;
  DxfContext ctx;
};

Written Write(size_t pieces, size_t perPiece, size_t workers) {
  SetDxfPieceWorkers(workers);
  OutputSink sink;
  DxfContext ctx;
  ctx.DxfHandleCounter = 0xFFF0;
  DxfWriter w(sink, ctx);
  w.Str(0, "SECTION");
  WriteDxfPieces(w, pieces, [&](DxfWriter& p, size_t k) {
    for (size_t i = 0; i < perPiece; ++i) Entity(p, k * perPiece + i);
  });
  w.Handle();
  SetDxfPieceWorkers(static_cast<size_t>(-1));
  return {sink.Buffer(), ctx};
}

TEST(DxfPieces, SameBytesAsOneWriterInSequence) {
  OutputSink sink;
  DxfContext ctx;
  ctx.DxfHandleCounter = 0xFFF0;
  DxfWriter w(sink, ctx);
  w.Str(0, "SECTION");
  for (size_t k = 0; k < 300; ++k) Entity(w, k);
  w.Handle();
  ASSERT_NE(sink.Buffer().find("\r\nFFFF\r\n"), std::string::npos);
  ASSERT_NE(sink.Buffer().find("\r\n10000\r\n"), std::string::npos);

  for (size_t workers : {0, 1, 3, 8})
    for (size_t perPiece : {1, 6, 300}) {
      SCOPED_TRACE(testing::Message() << workers << " workers, " << perPiece << " per piece");
      const Written got = Write(300 / perPiece, perPiece, workers);
      EXPECT_EQ(got.bytes, sink.Buffer());
      EXPECT_EQ(got.ctx.DxfHandleCounter, ctx.DxfHandleCounter);
      EXPECT_EQ(got.ctx.DxfLinetypeName, "L299");
    }
}

TEST(DxfPieces, NothingToWrite) {
  const Written got = Write(0, 1, 8);
  EXPECT_EQ(got.ctx.DxfHandleCounter, 0xFFF1);
  EXPECT_EQ(got.ctx.DxfLinetypeName, "");
}

TEST(DxfPieces, AFailingPieceIsThrownOnTheCallingThread) {
  for (size_t workers : {0, 4}) {
    SetDxfPieceWorkers(workers);
    OutputSink sink;
    DxfContext ctx;
    DxfWriter w(sink, ctx);
    int progressCalls = 0;
    EXPECT_THROW(WriteDxfPieces(
                     w, 100,
                     [](DxfWriter& p, size_t k) {
                       if (k == 37) throw std::runtime_error("piece 37");
                       Entity(p, k);
                     },
                     [&] { ++progressCalls; }),
                 std::runtime_error);
    EXPECT_GT(progressCalls, 0);
    // The pieces before the failing one are in the file, in order.
    EXPECT_NE(sink.Buffer().find("\r\nL36\r\n"), std::string::npos);
    EXPECT_EQ(sink.Buffer().find("\r\nL37\r\n"), std::string::npos);
  }
  SetDxfPieceWorkers(static_cast<size_t>(-1));
}

}  // namespace
}  // namespace qv
