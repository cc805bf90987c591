// The screenshots in docs/ are the ones the build grabs: a change to the window, the driver or
// the dialogs shows here, and is taken into docs/ on purpose.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <string>

#include "testsupport/TestSupport.h"

namespace {

// Channels may differ this much (font rasterising, rounding); anything more is a change.
constexpr int Tolerance = 24;

// First means something only when Pixels is above 0; with no difference it stays at (0, 0), which
// is also a real corner pixel.
struct TDifference {
  int Pixels = 0;
  QPoint First;
};

// Goes row by row over A's width and height and reads B at the same places, so callers must make
// sure the sizes match. Alpha is not compared.
TDifference Compare(const QImage& A, const QImage& B) {
  TDifference D;
  for (int Y = 0; Y < A.height(); ++Y)
    for (int X = 0; X < A.width(); ++X) {
      const QColor P = A.pixelColor(X, Y);
      const QColor Q = B.pixelColor(X, Y);
      // The channel that differs most decides: (100, 100, 100) against (124, 90, 100) gives 24 and
      // still passes, while 125 in red gives 25 and counts.
      const int Most =
          std::max({std::abs(P.red() - Q.red()), std::abs(P.green() - Q.green()), std::abs(P.blue() - Q.blue())});
      // The count goes up only past the tolerance, and its value before the increment is 0 just
      // once, so First keeps the topmost, then leftmost, difference.
      if (Most > Tolerance && D.Pixels++ == 0) D.First = QPoint(X, Y);
    }
  return D;
}

}  // namespace

TEST(Screenshots, TheBuildsMatchTheCommittedOnes) {
  for (const char* Name : {"main-window", "warnings-dialog", "about-dialog", "source-view"}) {
    SCOPED_TRACE(Name);
    const QString Built = QString(TAVRIN_SCREENSHOT_DIR) + "/" + Name + ".png";
    const QString Committed = QString(TAVRIN_SOURCE_DIR) + "/docs/" + Name + ".png";
    const QImage A(Built);
    const QImage B(Committed);
    ASSERT_FALSE(A.isNull()) << "the build made no " << Built.toStdString();
    ASSERT_FALSE(B.isNull()) << "no " << Committed.toStdString() << ": copy it from " << Built.toStdString();
    // Fatal, as Compare relies on equal sizes; it ends the whole test, whereas differing pixels
    // below let the remaining pictures be compared too.
    ASSERT_EQ(A.size(), B.size());
    const TDifference D = Compare(A, B);
    EXPECT_EQ(D.Pixels, 0) << "first at (" << D.First.x() << ", " << D.First.y() << "); if the change is meant, copy "
                           << Built.toStdString() << " to docs/";
  }
}

TEST(Screenshots, TheComparisonSeesAChangedControl) {
  QImage A(QString(TAVRIN_SCREENSHOT_DIR) + "/warnings-dialog.png");
  ASSERT_FALSE(A.isNull());
  QImage B = A.copy();
  // Red 240 becomes 15, a difference of 225. Red near 128 hardly moves, so there the zeroed green
  // and blue have to exceed the tolerance.
  B.setPixelColor(10, 10, QColor(255 - A.pixelColor(10, 10).red(), 0, 0));
  const QImage C = A.copy();
  EXPECT_EQ(Compare(A, C).Pixels, 0);
  EXPECT_EQ(Compare(A, B).Pixels, 1);
  EXPECT_EQ(Compare(A, B).First, QPoint(10, 10));
}

TEST(Screenshots, AFolderThatIsNotThereIsNamedAsTheReason) {
  TTempFolder Temp;
  const std::string Missing = (Temp.Path() / "not-there").string();
  // Without the recursive option this takes the files directly in the folder, not those in
  // subfolders.
  std::filesystem::copy(std::filesystem::path(TAVRIN_SOURCE_DIR) / "examples/hello", Temp.Path() / "hello");
  const std::string Project = (Temp.Path() / "hello/hello.tpr").string();
  const TRun Run = RunProgram(BuiltProgram("tavrin"), {"--screenshots", Missing, Project});
  EXPECT_EQ(Run.ExitCode, 1);
  EXPECT_NE(
      Run.Err.find("tavrin: Cannot write the picture \"" + Missing + "/MainWindow.png\". Its folder does not exist."),
      std::string::npos)
      << Run.Err;
  // The failed run must not have created the folder itself.
  EXPECT_FALSE(std::filesystem::exists(Missing));
}
