// Only regular files are read or replaced, and writes through links stay inside the file's folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "rtl/AtomicFile.h"
#include "rtl/FileStreams.h"
#include "rtl/IniFiles.h"
#include "rtl/tests/FileTestSupport.h"

namespace {

using filetest::TTempFolder;

// The message of what Action raises, or "" when it raises nothing.
std::string ErrorOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& E) {
    return E.Message();
  }
  return "";
}

bool IsFifo(const std::string& Path) {
  struct stat Info {};
  return lstat(Path.c_str(), &Info) == 0 && S_ISFIFO(Info.st_mode);
}

// A FIFO would block the opener until another program opened its other end, and a device such as
// /dev/zero never ends; each is refused at once, naming the file and what it is.
TEST(RegularFiles, FifosAndDevicesAreRefusedWithoutWaiting) {
  TTempFolder Temp;
  const std::string Fifo = Temp / "hello.tof";
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0644), 0);
  const std::string Linked = Temp / "linked.tof";  // a link inside the folder to the FIFO
  ASSERT_EQ(symlink("hello.tof", Linked.c_str()), 0);
  const std::string Fifo1 = "\"" + Fifo + "\"";
  const struct {
    const char* Name;
    std::string File;
    std::function<void()> Action;
    std::string Says;
  } Cases[] = {
      {"reading a FIFO", Fifo, [&] { ReadFileContent(Fifo); },
       "Cannot open file " + Fifo1 + ". It is a named pipe (FIFO), not a regular file"},
      {"an INI file on a FIFO", Fifo, [&] { TIniFile(Fifo).ReadString("S", "K", ""); }, "It is a named pipe (FIFO)"},
      {"a stream reading", Fifo, [&] { TFileStream(Fifo, fmOpenRead); }, "It is a named pipe (FIFO)"},
      {"a stream writing", Fifo, [&] { TFileStream(Fifo, fmOpenWrite); }, "It is a named pipe (FIFO)"},
      {"a stream creating", Fifo, [&] { TFileStream(Fifo, fmCreate); }, "It is a named pipe (FIFO)"},
      {"replacing a FIFO", Fifo, [&] { AtomicWriteFile(Fifo, "x"); },
       "Cannot write file " + Fifo1 +
           ". It is a named pipe (FIFO), not a regular file; only regular files are replaced"},
      {"replacing through a link", Linked, [&] { AtomicWriteFile(Linked, "x"); },
       "It leads to " + Fifo1 + ", which is a named pipe (FIFO), not a regular file"},
      {"an INI save through a link", Linked,
       [&] {
         TIniFile Ini(Linked);
         Ini.WriteBool("S", "K", true);
         Ini.UpdateFile();
       },
       "It is a named pipe (FIFO)"},
      {"reading /dev/zero", "/dev/zero", [] { ReadFileContent("/dev/zero"); },
       "Cannot open file \"/dev/zero\". It is a character device, not a regular file"},
      {"a stream on /dev/null", "/dev/null", [] { TFileStream("/dev/null", fmOpenRead); }, "It is a character device"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Message = ErrorOf(C.Action);
    EXPECT_NE(Message.find(C.Says), std::string::npos) << Message;
    EXPECT_NE(Message.find("\"" + C.File + "\""), std::string::npos) << Message;
    EXPECT_TRUE(IsFifo(Fifo));
  }
  EXPECT_EQ(Temp.Names(), (std::vector<std::string>{"hello.tof", "linked.tof"}));
}

// What root could do before: a device node reached through a link became a regular file on save.
TEST(RegularFiles, ADeviceNodeIsNeverReplaced) {
  if (!filetest::RunningAsRoot()) GTEST_SKIP() << "only root may make a device node";
  TTempFolder Temp;
  const std::string Device = Temp / "null", Tof = Temp / "hello.tof";
  ASSERT_EQ(mknod(Device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(symlink("null", Tof.c_str()), 0);
  const std::string Message = ErrorOf([&] {
    TIniFile Ini(Tof);
    Ini.WriteBool("Warnings", "SymbolLibrary", false);
    Ini.UpdateFile();
  });
  EXPECT_NE(Message.find("\"" + Tof + "\". It is a character device, not a regular file"), std::string::npos)
      << Message;
  EXPECT_EQ(ErrorOf([&] { AtomicWriteFile(Tof, "x"); }),
            "Cannot write file \"" + Tof + "\". It leads to \"" + Device +
                "\", which is a character device, not a regular file; only regular files are replaced");
  struct stat Info {};
  ASSERT_EQ(stat(Device.c_str(), &Info), 0);
  EXPECT_TRUE(S_ISCHR(Info.st_mode));
  EXPECT_EQ(Temp.Names(), (std::vector<std::string>{"hello.tof", "null"}));
}

// A project unpacked from an archive may hold links that lead anywhere. Reading through them is
// harmless; writing follows a link only while it stays inside the folder of the file named.
TEST(RegularFiles, WritesFollowLinksOnlyInsideTheFilesFolder) {
  TTempFolder Temp, Elsewhere;
  const std::string Outside = Elsewhere / "bashrc";
  std::filesystem::create_directories(Temp.Path() / "project/sub");
  std::filesystem::create_directories(Temp.Path() / "sibling");
  const std::string Project = (Temp.Path() / "project").string();
  ASSERT_EQ(symlink(Elsewhere.Path().c_str(), (Project + "/away").c_str()), 0);  // a folder link leading out
  const struct {
    const char* Name;
    std::string Link;
    bool Inside;
  } Cases[] = {
      {"to a file beside it", "real.cfg", true},
      {"into a sub-folder", "sub/real.cfg", true},
      {"absolute, inside", Project + "/sub/abs.cfg", true},
      {"out and back in", "../project/sub/back.cfg", true},
      {"relative, outside", std::filesystem::relative(Outside, Project).string(), false},
      {"absolute, outside", Outside, false},
      {"to a sibling folder", "../sibling/hello.cfg", false},
      {"through a folder link that leads out", "away/bashrc", false},
      {"dangling, outside", "../sibling/none.cfg", false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteFile(Outside, "old\n");
    const std::string Cfg = Project + "/hello.cfg";
    std::filesystem::remove(Cfg);
    ASSERT_EQ(symlink(C.Link.c_str(), Cfg.c_str()), 0);
    const std::string Message = ErrorOf([&] { AtomicWriteFile(Cfg, "-O1\n"); });
    const std::string StreamMessage = ErrorOf([&] { TFileStream(Cfg, fmOpenWrite); });
    EXPECT_TRUE(filetest::IsLink(Cfg));
    EXPECT_EQ(ReadFile(Outside), "old\n");
    if (C.Inside) {
      EXPECT_EQ(Message, "");
      EXPECT_EQ(StreamMessage, "");
      EXPECT_EQ(ReadFile(Cfg), "-O1\n");
      continue;
    }
    EXPECT_EQ(Message.find("Cannot write file \"" + Cfg + "\". The link \"" + Cfg + "\" leads to \""), 0u) << Message;
    EXPECT_NE(Message.find("outside the folder \"" + Project + "\""), std::string::npos) << Message;
    EXPECT_EQ(StreamMessage, Message);
  }
  // Reading through a link that leads out is fine.
  std::filesystem::remove(Project + "/hello.cfg");
  ASSERT_EQ(symlink(Outside.c_str(), (Project + "/hello.cfg").c_str()), 0);
  EXPECT_EQ(std::string(ReadFileContent(Project + "/hello.cfg").Data.get(), 4), "old\n");
}

}  // namespace
