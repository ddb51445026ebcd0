#include <gtest/gtest.h>

#include "core/form1.h"
#include "platform/text.h"

namespace qv {
namespace {

TEST(FloatToStr, GeneralFormat) {
  struct Case {
    double v;
    const char* s;
  } cases[] = {{3456789.1, "3456789.1"}, {512345, "512345"},   {0, "0"},
               {1e-5, "0.00001"}, {1e-6, "1E-6"},           {1e16, "1E16"},       {-2.5, "-2.5"},
               {0.0001, "0.0001"},       {123456789012345., "123456789012345"},
               {1234567890123456., "1.23456789012346E15"}, {0.1 + 0.2, "0.3"}};
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v), c.s) << c.v;
}

TEST(StrToFloat, StrictAndLeading) {
  EXPECT_DOUBLE_EQ(StrToFloat(" 12.5 "), 12.5);
  EXPECT_DOUBLE_EQ(StrToFloat("-1e3"), -1000);
  EXPECT_THROW(StrToFloat("12a"), EConvertError);
  EXPECT_THROW(StrToFloat(""), EConvertError);
  EXPECT_DOUBLE_EQ(LeadingNumber("12a"), 12);
  EXPECT_DOUBLE_EQ(LeadingNumber("abc"), 0);
  EXPECT_DOUBLE_EQ(LeadingNumber("  -3.5,"), -3.5);
  EXPECT_EQ(StrToInt("42"), 42);
  EXPECT_THROW(StrToInt("4.2"), EConvertError);
}

TEST(Form1, BuildsEveryComponent) {
  ScriptedHost host;
  TForm1 form(host);
  ASSERT_NE(form.StringGrid1, nullptr);
  EXPECT_EQ(form.StringGrid1->RowCount(), 1000);
  EXPECT_EQ(form.PageControl1->ActivePage(), form.TabSheet7);
  EXPECT_EQ(form.Edit1->Text(), "1000");
  EXPECT_EQ(form.Get<TMenuItem>("CASS5")->Caption(), "CASS格式");
  EXPECT_EQ(GbkToUtf8(form.Get<TMenuItem>("CASS5")->Caption()), U8(u8"CASS格式"));
  EXPECT_FALSE(form.TabSheet2->TabVisible);
}

}  // namespace
}  // namespace qv
