// One Qt application for a whole test program, on the offscreen platform: fonts, styles and
// windows work without a display. Created when the tests run, not when they are listed.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

namespace {

class TOffscreenApplication : public ::testing::Environment {
public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    FApp = std::make_unique<QApplication>(FArgc, FArgv);
  }
  void TearDown() override { FApp.reset(); }

private:
  int FArgc = 1;
  char FName[8] = "tests";
  char* FArgv[2] = {FName, nullptr};
  std::unique_ptr<QApplication> FApp;
};

[[maybe_unused]] ::testing::Environment* const OffscreenApplication =
    ::testing::AddGlobalTestEnvironment(new TOffscreenApplication);

}  // namespace
