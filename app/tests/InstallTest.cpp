// cmake --install into a temporary prefix: the usual layout, programs that take nothing from the
// build folder, the demo run from the installed files, and an uninstall by the install's own list
// that leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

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

TEST(InstallTest, TheInstalledProgramsRunOnTheirOwnAndUninstallLeavesNothing) {
  TTempFolder Prefix("install");
  const TRun Install = RunProgram(TAVRIN_CMAKE, {"--install", TAVRIN_BUILD_DIR, "--prefix", Prefix.Path().string()});
  ASSERT_EQ(Install.ExitCode, 0) << Install.Out << Install.Err;

  for (const char* File :
       {"bin/tavrin", "bin/tavrin-cc", "lib/tavrin/librtl.so", "lib/tavrin/libhost.so", "lib/tavrin/libdrivers.so",
        "lib/tavrin/tavrinwarnexpert.so", "lib/tavrin/libtavringui.so", "share/doc/tavrin/README.md",
        "share/doc/tavrin/docs/WarnngForm.svg", "share/doc/tavrin/examples/demo.sh",
        "share/doc/tavrin/examples/hello/hello.tpr", "share/man/man1/tavrin.1", "share/man/man1/tavrin-cc.1"})
    EXPECT_TRUE(fs::is_regular_file(Prefix.Path() / File)) << File;
  const std::string Page = ReadFile(Prefix.Path() / "share/man/man1/tavrin.1");
  EXPECT_EQ(Page.rfind(".TH TAVRIN 1 \"\" \"tavrin " TAVRIN_VERSION "\"", 0), 0u) << Page.substr(0, 80);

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
