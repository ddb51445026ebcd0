// Text annotations on the map image.
#include <gtest/gtest.h>

#include <cstring>

#include "core/map_model.h"
#include "core/view.h"
#include "symbols/text_feature.h"

namespace qv {
namespace {

// Keeps the font selected when the text is drawn.
struct FontSpy : RecordingDC {
  LogFont font;
  void DoText(const std::string& s, const TRect& r, unsigned f) override {
    font = *Font();
    RecordingDC::DoText(s, r, f);
  }
};

struct TextDrawing : ::testing::Test {
  FontSpy dc;
  ViewState view;
  static constexpr int H = 445;
};

TEST_F(TextDrawing, HeightFollowsTheViewWithinItsClamp) {
  struct Case {
    double scale;
    int height;
  } cases[] = {{0.05, 4}, {0.1, 2}, {10, 100}, {1, 20}};
  for (const Case& c : cases) {
    view.ViewScale = c.scale;
    TTEXT t;
    EXPECT_TRUE(DrawTextFeature(dc, view, H, t));
    EXPECT_EQ(dc.font.height, c.height) << c.scale;
  }
}

TEST_F(TextDrawing, FontFromTheRecord) {
  TTEXT t;
  std::strcpy(t.text, "A");
  FontSpy& spy = dc;
  DrawTextFeature(spy, view, H, t);
  EXPECT_EQ(spy.font.escapement, 3000);
  EXPECT_EQ(spy.font.orientation, 3000);
  EXPECT_EQ(spy.font.weight, 400);
  EXPECT_EQ(spy.font.charSet, 134);
  EXPECT_EQ(spy.font.faceName, "宋体");
  EXPECT_EQ(spy.BkMode(), 1);
  // A face name of 128 bytes is cut to 31.
  std::memset(t.faceName, 'F', sizeof t.faceName);
  DrawTextFeature(spy, view, H, t);
  EXPECT_EQ(spy.font.faceName, std::string(31, 'F'));
}

TEST_F(TextDrawing, FontsAreReleased) {
  TTEXT t;
  const size_t before = dc.ObjectCount();
  for (int i = 0; i < 100; ++i) {
    t.height = 1 + i;  // a different font each time
    DrawTextFeature(dc, view, H, t);
  }
  EXPECT_LE(dc.ObjectCount(), before + 1);
}

TEST_F(TextDrawing, ConstructedTextDrawsOnlyItsMarkAndDeletedNothing) {
  TTEXT t;
  DrawTextFeature(dc, view, H, t);
  EXPECT_EQ(dc.calls.back(), "Rectangle -1,444,0,446");
  TTEXT two;
  std::strcpy(two.text, "one\r\ntwo");
  two.north = 100;
  two.east = 50;
  dc.Clear();
  DrawTextFeature(dc, view, H, two);
  ASSERT_GE(dc.calls.size(), 3u);
  EXPECT_EQ(dc.calls[1], "Text 50,345,1074,1369 272 'one\r\ntwo'");
  EXPECT_EQ(dc.calls.back(), "Rectangle 49,344,50,346");
  dc.Clear();
  TTEXT gone;
  gone.deleted = 1;
  EXPECT_TRUE(DrawTextFeature(dc, view, H, gone));
  EXPECT_TRUE(dc.calls.empty());
}

}  // namespace
}  // namespace qv
