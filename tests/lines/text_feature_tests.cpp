// Text annotations on the map image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

TEST_F(TextDrawing, FontsAreReleasedAndTheFontFoundSelectedIsGivenBack) {
  TTEXT t;
  const size_t before = dc.ObjectCount();
  for (int i = 0; i < 100; ++i) {
    t.height = 1 + i;  // a different font each time
    DrawTextFeature(dc, view, H, t);
    // No font was selected: the default one is again, so the labels drawn
    // after a text never take its (turned, large) font.
    EXPECT_EQ(dc.Font(), nullptr);
  }
  EXPECT_EQ(dc.ObjectCount(), before);

  LogFont label;
  label.height = 12;
  dc.SelectObject(dc.CreateFontIndirect(label));
  DrawTextFeature(dc, view, H, t);
  ASSERT_NE(dc.Font(), nullptr);
  EXPECT_EQ(*dc.Font(), label);
  EXPECT_EQ(dc.ObjectCount(), before + 1);

  // A font deleted while selected (as a pictogram leaves its glyph font) is
  // freed when the text's font replaces it; its like is selected again.
  LogFont glyph;
  glyph.height = 7;
  const HGDIOBJ g = dc.CreateFontIndirect(glyph);
  dc.SelectObject(g);
  dc.DeleteObject(g);
  for (int i = 0; i < 3; ++i) {
    t.height = 50 + i;
    DrawTextFeature(dc, view, H, t);
    ASSERT_NE(dc.Font(), nullptr);
    EXPECT_EQ(*dc.Font(), glyph);
  }
  EXPECT_EQ(dc.ObjectCount(), before + 2);  // the label's font, still held, and the glyph's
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

TEST_F(TextDrawing, TextOffTheSurfaceDrawsNothingAndLeavesTheSameState) {
  // Drawn on a device context without a surface size (nothing is left out)
  // and on a sized one: the same colour, mode, font and objects after it,
  // with or without a font selected before.
  struct Case {
    double north, east;
    int angle;
    bool shows;
  } cases[] = {{100, 50, 0, true},      {100, -5000, 0, false}, {100, -100, 30, true},
               {2000, 50, 0, false},     {-3, 50, 90, true},     {-3000, 400, 0, false}};
  for (const Case& c : cases) {
    TTEXT t;
    std::strcpy(t.text, "road");
    t.north = c.north;
    t.east = c.east;
    t.angle = c.angle;
    t.colour = 0x123456;
    t.backgroundMode = 2;
    for (bool withFont : {false, true}) {
      RecordingDC sized(746, 445), unsized(0, 0);
      for (RecordingDC* d : {&sized, &unsized}) {
        if (withFont) d->SelectObject(d->CreateFontIndirect(LogFont{}));
        EXPECT_TRUE(DrawTextFeature(*d, view, H, t));
      }
      // Off the surface only the selections are made.
      std::vector<std::string> expected;
      for (const std::string& call : unsized.calls)
        if (c.shows || call.rfind("Select ", 0) == 0) expected.push_back(call);
      EXPECT_EQ(sized.calls, expected) << c.north << "," << c.east;
      EXPECT_EQ(sized.TextColor(), unsized.TextColor());
      EXPECT_EQ(sized.BkMode(), unsized.BkMode());
      ASSERT_EQ(sized.Font() != nullptr, unsized.Font() != nullptr);
      if (sized.Font()) EXPECT_EQ(*sized.Font(), *unsized.Font());
      EXPECT_EQ(sized.ObjectCount(), unsized.ObjectCount());
    }
  }
}

}  // namespace
}  // namespace qv
