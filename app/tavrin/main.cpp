// tavrin: the IDE, on the terminal or running a session script.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <iostream>
#include <sstream>

#include "app/tavrin/CommandLine.h"
#include "app/tavrin/PackageLocator.h"
#include "app/tavrin/PartLoader.h"
#include "app/tavrin/script/ScriptRunner.h"
#include "drivers/PictureDriver.h"
#include "drivers/ScriptedDriver.h"
#include "drivers/SvgSnapshot.h"
#include "host/CompilerGroups.h"
#include "host/Ide.h"
#include "rtl/Application.h"
#include "rtl/FileStreams.h"
#include "rtl/FormDriver.h"
#include "rtl/PacedOutput.h"
#include "rtl/PrintableText.h"

namespace {

int ErrorsBeforeScript = 0;

// Opens a script: a regular file, or a pipe or FIFO (`--script <(...)`), which is waited on for a
// writer as any reader of one is. Anything else (a device, a folder) is refused, naming it.
int OpenScript(const std::string& Path) {
  struct stat Info {};
  if (stat(Path.c_str(), &Info) == 0 && S_ISFIFO(Info.st_mode)) {
    int Handle;
    do Handle = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    while (Handle < 0 && errno == EINTR);
    if (Handle < 0) throw EFOpenError(SysErrorMessage(errno), errno);
    return Handle;
  }
  const int Handle = OpenFileForReading(Path, Info);
  if (Handle < 0) throw EFOpenError(SysErrorMessage(ENOENT), ENOENT);
  return Handle;
}

int RunScript(TIde& Ide, const std::string& ScriptPath, const std::optional<std::string>& Pictures) {
  TScriptedDriver Driver;
  TPictureDriver Drawing(Driver, Pictures.value_or(""));
  TFormDriverScope DriverScope(Pictures ? static_cast<TFormDriver*>(&Drawing) : &Driver);
  // Kept and written in large pieces: a compile's lines one write each would cost more than
  // the IDE's own work on them.
  std::cout.flush();
  TPacedOutput Paced(STDOUT_FILENO);
  TPacedStreamBuf PacedBuf(Paced);
  std::ostream Out(&PacedBuf);
  TScriptRunner Runner(Ide, Driver, Out, std::cerr);
  Application->SetReporter(
      [&Runner](const std::string& Title, const std::string& Message) { Runner.ReportIdeError(Title, Message); });
  int Failures = 0;
  if (ScriptPath == "-") {
    Failures = Runner.Run(std::cin, "<stdin>");
  } else {
    int Handle = -1;
    try {
      Handle = OpenScript(ScriptPath);
    } catch (const Exception& E) {
      // The file's own words name it already ("Cannot open file "x". Is a directory"): the
      // reason alone follows, so that the script is named once.
      std::string Reason = E.Message();
      const std::string Named = "\"" + ScriptPath + "\". ";
      if (const std::size_t At = Reason.find(Named); At != std::string::npos) Reason.erase(0, At + Named.size());
      std::cerr << "tavrin: Cannot open script \"" << PrintableText(ScriptPath) << "\". " << PrintableLines(Reason)
                << std::endl;
      return 1;
    }
    // Read as it comes, a line at a time: a script from a pipe may still be being written.
    __gnu_cxx::stdio_filebuf<char> Buffer(Handle, std::ios::in);
    std::istream In(&Buffer);
    Failures = Runner.Run(In, ScriptPath);
  }
  Out.flush();
  if (!ShutdownReporting(Ide, std::cerr)) ++Failures;
  Application->SetReporter(nullptr);
  return Failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  TTavrinOptions Options;
  try {
    Options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Exception& E) {
    // One line, as tavrin-cc says it: the usage in full would bury what was wrong.
    std::cerr << "tavrin: " << PrintableLines(E.Message()) << "; see \"tavrin --help\"" << std::endl;
    return 2;
  }
  if (Options.Help) {
    std::cout << UsageText();
    return 0;
  }
  if (Options.Version) {
    std::cout << "tavrin " << TAVRIN_VERSION << std::endl;
    return 0;
  }
  if (Options.HexPrefix) HexDisplayPrefix = *Options.HexPrefix;
  try {
    TIdeOptions IdeOptions;
    IdeOptions.WithOptionsItem = !Options.NoOptionsItem;
    if (!Options.NoPackage) IdeOptions.Packages.push_back(Options.Package ? *Options.Package : DefaultPackagePath());
    // A script's run fails also on an error an IDE event reports before its first line (a
    // package's, as the IDE starts); until the script's own reporter takes over they are counted here.
    if (Options.Script)
      Application->SetReporter([](const std::string& Title, const std::string& Message) {
        ++ErrorsBeforeScript;
        std::cerr << PrintableLines(Title) << ": " << PrintableLines(Message) << std::endl;
      });
    TIde Ide(IdeOptions);
    Ide.Start();
    if (Options.Snapshot) {
      SaveFormClassSvg(*Options.Snapshot, Options.SnapshotFile);
      return ShutdownReporting(Ide, std::cerr) ? 0 : 1;
    }
    if (Options.Screenshots)
      return LoadWindowPart().SaveGuiScreenshots(Ide, *Options.Project, *Options.Screenshots, std::cerr);
    if (Options.Gui) return LoadWindowPart().RunGuiIde(Ide, Options.Project, std::cerr);
    if (Options.Script) {
      EndCompilersWithTheProcess();
      if (Options.Project) Ide.OpenProject(*Options.Project);
      const int Status = RunScript(Ide, *Options.Script, Options.Pictures);
      return ErrorsBeforeScript > 0 ? 1 : Status;
    }
    return LoadTerminalPart().RunTerminalIde(Ide, Options.Project, std::cerr);
  } catch (...) {
    std::cerr << "tavrin: " << PrintableLines(DescribeException(std::current_exception())) << std::endl;
    return 1;
  }
}
