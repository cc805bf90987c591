// The desktop window is a part of its own that only --gui and --screenshots load: every other
// way of running the IDE maps no Qt library, and a missing or broken part is named, not a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The file names of the objects the dynamic linker started, from LD_DEBUG=libs output.
std::set<std::string> LoadedObjects(const std::string& Debug) {
  std::set<std::string> Loaded;
  const std::string Mark = "calling init: ";
  for (const std::string& L : SplitLines(Debug))
    if (const std::size_t At = L.find(Mark); At != std::string::npos)
      Loaded.insert(fs::path(L.substr(At + Mark.size())).filename().string());
  return Loaded;
}

std::vector<std::string> QtObjects(const std::set<std::string>& Loaded) {
  std::vector<std::string> Qt;
  for (const std::string& Name : Loaded)
    if (Name.find("Qt") != std::string::npos || Name == "libtavringui.so") Qt.push_back(Name);
  return Qt;
}

TEST(WindowPart, OnlyTheWindowLoadsQt) {
  TTempFolder Folder("window-part");
  CopySample(Folder);
  const std::string Script =
      "open hello.tpr\n"
      "keys Space Enter\n"
      "menu Project/Warnings...\n"
      "compile\n"
      "save\n"
      "quit\n";
  const struct {
    const char* What;
    std::vector<std::string> Args;
    bool Window;
  } Cases[] = {
      {"the version", {"--version"}, false},
      {"a script that opens a dialog and compiles", {"--script", "-"}, false},
      {"a script drawing its dialogs", {"--pictures", Folder.Path().string(), "--script", "-"}, false},
      {"a snapshot of a form class", {"--snapshot", "TWarnngForm", Folder / "form.svg"}, false},
      // The same reading sees the window when it is there.
      {"the screenshots", {"--screenshots", Folder.Path().string(), "hello.tpr"}, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    TRunOptions O;
    O.Dir = Folder.Path();
    O.Env["LD_DEBUG"] = "libs";
    // Qt and fontconfig keep what they made until the end: that is no leak of ours.
    if (C.Window) O.Env["ASAN_OPTIONS"] = "detect_leaks=0";
    O.Input = Script;
    const TRun R = RunProgram(BuiltProgram("tavrin"), C.Args, O);
    EXPECT_EQ(R.ExitCode, 0) << R.Out << R.Err.substr(R.Err.size() > 4000 ? R.Err.size() - 4000 : 0);
    const std::set<std::string> Loaded = LoadedObjects(R.Err);
    EXPECT_TRUE(Loaded.count("libhost.so")) << "the reading sees the program's own libraries";
    if (C.Window) {
      EXPECT_TRUE(Loaded.count("libtavringui.so"));
      EXPECT_TRUE(Loaded.count("libQt6Widgets.so.6"));
    } else {
      EXPECT_EQ(QtObjects(Loaded), std::vector<std::string>{});
    }
  }
}

// The program in a tree of its own: bin/tavrin, and in lib/ the libraries it links and the
// package, but the window part only as Part says.
class WindowPartMissing : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(Tree.Path() / "bin");
    fs::create_directories(Tree.Path() / "lib");
    fs::copy_file(BuiltProgram("tavrin"), Tree.Path() / "bin/tavrin");
    for (const char* Lib : {"librtl.so", "libhost.so", "libdrivers.so", "tavrinwarnexpert.so"})
      fs::create_symlink(fs::path(TAVRIN_LIB_DIR) / Lib, Tree.Path() / "lib" / Lib);
  }
  TRun Run(const std::vector<std::string>& Args) {
    TRunOptions O;
    O.Dir = Tree.Path();
    O.Env["QT_QPA_PLATFORM"] = "offscreen";
    return RunProgram((Tree.Path() / "bin/tavrin").string(), Args, O);
  }
  TTempFolder Tree{"window-part-tree"};
};

TEST_F(WindowPartMissing, GuiAndScreenshotsNameTheFileAndWhy) {
  const fs::path Part = Tree.Path() / "lib/libtavringui.so";
  const std::string Looked = Tree.Path().string() + "/bin/../lib/libtavringui.so";
  const struct {
    const char* What;
    std::function<void()> Make;
    std::string Said;
  } Cases[] = {
      {"no part", [] {},
       "Cannot find the window part libtavringui.so; looked for \"" + Looked + "\" and \"" + Tree.Path().string() +
           "/bin/../lib/tavrin/libtavringui.so\""},
      {"a part that is no library", [&] { WriteFile(Part, "not an ELF file\n"); },
       "Cannot load the window part \"" + Looked + "\": "},
      // A library, but another one: the loader hands back the runtime library already loaded.
      {"a library without the entry point", [&] { fs::create_symlink(fs::path(TAVRIN_LIB_DIR) / "librtl.so", Part); },
       "\"" + Looked + "\" is not tavrin's window part: it has no TavrinWindowPart"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    fs::remove(Part);
    C.Make();
    for (const std::vector<std::string>& Args :
         {std::vector<std::string>{"--gui"}, std::vector<std::string>{"--screenshots", Tree / "pictures", "x.tpr"}}) {
      SCOPED_TRACE(Args[0]);
      const TRun R = Run(Args);
      EXPECT_EQ(R.ExitCode, 1);
      EXPECT_EQ(R.Err.rfind("tavrin: " + C.Said, 0), 0u) << R.Err;
      EXPECT_NE(R.Err.find("--gui and --screenshots need it; the terminal IDE and --script do not"), std::string::npos)
          << R.Err;
    }
  }
  // The rest of the IDE does without it.
  const TRun Version = Run({"--version"});
  EXPECT_EQ(Version.ExitCode, 0) << Version.Err;
  EXPECT_EQ(Version.Out, "tavrin " TAVRIN_VERSION "\n");
}

}  // namespace
