/*
 * Checks that a failure in the middle of reading or replacing a file surfaces as an EOSError
 * naming that file, with the file's bytes unchanged. The first test throws from a fault hook at a
 * chosen step, so a foreign exception starts inside the runtime's own file code. The second calls
 * WithFileNamed directly: an error that already names its file must come out as it went in, and a
 * plain result is handed back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "rtl/AtomicFile.h"
#include "rtl/FileContext.h"
#include "rtl/FileFault.h"
#include "rtl/FileStreams.h"
#include "rtl/IniFiles.h"
#include "rtl/tests/FileTestSupport.h"

namespace {

using filetest::TTempFolder;

// Out of memory (or a library's own error) in the middle of reading or replacing a file is an
// error that names the file, and the file keeps its bytes.
TEST(FileContext, AFailureOfAnyKindNamesTheFileAndLosesNothing) {
  TTempFolder Temp;
  const std::string File = Temp / "hello.tof";
  const std::string Before = "[Warnings]\r\nUnitLibrary=0\r\n";
  const struct {
    const char* Name;
    TFileStep Step;
    std::function<void()> Fail;
    std::function<void()> Work;
    const char* Says;
    int Code;
  } Cases[] = {
      {"reading, out of memory", fsRead, [] { throw std::bad_alloc(); }, [&] { ReadFileContent(File); },
       "Cannot read file \"%\". Cannot allocate memory", ENOMEM},
      {"replacing an INI file, out of memory", fsWrite, [] { throw std::bad_alloc(); },
       [&] {
         TIniFile Ini(File);
         Ini.WriteBool("Warnings", "UnitLibrary", true);
         Ini.UpdateFile();
       },
       "Cannot write file \"%\". Cannot allocate memory", ENOMEM},
      {"replacing a file, a library's error", fsWrite, [] { throw std::length_error("too long"); },
       [&] { AtomicWriteFile(File, "x"); }, "Cannot write file \"%\". Unexpected failure: too long", 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    WriteFile(File, Before);
    try {
      // The hook throws at the step under test and returns 0 for the others, which lets them run
      // as usual.
      TFileFaultScope Fault([&](TFileStep Step) {
        if (Step == C.Step) C.Fail();
        return 0;
      });
      C.Work();
      ADD_FAILURE() << "no error";
    } catch (const EOSError& E) {
      std::string Says = C.Says;
      Says.replace(Says.find('%'), 1, File);
      EXPECT_EQ(E.Message(), Says);
      // A bad_alloc maps to ENOMEM; the length_error carries no system code, so 0 is expected.
      EXPECT_EQ(E.ErrorCode(), C.Code);
    }
    EXPECT_EQ(ReadFile(File), Before);
    // A lone hello.tof shows that a failed replacement leaves no temporary file in the folder.
    EXPECT_EQ(Temp.Names(), std::vector<std::string>{"hello.tof"});
  }
}

TEST(FileContext, TheRuntimesOwnErrorsPassUnchanged) {
  try {
    WithFileNamed("/p/x", faRead, [] { throw EReadError("Cannot read file \"/p/x\". Input/output error", EIO); });
    ADD_FAILURE() << "no error";
  } catch (const EReadError& E) {
    EXPECT_EQ(E.Message(), "Cannot read file \"/p/x\". Input/output error");
  }
  EXPECT_EQ(WithFileNamed("/p/x", faRead, [] { return 7; }), 7);
}

}  // namespace
