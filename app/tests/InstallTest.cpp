// cmake --install into a temporary prefix: the usual layout, programs that take nothing from the
// build folder, the demo run from the installed files, and an uninstall by the install's own list
// that leaves nothing behind.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The files the dynamic linker started, by file name, from LD_DEBUG=libs output.
std::map<std::string, fs::path> LoadedLibraries(const std::string& Debug) {
  std::map<std::string, fs::path> Loaded;
  const std::string Mark = "calling init: ";
  for (const std::string& L : SplitLines(Debug)) {
    const std::size_t At = L.find(Mark);
    if (At == std::string::npos) continue;
    const fs::path File = L.substr(At + Mark.size());
    Loaded[File.filename().string()] = fs::weakly_canonical(File);
  }
  return Loaded;
}

bool Inside(const fs::path& File, const fs::path& Folder) {
  const std::string F = File.string(), D = fs::weakly_canonical(Folder).string() + "/";
  return F.compare(0, D.size(), D) == 0;
}

// A heading's anchor as the usual Markdown renderers make it: lower case, spaces to hyphens, and
// everything but letters, digits, '-' and '_' left out.
std::string Anchor(const std::string& Heading) {
  std::string A;
  for (const char C : Heading) {
    const unsigned char U = static_cast<unsigned char>(C);
    if (std::isalnum(U) || C == '-' || C == '_')
      A += static_cast<char>(std::tolower(U));
    else if (C == ' ')
      A += '-';
  }
  return A;
}

struct TMarkdown {
  std::vector<std::string> Links;  // the targets of [text](target) and ![alt](target)
  std::set<std::string> Anchors;
};

// Links and headings outside fenced code blocks.
TMarkdown ReadMarkdown(const std::string& Text) {
  TMarkdown M;
  bool Fenced = false;
  for (const std::string& Line : SplitLines(Text)) {
    if (Line.rfind("```", 0) == 0) Fenced = !Fenced;
    if (Fenced || Line.rfind("```", 0) == 0) continue;
    if (Line.rfind("#", 0) == 0) {
      const std::size_t Title = Line.find_first_not_of('#');
      if (Title != std::string::npos && Line[Title] == ' ') M.Anchors.insert(Anchor(Line.substr(Title + 1)));
    }
    for (std::size_t At = Line.find("]("); At != std::string::npos; At = Line.find("](", At + 2)) {
      const std::size_t End = Line.find(')', At + 2);
      if (End != std::string::npos) M.Links.push_back(Line.substr(At + 2, End - At - 2));
    }
  }
  return M;
}

// Every page the install puts beside the README, and every file and heading they link to, is
// there: a relative link that holds in the source tree must hold in the installed one too.
void ExpectEveryLinkInstalled(const fs::path& Prefix) {
  const fs::path Doc = fs::weakly_canonical(Prefix / "share/doc/tavrin");
  ASSERT_TRUE(fs::is_regular_file(Doc / "docs/GUIDE.md"));

  std::vector<fs::path> Pages{Doc / "README.md"};
  for (const fs::directory_entry& E : fs::directory_iterator(Doc / "docs"))
    if (E.path().extension() == ".md") Pages.push_back(E.path());
  std::map<fs::path, TMarkdown> Read;
  for (const fs::path& Page : Pages) Read[fs::weakly_canonical(Page)] = ReadMarkdown(ReadFile(Page));

  std::size_t Files = 0, Headings = 0;
  for (const auto& [Page, M] : Read) {
    for (const std::string& Link : M.Links) {
      SCOPED_TRACE(Page.string() + ": " + Link);
      if (Link.find("://") != std::string::npos) continue;
      const std::size_t Hash = Link.find('#');
      const std::string File = Link.substr(0, Hash);
      const fs::path Target = File.empty() ? Page : fs::weakly_canonical(Page.parent_path() / File);
      if (!File.empty()) {
        ++Files;
        EXPECT_TRUE(Target.string().rfind(Doc.string(), 0) == 0) << "leads out of the installed pages";
        EXPECT_TRUE(fs::is_regular_file(Target)) << "not installed";
      }
      if (Hash == std::string::npos) continue;
      ++Headings;
      const auto It = Read.find(Target);
      ASSERT_NE(It, Read.end()) << "a heading in a file that is no installed page";
      EXPECT_TRUE(It->second.Anchors.count(Link.substr(Hash + 1))) << "no such heading";
    }
  }
  // The README alone links the guide, the pictures and the other pages.
  EXPECT_GE(Files, 5u);
  EXPECT_GE(Headings, 5u);
}

TEST(InstallTest, TheInstalledProgramsRunOnTheirOwnAndUninstallLeavesNothing) {
  TTempFolder Prefix("install");
  const TRun Install = RunProgram(TAVRIN_CMAKE, {"--install", TAVRIN_BUILD_DIR, "--prefix", Prefix.Path().string()});
  ASSERT_EQ(Install.ExitCode, 0) << Install.Out << Install.Err;

  for (const char* File :
       {"bin/tavrin", "bin/tavrin-cc", "lib/tavrin/librtl.so", "lib/tavrin/libhost.so", "lib/tavrin/libdrivers.so",
        "lib/tavrin/tavrinwarnexpert.so", "lib/tavrin/libtavrinterminal.so", "lib/tavrin/libtavringui.so",
        "share/doc/tavrin/README.md", "share/doc/tavrin/docs/warnings-dialog.svg", "share/doc/tavrin/examples/demo.sh",
        "share/doc/tavrin/examples/hello/hello.tpr", "share/man/man1/tavrin.1", "share/man/man1/tavrin-cc.1"})
    EXPECT_TRUE(fs::is_regular_file(Prefix.Path() / File)) << File;
  const std::string Page = ReadFile(Prefix.Path() / "share/man/man1/tavrin.1");
  EXPECT_EQ(Page.rfind(".TH TAVRIN 1 \"\" \"tavrin " TAVRIN_VERSION "\"", 0), 0u) << Page.substr(0, 80);
  {
    SCOPED_TRACE("the installed pages' links");
    ExpectEveryLinkInstalled(Prefix.Path());
  }

  // Each of our libraries, and the package, comes from the prefix, none from the build.
  const struct {
    const char* Program;
    std::vector<std::string> Args;
    std::vector<std::string> Ours;
  } Programs[] = {
      {"tavrin", {"--script", "-"}, {"librtl.so", "libhost.so", "libdrivers.so", "tavrinwarnexpert.so"}},
      {"tavrin-cc", {"--version"}, {"librtl.so", "libhost.so"}},
  };
  for (const auto& P : Programs) {
    SCOPED_TRACE(P.Program);
    TRunOptions O;
    O.Dir = Prefix.Path();
    O.Env["LD_DEBUG"] = "libs";
    O.Input = "show menu\n";
    const TRun R = RunProgram((Prefix.Path() / "bin" / P.Program).string(), P.Args, O);
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    const std::map<std::string, fs::path> Loaded = LoadedLibraries(R.Err);
    for (const std::string& Lib : P.Ours) {
      ASSERT_TRUE(Loaded.count(Lib)) << Lib << " was not loaded";
      EXPECT_TRUE(Inside(Loaded.at(Lib), Prefix.Path())) << Loaded.at(Lib);
    }
    for (const auto& [Name, File] : Loaded) EXPECT_FALSE(Inside(File, TAVRIN_BUILD_DIR)) << File;
  }

  // The window part is found beside the package, in the prefix, by --screenshots (and --gui).
  {
    TTempFolder Work("install-window");
    CopySample(Work);
    TRunOptions O;
    O.Dir = Work.Path();
    O.Env["LD_DEBUG"] = "libs";
    O.Env["ASAN_OPTIONS"] = "detect_leaks=0";  // what Qt and fontconfig keep until the end
    const TRun R =
        RunProgram((Prefix.Path() / "bin/tavrin").string(), {"--screenshots", Work.Path().string(), "hello.tpr"}, O);
    EXPECT_EQ(R.ExitCode, 0) << R.Err.substr(R.Err.size() > 4000 ? R.Err.size() - 4000 : 0);
    const std::map<std::string, fs::path> Loaded = LoadedLibraries(R.Err);
    ASSERT_TRUE(Loaded.count("libtavringui.so")) << "the window part was not loaded";
    EXPECT_TRUE(Inside(Loaded.at("libtavringui.so"), Prefix.Path())) << Loaded.at("libtavringui.so");
    EXPECT_TRUE(fs::is_regular_file(Work.Path() / "MainWindow.png"));
  }

  // The terminal part too, by the terminal IDE, which loads it before it looks for a terminal:
  // here there is none, which it says after the part came from the prefix.
  {
    TRunOptions O;
    O.Dir = Prefix.Path();
    O.Env["LD_DEBUG"] = "libs";
    const TRun R = RunProgram((Prefix.Path() / "bin/tavrin").string(), {"--no-package"}, O);
    EXPECT_EQ(R.ExitCode, 1) << R.Err;
    const std::map<std::string, fs::path> Loaded = LoadedLibraries(R.Err);
    ASSERT_TRUE(Loaded.count("libtavrinterminal.so")) << "the terminal part was not loaded";
    EXPECT_TRUE(Inside(Loaded.at("libtavrinterminal.so"), Prefix.Path())) << Loaded.at("libtavrinterminal.so");
    EXPECT_NE(R.Err.find("The IDE needs a terminal"), std::string::npos) << R.Err;
  }

  const TRun Demo = RunProgram((Prefix.Path() / "share/doc/tavrin/examples/demo.sh").string(), {});
  EXPECT_EQ(Demo.ExitCode, 0) << Demo.Err;
  EXPECT_NE(Demo.Out.find("-w-SYMBOL_LIBRARY"), std::string::npos) << Demo.Out;
  EXPECT_NE(Demo.Out.find("\n## What the demo showed\n"), std::string::npos) << Demo.Out;
  EXPECT_EQ(Demo.Out.find('\033'), std::string::npos) << "escape codes in output that is no terminal";

  // The install's list names every file it put there.
  for (const std::string& File : SplitLines(ReadFile(fs::path(TAVRIN_BUILD_DIR) / "install_manifest.txt")))
    if (!File.empty()) {
      EXPECT_TRUE(fs::remove(File)) << File;
    }
  for (const fs::directory_entry& E : fs::recursive_directory_iterator(Prefix.Path()))
    EXPECT_TRUE(E.is_directory()) << E.path() << " was installed but is not in the install's list";
}

}  // namespace
