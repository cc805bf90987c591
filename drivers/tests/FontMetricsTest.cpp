// The picture font's widths: its own advances, so texts take the room renderers give them.
#include <gtest/gtest.h>

#include "drivers/FontMetrics.h"

namespace {

TEST(FontMetricsTest, WidthsAreTheFacesAdvancesScaledToThePixelSize) {
  // Liberation Sans has Arial's advances: a digit is 1139 of 2048 units, a space 569.
  EXPECT_NEAR(PictureTextWidth("0", 11, false), 11 * 1139 / 2048.0, 1e-9);
  EXPECT_NEAR(PictureTextWidth("00 00", 11, false), 11 * (4 * 1139 + 569) / 2048.0, 1e-9);
  EXPECT_NEAR(PictureTextWidth("00", 22, false), 4 * PictureTextWidth("0", 11, false), 1e-9);
  EXPECT_EQ(PictureTextWidth("", 11, false), 0);
}

TEST(FontMetricsTest, BoldIsWiderAndEachFaceHasItsOwnFile) {
  const char* Text = "Tavrin 6 Warning Expert";
  EXPECT_GT(PictureTextWidth(Text, 11, true), PictureTextWidth(Text, 11, false));
  EXPECT_NE(PictureFontFile(true), PictureFontFile(false));
  EXPECT_NE(PictureFontFile(false).find("LiberationSans-Regular.ttf"), std::string::npos);
}

// A character of several bytes is one advance; a broken sequence is one replacement box and
// takes nothing after it along.
TEST(FontMetricsTest, Utf8IsReadByCharacterAndBrokenBytesCountOnce) {
  const double A = PictureTextWidth("a", 11, false);
  EXPECT_NEAR(PictureTextWidth("\xC3\xA4", 11, false), A, 1e-9);  // ä has a's advance
  const double Bad = PictureTextWidth("\xC3", 11, false);
  EXPECT_GT(Bad, 0);
  EXPECT_NEAR(PictureTextWidth("\xC3"
                               "a",
                               11, false),
              Bad + A, 1e-9);
  EXPECT_NEAR(PictureTextWidth("\xFF"
                               "a",
                               11, false),
              Bad + A, 1e-9);
}

}  // namespace
