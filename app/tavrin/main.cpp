// tavrin: the IDE, on the terminal or running a session script.
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <sstream>

#include "app/tavrin/CommandLine.h"
#include "app/tavrin/PackageLocator.h"
#include "app/tavrin/WindowLoader.h"
#include "app/tavrin/script/ScriptRunner.h"
#include "app/tavrin/terminal/TerminalIde.h"
#include "drivers/PictureDriver.h"
#include "drivers/ScriptedDriver.h"
#include "drivers/SvgSnapshot.h"
#include "host/Ide.h"
#include "rtl/Application.h"
#include "rtl/FileStreams.h"
#include "rtl/FormDriver.h"
#include "rtl/PacedOutput.h"

namespace {

int ErrorsBeforeScript = 0;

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
    // Read whole first: a FIFO or a device in the script's place is refused, not waited on.
    TFileContent Content;
    try {
      Content = ReadFileContent(ScriptPath);
      if (!Content.Exists) throw EFOpenError(SysErrorMessage(ENOENT), ENOENT);
    } catch (const Exception& E) {
      // The file's own words name it already ("Cannot open file "x". Is a directory"): the
      // reason alone follows, so that the script is named once.
      std::string Reason = E.Message();
      const std::string Named = "\"" + ScriptPath + "\". ";
      if (const std::size_t At = Reason.find(Named); At != std::string::npos) Reason.erase(0, At + Named.size());
      std::cerr << "tavrin: Cannot open script \"" << ScriptPath << "\". " << Reason << std::endl;
      return 1;
    }
    std::istringstream In(std::string(Content.Data.get(), Content.Size));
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
    std::cerr << "tavrin: " << E.Message() << "\n" << UsageText();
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
        std::cerr << Title << ": " << Message << std::endl;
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
      if (Options.Project) Ide.OpenProject(*Options.Project);
      const int Status = RunScript(Ide, *Options.Script, Options.Pictures);
      return ErrorsBeforeScript > 0 ? 1 : Status;
    }
    return RunTerminalIde(Ide, Options.Project, std::cerr);
  } catch (...) {
    std::cerr << "tavrin: " << DescribeException(std::current_exception()) << std::endl;
    return 1;
  }
}
