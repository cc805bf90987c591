// The programs on crafted projects: odd files, links that lead out, names that are no project,
// and a .cfg that a cut-short save left behind. Each error names the file and nothing is lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class TOddFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    CopySample(Folder);
    // tavrin-cc is run with a compiler that only says it ran: these tests are about the files.
    WriteFile(Folder / "bin/fpc", "#!/bin/sh\necho compiled\n", true);
  }
  TRun Tavrin(const std::string& Script, std::vector<std::string> Args = {}) {
    Args.insert(Args.begin(), {"--script", "-"});
    return RunProgram(BuiltProgram("tavrin"), Args, Options(Script));
  }
  TRun TavrinCc(const std::vector<std::string>& Args) {
    return RunProgram(BuiltProgram("tavrin-cc"), Args, Options(""));
  }
  TRunOptions Options(const std::string& Input) const {
    TRunOptions O;
    O.Dir = Folder.Path();
    O.Input = Input;
    O.Env["PATH"] = (Folder.Path() / "bin").string() + ":/usr/bin:/bin";
    return O;
  }
  TTempFolder Folder{"tavrin-odd"};
};

// A FIFO would block the programs until something opened its other end; each is refused at once.
TEST_F(TOddFilesTest, FifosInThePlaceOfAProjectsFilesAreRefusedNotWaitedOn) {
  ASSERT_EQ(mkfifo((Folder / "package.so").c_str(), 0644), 0);
  const std::string Pipe = "It is a named pipe (FIFO), not a regular file";
  const struct {
    const char* Name;
    const char* Fifo;  // made in the project's place; null: none
    std::function<TRun()> Run;
    std::string Says;
  } Cases[] = {
      {"the .tof on open", "hello.tof", [&] { return Tavrin("open hello.tpr\n"); },
       "Cannot open file \"" + Folder / "hello.tof" + "\". " + Pipe},
      {"the .cfg on save", "hello.cfg", [&] { return Tavrin("open hello.tpr\nsave\n"); },
       "Cannot write file \"" + Folder / "hello.cfg" + "\". " + Pipe},
      {"the .cfg in tavrin-cc", "hello.cfg", [&] { return TavrinCc({"hello"}); },
       "Cannot open file \"" + Folder / "hello.cfg" + "\". " + Pipe},
      {"the main file", "main.tpr", [&] { return Tavrin("open main.tpr\n"); }, Pipe},
      {"the main file in tavrin-cc", "main.tpr", [&] { return TavrinCc({"main"}); }, Pipe},
      {"a package", nullptr,
       [&] {
         return RunProgram(BuiltProgram("tavrin"), {"--package", Folder / "package.so", "--script", "-"}, Options(""));
       },
       "Cannot load package \"" + Folder / "package.so" + "\". " + Pipe},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Fifo) {
      fs::remove(Folder / C.Fifo);
      ASSERT_EQ(mkfifo((Folder / C.Fifo).c_str(), 0644), 0);
    }
    const TRun R = C.Run();
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Err.find(C.Says), std::string::npos) << R.Err;
    if (C.Fifo) {
      EXPECT_EQ(fs::status(Folder / C.Fifo).type(), fs::file_type::fifo);
      fs::remove(Folder / C.Fifo);
      if (C.Fifo != std::string("main.tpr"))
        fs::copy_file(fs::path(TAVRIN_SOURCE_DIR) / "examples/hello" / C.Fifo, Folder / C.Fifo);
    }
  }
}

// A script is the one file read from a pipe: reading one as it is written is the point of
// "--script <(...)". A device in the script's place is still refused.
TEST_F(TOddFilesTest, AScriptIsReadFromAPipeOrAFifo) {
  const std::string Script = "open hello.tpr\nwarnings\n";
  const TRun FromShell =
      RunProgram("/bin/bash", {"-c", BuiltProgram("tavrin") + " --script <(printf '" + Script + "')"}, Options(""));
  EXPECT_EQ(FromShell.ExitCode, 0) << FromShell.Err;
  EXPECT_NE(FromShell.Out.find("Opened"), std::string::npos) << FromShell.Out;
  EXPECT_NE(FromShell.Out.find("Deprecated symbol"), std::string::npos) << FromShell.Out;

  // A named FIFO whose writer comes after tavrin started: it waits for the writer, as any reader does.
  const std::string Fifo = Folder / "script.tvs";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0644), 0);
  std::thread Writer([&] { WriteFile(Fifo, Script); });
  const TRun FromFifo = RunProgram(BuiltProgram("tavrin"), {"--script", Fifo}, Options(""));
  Writer.join();
  EXPECT_EQ(FromFifo.ExitCode, 0) << FromFifo.Err;
  EXPECT_EQ(FromFifo.Out, FromShell.Out);

  const TRun Device = RunProgram(BuiltProgram("tavrin"), {"--script", "/dev/zero"}, Options(""));
  EXPECT_EQ(Device.ExitCode, 1);
  EXPECT_NE(Device.Err.find("Cannot open script \"/dev/zero\". It is a character device"), std::string::npos)
      << Device.Err;
}

TEST_F(TOddFilesTest, ADeviceBehindTheTofIsNeitherReadNorReplaced) {
  fs::remove(Folder / "hello.tof");
  fs::create_symlink("/dev/zero", Folder / "hello.tof");
  const TRun R = Tavrin("open hello.tpr\nsave\n");
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(
      R.Err.find("Cannot open file \"" + Folder / "hello.tof" + "\". It is a character device, not a regular file"),
      std::string::npos)
      << R.Err;
  EXPECT_TRUE(fs::is_symlink(Folder / "hello.tof"));
}

// A project unpacked from an archive with "hello.cfg -> ../../.bashrc" must not overwrite that file.
TEST_F(TOddFilesTest, ASaveDoesNotWriteThroughALinkThatLeadsOutOfTheProjectsFolder) {
  TTempFolder Home{"tavrin-home"};
  WriteFile(Home / ".bashrc", "alias ll='ls -l'\n");
  fs::remove(Folder / "hello.cfg");
  const std::string Target = fs::relative(Home / ".bashrc", Folder.Path()).string();
  fs::create_symlink(Target, Folder / "hello.cfg");
  const TRun R = Tavrin("open hello.tpr\nsave\n");
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(
      R.Err.find("The link \"" + Folder / "hello.cfg" + "\" leads to \"" + Home / ".bashrc" + "\", outside the folder"),
      std::string::npos)
      << R.Err;
  EXPECT_EQ(ReadFile(Home / ".bashrc"), "alias ll='ls -l'\n");
  // Reading through it is fine, and a link inside the folder still works as before.
  fs::remove(Folder / "hello.cfg");
  fs::create_directory(Folder / "conf");
  WriteFile(Folder / "conf/hello.cfg", "-O1\r\n");
  fs::create_symlink("conf/hello.cfg", Folder / "hello.cfg");
  EXPECT_EQ(Tavrin("open hello.tpr\nsave\n").ExitCode, 0);
  EXPECT_EQ(ReadFile(Folder / "conf/hello.cfg"), "-Mobjfpc\r\n-O1\r\n");
  EXPECT_TRUE(fs::is_symlink(Folder / "hello.cfg"));
}

TEST_F(TOddFilesTest, AProjectsOwnFilesAreNeverItsProgram) {
  const std::string Tof = ReadFile(Folder / "hello.tof"), Cfg = ReadFile(Folder / "hello.cfg");
  for (const char* Script : {"open hello.tof\nsave\n", "open hello.cfg\nsave\n", "new other.tof\nsave\n"}) {
    SCOPED_TRACE(Script);
    const TRun R = Tavrin(Script);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Err.find("cannot be a project's main file"), std::string::npos) << R.Err;
  }
  EXPECT_EQ(ReadFile(Folder / "hello.tof"), Tof);
  EXPECT_EQ(ReadFile(Folder / "hello.cfg"), Cfg);
  EXPECT_FALSE(fs::exists(Folder / "other.tof"));
}

// A project's folder is no place the programs take code from: files there named as the
// libraries they load are never loaded (here they are text, and loading one would fail).
TEST_F(TOddFilesTest, LibrariesInTheProjectsFolderAreNotLoaded) {
  for (const char* Name :
       {"libstdc++.so.6", "libgcc_s.so.1", "libc.so.6", "libm.so.6", "librtl.so", "libhost.so", "libdrivers.so"})
    WriteFile(Folder / Name, "not a library\n");
  const TRun Cc = TavrinCc({"hello.tpr"});
  EXPECT_EQ(Cc.ExitCode, 0) << Cc.Err;
  EXPECT_NE(Cc.Out.find("compiled"), std::string::npos) << Cc.Out;
  const TRun Ide = Tavrin("open hello.tpr\nbuild\n");
  EXPECT_EQ(Ide.ExitCode, 0) << Ide.Err;
  EXPECT_NE(Ide.Out.find("compiled"), std::string::npos) << Ide.Out;
}

// On Linux ":" and "\" are characters of a name: "a:b.tpr" is a project in the current folder.
TEST_F(TOddFilesTest, ColonsAndBackslashesArePartsOfTheName) {
  fs::create_directory(Folder / "a:");  // where the old reading would have saved
  fs::copy_file(Folder / "hello.tpr", Folder / "a:b\\c.tpr");
  const TRun R = Tavrin("open a:b\\c.tpr\nsave\n");
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_NE(R.Out.find("Opened " + Folder / "a:b\\c.tpr"), std::string::npos) << R.Out;
  EXPECT_TRUE(fs::exists(Folder / "a:b\\c.tof"));
  EXPECT_TRUE(fs::exists(Folder / "a:b\\c.cfg"));
  EXPECT_TRUE(fs::is_empty(Folder / "a:"));
}

// What a save killed between the .tof's section and the .cfg's lines leaves behind.
TEST_F(TOddFilesTest, ACfgLeftApartFromTheTofIsFoundByTheIdeAndByTavrinCc) {
  WriteFile(Folder / "hello.tof", "[Warnings]\r\nSymbolLibrary=0\r\n");
  WriteFile(Folder / "hello.cfg", "-Mobjfpc\r\n-O1\r\n");
  const std::string Says = "\"" + Folder / "hello.cfg" + "\" does not agree with \"" + Folder / "hello.tof" + "\"";
  const TRun Check = TavrinCc({"--check", "hello"});
  EXPECT_EQ(Check.ExitCode, 1);
  EXPECT_NE(Check.Err.find(Says), std::string::npos) << Check.Err;
  const TRun Compile = TavrinCc({"hello"});
  EXPECT_EQ(Compile.ExitCode, 0);
  EXPECT_EQ(Compile.Err.find("tavrin-cc: warning: " + Says), 0u) << Compile.Err;
  EXPECT_NE(Compile.Out.find("compiled"), std::string::npos);
  // The IDE says so on open and marks the project modified; the next save repairs the .cfg.
  const TRun Ide = Tavrin("open hello.tpr\nsave\n");
  EXPECT_EQ(Ide.ExitCode, 0) << Ide.Err;
  EXPECT_NE(Ide.Out.find(Says), std::string::npos) << Ide.Out;
  EXPECT_NE(Ide.Out.find("The project is marked modified."), std::string::npos) << Ide.Out;
  EXPECT_EQ(ReadFile(Folder / "hello.cfg"), "-Mobjfpc\r\n-O1\r\n-w-SYMBOL_LIBRARY\r\n");
  const TRun Agrees = TavrinCc({"--check", "hello"});
  EXPECT_EQ(Agrees.ExitCode, 0);
  EXPECT_EQ(Agrees.Err, "");
  EXPECT_EQ(TavrinCc({"hello"}).Err, "");
}

}  // namespace

namespace {

// A file name with a blank before "#" and a line break: written in quotes in a script, it is the
// project's name, and the save writes its files under it.
TEST_F(TOddFilesTest, AQuotedPathInAScriptMayHoldBlanksHashesAndLineBreaks) {
  const std::string Name = "my #1\nproject.tpr";
  const TRun R = Tavrin("new \"my #1\\nproject.tpr\"   # quoted\nsave\n");
  EXPECT_EQ(R.ExitCode, 0) << R.Err;
  EXPECT_TRUE(fs::is_regular_file(Folder / Name));
  EXPECT_TRUE(fs::is_regular_file(Folder / "my #1\nproject.tof"));
  EXPECT_TRUE(fs::is_regular_file(Folder / "my #1\nproject.cfg"));
  // Unquoted, the "#" after the blank begins a comment, as it always did.
  const TRun Unquoted = Tavrin("new my #1.tpr\n");
  EXPECT_EQ(Unquoted.ExitCode, 0) << Unquoted.Err;
  EXPECT_NE(Unquoted.Out.find("my"), std::string::npos);
  EXPECT_FALSE(fs::exists(Folder / "my #1.tpr"));
}

// Outside text past any real size is refused with the size named, before it takes memory: a
// script line and a .cfg, read by each program that reads one.
TEST_F(TOddFilesTest, TextPastAnyRealSizeIsRefusedNamingTheSize) {
  const TRun Long = Tavrin("open hello.tpr\nsay " + std::string(3 << 20, 'x') + "\nwarnings\n");
  EXPECT_EQ(Long.ExitCode, 1);
  EXPECT_NE(Long.Err.find("<stdin>:2: The line is longer than 1048576 bytes"), std::string::npos) << Long.Err;
  EXPECT_NE(Long.Out.find("Deprecated symbol"), std::string::npos) << "the next line runs";

  std::string Big = ReadFile(Folder / "hello.cfg");
  while (Big.size() <= (1u << 20)) Big += "-O1\n";
  WriteFile(Folder / "hello.cfg", Big);
  const std::string Says = "Cannot read file \"" + Folder / "hello.cfg" + "\". It holds " + std::to_string(Big.size()) +
                           " bytes, more than the 1048576 a file of its kind may hold";
  for (const std::vector<std::string>& Args : {std::vector<std::string>{"hello"}, {"--check", "hello"}}) {
    SCOPED_TRACE(Args[0]);
    const TRun R = TavrinCc(Args);
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Err.find(Says), std::string::npos) << R.Err.substr(0, 400);
  }
}

// Bytes from a file or a file name that a terminal would act on reach it written out, in every
// program's messages; valid UTF-8 stays as it is.
TEST_F(TOddFilesTest, ControlBytesFromOutsideReachTheTerminalWrittenOut) {
  const auto Raw = [](const std::string& Text) {
    return std::find_if(Text.begin(), Text.end(), [](char C) {
             return (static_cast<unsigned char>(C) < 0x20 && C != '\n' && C != '\t') || C == 0x7F;
           }) != Text.end();
  };
  WriteFile(Folder / "hello.cfg", "-O1\nx\x1B]0;owned\x07\x1B[2J\n");
  const TRun Cc = TavrinCc({"hello"});
  EXPECT_EQ(Cc.ExitCode, 1);
  EXPECT_NE(Cc.Err.find("line 2: \"x\\x1B]0;owned\\x07\\x1B[2J\" is not a compiler switch"), std::string::npos)
      << Cc.Err;
  EXPECT_FALSE(Raw(Cc.Err)) << Cc.Err;

  const TRun Ide = Tavrin("open \"Grüße\\x1B[31m.tpr\"\nopen \"Grüße\x1B[31m\x9B.tpr\"\n");
  EXPECT_EQ(Ide.ExitCode, 1);
  EXPECT_NE(Ide.Err.find("Grüße\\x1B[31m\\x9B.tpr"), std::string::npos) << Ide.Err;
  EXPECT_FALSE(Raw(Ide.Err)) << Ide.Err;
  EXPECT_EQ(Ide.Err.find('\x9B'), std::string::npos);
}

}  // namespace
