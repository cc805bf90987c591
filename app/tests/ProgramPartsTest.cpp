// The desktop window and the IDE on the terminal are parts of their own: only --gui and
// --screenshots load the window's (and Qt), only the terminal IDE the terminal's (and curses);
// every other way of running the IDE maps neither, and a missing or broken part is named, not a
// crash.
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

// The terminal part and the curses libraries it needs (libtinfo comes with curses alone).
std::vector<std::string> CursesObjects(const std::set<std::string>& Loaded) {
  std::vector<std::string> Curses;
  for (const std::string& Name : Loaded)
    if (Name.find("curses") != std::string::npos || Name.rfind("libtinfo", 0) == 0 || Name == "libtavrinterminal.so")
      Curses.push_back(Name);
  return Curses;
}

TEST(ProgramParts, OnlyTheWindowLoadsQtAndNoneOfTheseCurses) {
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
      {"a script of quit without the package", {"--no-package", "--script", "-"}, false},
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
    O.Input = C.Args[0] == "--no-package" ? "quit\n" : Script;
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
    EXPECT_EQ(CursesObjects(Loaded), std::vector<std::string>{});
  }
}

// What each file asks the dynamic linker for: curses only by the terminal part and Qt only by
// the window part, so that no other start binds either; both parts share the drivers.
TEST(ProgramParts, EachLibraryLinksOnlyWhatItsPartNeeds) {
  struct TCase {
    std::string File;
    bool Curses, Qt;
  };
  const std::string Lib = TAVRIN_LIB_DIR;
  const std::vector<TCase> Cases{{Lib + "/librtl.so", false, false},     {Lib + "/libhost.so", false, false},
                                 {Lib + "/libdrivers.so", false, false}, {Lib + "/tavrinwarnexpert.so", false, false},
                                 {BuiltProgram("tavrin"), false, false}, {Lib + "/libtavrinterminal.so", true, false},
                                 {Lib + "/libtavringui.so", false, true}};
  for (const TCase& C : Cases) {
    const TRun Ldd = RunProgram("/usr/bin/ldd", {C.File});
    ASSERT_EQ(Ldd.ExitCode, 0) << C.File << ": " << Ldd.Err;
    EXPECT_EQ(Ldd.Out.find("curses") != std::string::npos, C.Curses) << C.File << ":\n" << Ldd.Out;
    EXPECT_EQ(Ldd.Out.find("libQt6") != std::string::npos, C.Qt) << C.File << ":\n" << Ldd.Out;
    if (C.Curses || C.Qt)
      EXPECT_NE(Ldd.Out.find("libdrivers.so"), std::string::npos)
          << "a part shares the drivers, not a copy: " << C.File;
  }
}

// The program in a tree of its own: bin/tavrin, and in lib/ the libraries it links and the
// package, but neither part unless a case puts one there.
class PartMissing : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(Tree.Path() / "bin");
    fs::create_directories(Tree.Path() / "lib");
    fs::copy_file(BuiltProgram("tavrin"), Tree.Path() / "bin/tavrin");
    for (const char* Lib : {"librtl.so", "libhost.so", "libdrivers.so", "tavrinwarnexpert.so"})
      fs::create_symlink(fs::path(TAVRIN_LIB_DIR) / Lib, Tree.Path() / "lib" / Lib);
  }
  TRun Run(const std::vector<std::string>& Args, const std::string& Input = "") {
    TRunOptions O;
    O.Dir = Tree.Path();
    O.Env["QT_QPA_PLATFORM"] = "offscreen";
    O.Input = Input;
    return RunProgram((Tree.Path() / "bin/tavrin").string(), Args, O);
  }
  TTempFolder Tree{"program-part-tree"};
};

TEST_F(PartMissing, TheFrontEndThatNeedsItNamesTheFileAndWhy) {
  const struct {
    const char* Name;
    const char* File;
    const char* Entry;
    const char* Needed;
    std::vector<std::vector<std::string>> Runs;
  } Parts[] = {
      {"window part",
       "libtavringui.so",
       "TavrinWindowPart",
       "--gui and --screenshots need it; the terminal IDE and --script do not",
       {{"--gui"}, {"--screenshots", Tree / "pictures", "x.tpr"}}},
      // Loaded before the terminal is looked at, so no terminal is needed to see it refused.
      {"terminal part",
       "libtavrinterminal.so",
       "TavrinTerminalPart",
       "the IDE on the terminal needs it; --script, --gui and --snapshot do not",
       {{}, {"--no-package", "x.tpr"}}},
  };
  for (const auto& P : Parts) {
    SCOPED_TRACE(P.Name);
    const fs::path Part = Tree.Path() / "lib" / P.File;
    const std::string Looked = Tree.Path().string() + "/bin/../lib/" + P.File;
    const struct {
      const char* What;
      std::function<void()> Make;
      std::string Said;
    } Cases[] = {
        {"no part", [] {},
         std::string("Cannot find the ") + P.Name + " " + P.File + "; looked for \"" + Looked + "\" and \"" +
             Tree.Path().string() + "/bin/../lib/tavrin/" + P.File + "\""},
        {"a part that is no library", [&] { WriteFile(Part, "not an ELF file\n"); },
         std::string("Cannot load the ") + P.Name + " \"" + Looked + "\": "},
        // A library, but another one: the loader hands back the runtime library already loaded.
        {"a library without the entry point", [&] { fs::create_symlink(fs::path(TAVRIN_LIB_DIR) / "librtl.so", Part); },
         "\"" + Looked + "\" is not tavrin's " + P.Name + ": it has no " + P.Entry},
    };
    for (const auto& C : Cases) {
      SCOPED_TRACE(C.What);
      fs::remove(Part);
      C.Make();
      for (const std::vector<std::string>& Args : P.Runs) {
        SCOPED_TRACE(Args.empty() ? "no arguments" : Args[0]);
        const TRun R = Run(Args);
        EXPECT_EQ(R.ExitCode, 1);
        EXPECT_EQ(R.Err.rfind("tavrin: " + C.Said, 0), 0u) << R.Err;
        EXPECT_NE(R.Err.find(P.Needed), std::string::npos) << R.Err;
      }
    }
    fs::remove(Part);
  }
  // The rest of the IDE does without either.
  const TRun Version = Run({"--version"});
  EXPECT_EQ(Version.ExitCode, 0) << Version.Err;
  EXPECT_EQ(Version.Out, "tavrin " TAVRIN_VERSION "\n");
  const TRun Script = Run({"--script", "-"}, "show menu\nquit\n");
  EXPECT_EQ(Script.ExitCode, 0) << Script.Err;
  EXPECT_NE(Script.Out.find("Project"), std::string::npos) << Script.Out;
}

}  // namespace
