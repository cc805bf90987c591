// The pictures of the package's dialogs the guide shows: drawn by the build as a user first
// sees them, committed under docs/, and fitting their boxes in a real renderer.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

const char* const Pictures[] = {"warnings-dialog.svg", "about-dialog.svg", "messages-dialog.svg"};

fs::path Built(const std::string& Name) { return fs::path(TAVRIN_BUILD_DIR) / "pictures" / Name; }
fs::path Committed(const std::string& Name) { return fs::path(TAVRIN_SOURCE_DIR) / "docs" / Name; }

std::size_t Count(const std::string& Text, const std::string& Part) {
  std::size_t N = 0;
  for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

TEST(CommittedPicturesTest, AreThePicturesTheBuildDraws) {
  for (const char* Name : Pictures) {
    SCOPED_TRACE(Name);
    EXPECT_TRUE(ReadFile(Committed(Name)) == ReadFile(Built(Name)))
        << "docs/" << Name << " is not the picture the build draws; if the change is meant, copy "
        << Built(Name).string() << " to docs/";
  }
}

// A new project stores no choice, so the command opens the dialog with all six ticked.
TEST(CommittedPicturesTest, TheWarningsDialogIsDrawnAsItOpensOnANewProject) {
  const std::string Svg = ReadFile(Committed("warnings-dialog.svg"));
  EXPECT_EQ(Count(Svg, "<rect class=\"check\""), 6u);
  EXPECT_EQ(Count(Svg, "<path class=\"mark\""), 6u);
}

// Drawn once with the clip paths that hold each text to its control and once without them: the
// two images are the same only if no text reaches past its box.
TEST(CommittedPicturesTest, EveryTextFitsItsBoxInLibrsvg) {
  const std::string Rsvg = FindInPath("rsvg-convert");
  if (Rsvg.empty()) GTEST_SKIP() << "rsvg-convert is not installed (Debian package librsvg2-bin)";
  TTempFolder Temp("pictures");
  const auto Render = [&](const std::string& Svg, const std::string& Stem) {
    WriteFile(Temp.Path() / (Stem + ".svg"), Svg);
    const TRun R = RunProgram(Rsvg, {"-o", Temp / (Stem + ".png"), Temp / (Stem + ".svg")});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    return ReadFile(Temp.Path() / (Stem + ".png"));
  };
  const auto Unclipped = [](const std::string& Svg) {
    return std::regex_replace(Svg, std::regex(R"re( clip-path="url\(#[^)]*\)")re"), "");
  };
  for (const char* Name : Pictures) {
    SCOPED_TRACE(Name);
    const std::string Svg = ReadFile(Committed(Name));
    ASSERT_GT(Count(Svg, "clip-path="), 0u);
    EXPECT_TRUE(Render(Svg, "clipped") == Render(Unclipped(Svg), "unclipped")) << "a text reaches past its box";
  }
  // The comparison sees a text that does not fit: the About text made longer than its box.
  const std::string About =
      std::regex_replace(ReadFile(Committed("about-dialog.svg")), std::regex("command line compiler\\."),
                         "command line compiler, and a good deal more besides that runs on and on.");
  EXPECT_FALSE(Render(About, "long") == Render(Unclipped(About), "long-unclipped"));
}

// --pictures draws each dialog with what its caller set: here the project's stored choice.
TEST(PicturesOptionTest, DrawsEachDialogAsTheScriptFirstShowsIt) {
  TTempFolder Temp("pictures");
  CopySample(Temp);
  WriteFile(Temp.Path() / "hello.tof",
            "[Warnings]\r\nSymbolDeprecated=0\r\nSymbolLibrary=1\r\nSymbolPlatform=0\r\nUnitLibrary=0\r\n"
            "UnitPlatform=1\r\nUnitDeprecated=0\r\n");
  TRunOptions O;
  O.Dir = Temp.Path();
  O.Input = "open hello.tpr\nkeys Alt+A Enter Space Esc\nmenu Project/Warnings...\n";
  const TRun R = RunProgram(BuiltProgram("tavrin"), {"--pictures", Temp.Path().string(), "--script", "-"}, O);
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::string Svg = ReadFile(Temp.Path() / "WarnngForm.svg");
  EXPECT_EQ(Count(Svg, "<path class=\"mark\""), 2u);  // as it opened, not after the Space
  EXPECT_NE(ReadFile(Temp.Path() / "AboutWarnDlg.svg").find("Tavrin 6 Warning Expert"), std::string::npos);

  // A folder that is not there is the one error: the dialog's keys it never read are not another.
  const fs::path Missing = Temp.Path() / "none";
  const TRun Lost = RunProgram(BuiltProgram("tavrin"), {"--pictures", Missing.string(), "--script", "-"}, O);
  EXPECT_EQ(Lost.ExitCode, 1);
  EXPECT_EQ(Lost.Err, "<stdin>:3: menu: Cannot create file \"" + (Missing / "WarnngForm.svg").string() +
                          "\". No such file or directory\n");

  const TRun Alone = RunProgram(BuiltProgram("tavrin"), {"--pictures", Temp.Path().string()});
  EXPECT_EQ(Alone.ExitCode, 2);
  EXPECT_NE(Alone.Err.find("--pictures draws the dialogs of a script: it needs --script"), std::string::npos)
      << Alone.Err;
}

}  // namespace
