/*
 * Runs the IDE from a text script: each line is read, split into a command and its argument, and
 * carried out against the IDE, with results on one stream and errors on the other. The runner is
 * also the IDE's user interface while it lives, answering questions by itself or refusing them. A
 * command that fails is counted and reported with the script's name and line, and the script goes
 * on. Run returns the count, to which errors the IDE reports on its own are added, so zero means a
 * clean run.
 */
#include "app/tavrin/script/ScriptRunner.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "drivers/ScriptedDriver.h"
#include "host/Compiler.h"
#include "host/HostErrors.h"
#include "host/Ide.h"
#include "rtl/Application.h"
#include "rtl/FileStreams.h"
#include "rtl/Hotkeys.h"
#include "rtl/PrintableText.h"

namespace {

// The largest project file "show" prints: beyond it, no reader of a terminal would follow.
constexpr std::size_t MaxShownFile = 16 * 1024 * 1024;

// What Trim takes away: spaces, tabs, CR and the other control characters.
bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

void NoArguments(const std::string& Command, const std::string& Rest) {
  if (!Rest.empty()) throw EArgumentError("\"" + Command + "\" takes no arguments, got \"" + Rest + "\"");
}

// An argument written as "" is empty once unquoted and is refused like a missing one.
std::string NeedArgument(const std::string& Command, const std::string& Rest, const char* What) {
  if (Rest.empty()) throw EArgumentError("\"" + Command + "\" needs " + What);
  return Rest;
}

}  // namespace

namespace {

// The quoted argument that starts at Line[At], the opening quote; At ends past the closing one.
std::string Unquote(const std::string& Line, size_t& At) {
  // Starts with At on the opening quote, which the loop's first step skips. A line that ends
  // before the closing quote, even just after a backslash, falls out of the loop to the error at
  // the end.
  std::string Text;
  for (++At; At < Line.size(); ++At) {
    const char C = Line[At];
    if (C == '"') {
      ++At;
      return Text;
    }
    if (C != '\\') {
      Text += C;
      continue;
    }
    if (++At == Line.size()) break;
    switch (Line[At]) {
      case '"':
        Text += '"';
        break;
      case '\\':
        Text += '\\';
        break;
      case 'n':
        Text += '\n';
        break;
      case 't':
        Text += '\t';
        break;
      // At counts from 0 and stands on the character after the backslash, so as it is it gives the
      // backslash's column counted from 1.
      default:
        throw EArgumentError(
            Format("Unknown escape \"\\%s\" in a quoted argument, column %d; in quotes \\\", \\\\, "
                   "\\n (a line break) and \\t (a tab) are escapes",
                   {std::string(1, Line[At]), static_cast<int>(At)}));
    }
  }
  throw EArgumentError("The quoted argument has no closing quote");
}

}  // namespace

// Splits a line into its first word and the rest. A blank line or a comment leaves both empty,
// which Run skips. From "open a#b.dpr # note" come "open" and "a#b.dpr": the first # has no blank
// before it and belongs to the path.
void SplitScriptLine(const std::string& Line, std::string& Command, std::string& Rest) {
  Command.clear();
  Rest.clear();
  size_t At = 0;
  while (At < Line.size() && IsBlank(Line[At])) ++At;
  // "#" begins a comment at the start of a word, so a path may still hold one.
  if (At == Line.size() || Line[At] == '#') return;
  const size_t CommandStart = At;
  while (At < Line.size() && !IsBlank(Line[At])) ++At;
  Command = Line.substr(CommandStart, At - CommandStart);
  while (At < Line.size() && IsBlank(Line[At])) ++At;
  if (At < Line.size() && Line[At] == '"') {
    // One argument, as it stands between the quotes: blanks at its ends, "#" and, written \n,
    // line breaks are its own.
    Rest = Unquote(Line, At);
    while (At < Line.size() && IsBlank(Line[At])) ++At;
    // A comment may follow the closing quote, with or without a blank between. Other text is an
    // error, so half of a badly quoted path is not taken for the whole.
    if (At < Line.size() && Line[At] != '#')
      throw EArgumentError(Format("Text after the closing quote, column %d: a quoted argument is the whole of it",
                                  {static_cast<int>(At + 1)}));
    return;
  }
  // Looking at the character before is within the line, because a command of at least one
  // character comes first. A comment right after the command gives an empty argument.
  size_t End = At;
  while (End < Line.size() && !(Line[End] == '#' && IsBlank(Line[End - 1]))) ++End;
  Rest = std::string(Trim(std::string_view(Line).substr(At, End - At)));
}

// The reverse of Unquote: it escapes the same four characters and copies the others as they are,
// so the result reads back as Text. A\B becomes "A\\B", quotes included.
std::string QuoteScriptArgument(const std::string& Text) {
  std::string Quoted = "\"";
  for (const char C : Text) {
    switch (C) {
      case '"':
        Quoted += "\\\"";
        break;
      case '\\':
        Quoted += "\\\\";
        break;
      case '\n':
        Quoted += "\\n";
        break;
      case '\t':
        Quoted += "\\t";
        break;
      default:
        Quoted += C;
    }
  }
  return Quoted + '"';
}

// Reads one line without its line break. An empty line, or a last one that has no line break,
// still returns true; false means the input ended with nothing more read.
bool ReadScriptLine(std::istream& In, std::string& Line) {
  Line.clear();
  std::streambuf& Buffer = *In.rdbuf();
  bool Any = false, TooLong = false;
  for (;;) {
    // Kept as an int: a byte of value 255 would look like the end of input once it was squeezed
    // into a char.
    const int C = Buffer.sbumpc();
    if (C == std::char_traits<char>::eof()) {
      In.setstate(std::ios::eofbit);
      break;
    }
    Any = true;
    if (C == '\n') break;
    // Past the limit the rest of the line is read and dropped: it takes no memory.
    if (Line.size() < MaxScriptLine)
      Line += static_cast<char>(C);
    else
      TooLong = true;
  }
  // Thrown only after the whole line has been read, so the next call starts on the next line and
  // not in the middle of this one. A line of exactly the limit passes.
  if (TooLong)
    throw EArgumentError(
        Format("The line is longer than %d bytes, more than any script line needs", {static_cast<int>(MaxScriptLine)}));
  return Any;
}

TScriptRunner::TScriptRunner(TIde& Ide, TScriptedDriver& Driver, std::ostream& Out, std::ostream& Err)
    : FIde(Ide), FDriver(Driver), FOut(Out), FErr(Err), FCompilerOutput(Ide.CompilerOutput()) {
  FIde.SetUi(this);
  // The compiler gets what it would have had printing where the script's output goes (the
  // program's standard output): a terminal only for a terminal.
  FIde.SetCompilerOutput(CompilerOutputFor(STDOUT_FILENO));
}

// Gives the IDE back the compiler output it had before. The user interface is cleared only if it
// is still this runner, so that a later one stays.
TScriptRunner::~TScriptRunner() {
  FIde.SetCompilerOutput(FCompilerOutput);
  if (FIde.Ui() == this) FIde.SetUi(nullptr);
}

void TScriptRunner::Notice(const std::string& Line) { FOut << PrintableLines(Line) << '\n'; }

// Answers at once, without using up script lines or queued keys.
TSaveAnswer TScriptRunner::AskSaveChanges(const std::string&, const std::string&) { return saNobodyToAsk; }

// Always throws, so a command that would have asked for a path fails with a hint to the script
// command that takes one.
std::string TScriptRunner::AskPath(TPathKind Kind) {
  const char* Command = "open";
  switch (Kind) {
    case pkNewProject:
      Command = "new";
      break;
    case pkOpenProject:
      break;
  }
  throw EHostError(std::string(PathPromptTitle(Kind)) + " needs a path, and a script cannot type one: use \"" +
                   Command + " PATH\"");
}

// Sets a flag that Run tests before it reads the next line; the command in progress is finished
// first.
void TScriptRunner::Quit() { FQuit = true; }

bool TScriptRunner::KeepWaiting(const std::string& Message, std::chrono::milliseconds Waited) {
  // The message is printed on the call with no time waited, not on each later one. At 9999 ms the
  // answer is still to wait; at 10000 ms it is to give up.
  if (Waited.count() == 0) Notice(Message);
  return Waited < std::chrono::seconds(10);
}

void TScriptRunner::ShowInformation(const std::string&, const std::string& Text) {
  FOut << PrintableLines(Text) << '\n';
}

std::ostream& TScriptRunner::Err() {
  // What went before on Out shows before the error.
  FOut.flush();
  return FErr;
}

std::string TScriptRunner::Where() const { return PrintableText(FScriptName) + ":" + std::to_string(FLine); }

// For errors that arrive through Application's reporter and not as an exception. The count is all
// Run compares, so a command during which one arrives is treated as failed even if it returns
// normally.
void TScriptRunner::ReportIdeError(const std::string& Title, const std::string& Message) {
  ++FFailures;
  Err() << Where() << ": " << PrintableLines(Title) << ": " << PrintableLines(Message) << std::endl;
}

int TScriptRunner::Run(std::istream& Script, const std::string& ScriptName) {
  FScriptName = ScriptName;
  std::string Line;
  for (;;) {
    std::string Command, Rest;
    try {
      if (FQuit || !ReadScriptLine(Script, Line)) break;
      ++FLine;
      // An editor may put a byte order mark at the start of a file; left in, it would become part
      // of the first command's name.
      if (FLine == 1) Line.erase(0, ByteOrderMarkSize(Line));
      SplitScriptLine(Line, Command, Rest);
    } catch (const EArgumentError& E) {
      ++FLine;
      ++FFailures;
      Err() << Where() << ": " << PrintableLines(E.Message()) << std::endl;
      FDriver.Clear();
      continue;
    }
    // Blank and comment lines count as lines but do nothing, so queued keys wait through them.
    if (Command.empty()) continue;
    Application->Idle();  // between commands the IDE is idle: action states refresh
    // Compared after the command to notice failures of both kinds: those it throws and those the
    // IDE reported meanwhile.
    const int FailuresBefore = FFailures;
    // A failure does not stop the script: the next line is carried out as usual.
    try {
      Execute(Command, Rest);
    } catch (...) {
      ++FFailures;
      Err() << Where() << ": " << PrintableText(Command) << ": "
            << PrintableLines(DescribeException(std::current_exception())) << std::endl;
    }
    // Each command's output is written when it is done; a long one's (a compile) on the way too.
    FOut.flush();
    // Input queued for a command that failed went with it: reported once, as that failure.
    if (FFailures != FailuresBefore) FDriver.Clear();
  }
  if (Script.bad()) {
    ++FFailures;
    Err() << PrintableText(FScriptName) << ": Cannot read the script" << std::endl;
  }
  // Keys that no dialog asked for mean the script and the IDE went different ways, so they count
  // as one failure, however many are left.
  const std::vector<std::string> Left = FDriver.Remaining();
  if (!Left.empty()) {
    ++FFailures;
    std::string List;
    for (const std::string& K : Left) List += " " + K;
    Err() << PrintableText(FScriptName) << ": Queued input was never used:" << PrintableText(List) << std::endl;
  }
  // Done after "quit" as well as at the end of the script. An exception here adds to the count and
  // is not passed on to the caller.
  try {
    FIde.LeaveProject(lrExit);
  } catch (...) {
    ++FFailures;
    Err() << PrintableText(FScriptName) << ": " << PrintableLines(DescribeException(std::current_exception())) << '\n';
  }
  return FFailures;
}

// Carries out one command. It reports trouble by throwing, and Run adds the script's name, the
// line and the command to the message.
void TScriptRunner::Execute(const std::string& Command, const std::string& Rest) {
  if (Command == "new") {
    FIde.NewProject(NeedArgument(Command, Rest, "a project path"));
  } else if (Command == "open") {
    FIde.OpenProject(NeedArgument(Command, Rest, "a project path"));
  } else if (Command == "close") {
    NoArguments(Command, Rest);
    FIde.CloseProject();
  } else if (Command == "save") {
    NoArguments(Command, Rest);
    FIde.SaveProject();
  } else if (Command == "compile" || Command == "build") {
    NoArguments(Command, Rest);
    // The compiler's messages are printed already: the failure only needs to count.
    if (!FIde.Compile(Command == "build" ? ctBuild : ctMake))
      throw EHostError(FIde.ActiveProject()->DisplayName() + " did not compile; the messages above say why");
  } else if (Command == "timeout") {
    const std::string Text = NeedArgument(Command, Rest, "the seconds a compile may take (0: no limit)");
    char* End = nullptr;
    const double Seconds = std::strtod(Text.c_str(), &End);
    // The whole text must be a number: "5s" stops at the s and is refused. Writing the test as
    // !(Seconds >= 0) also catches "nan", which compares false with everything, and the upper
    // bound catches "inf".
    if (End == Text.c_str() || *End != '\0' || !(Seconds >= 0) || Seconds > 1e6)
      throw EArgumentError("\"timeout\" needs the seconds a compile may take (0: no limit), not \"" + Text + "\"");
    FIde.SetCompileTimeout(Seconds);
  } else if (Command == "menu") {
    const std::string Path = NeedArgument(Command, Rest, "a menu path such as Project/Compile");
    TMenuItem* Item = FIde.MainWindow()->FindMenuItem(Path);
    // Checked one by one so that the script learns why: a misspelt path, a hidden item and a
    // disabled item need different cures.
    if (!Item) throw EArgumentError("No menu item \"" + Path + "\"");
    if (!Item->Visible()) throw EArgumentError("Menu item \"" + Path + "\" is hidden");
    if (!Item->Enabled()) throw EArgumentError("Menu item \"" + Path + "\" is disabled");
    Item->Click();
    FIde.WaitForCompile();  // a script's compile waits, also from the menu
  } else if (Command == "keys") {
    // The keys are only queued here, so this line must come before the command that opens the
    // dialog they are for.
    FDriver.Queue(NeedArgument(Command, Rest, "keys to queue"));
  } else if (Command == "warnings") {
    NoArguments(Command, Rest);
    PrintWarnings();
  } else if (Command == "switches") {
    NoArguments(Command, Rest);
    PrintSwitches();
  } else if (Command == "show") {
    PrintFile(NeedArgument(Command, Rest, "tof, cfg or menu"));
  } else if (Command == "messages") {
    // The argument is optional here, so it goes on unchecked; PrintMessages refuses what it does
    // not know.
    PrintMessages(Rest);
  } else if (Command == "message") {
    MessageCommand(NeedArgument(Command, Rest, "a line number of \"messages all\", and a command's caption to run it"));
  } else if (Command == "say") {
    FOut << "== " << PrintableLines(Rest) << '\n';
  } else if (Command == "load") {
    const std::string Path = NeedArgument(Command, Rest, "a package path");
    FIde.LoadPackage(Path);
    // The package just loaded is taken to be the last in the list.
    FOut << "Loaded package " << PrintableText(FIde.Packages().back()->Path()) << '\n';
  } else if (Command == "unload") {
    NoArguments(Command, Rest);
    FIde.UnloadPackages();
    FOut << "Packages unloaded" << '\n';
  } else if (Command == "quit") {
    NoArguments(Command, Rest);
    FQuit = true;
  } else {
    throw EArgumentError("Unknown command \"" + Command + "\"");
  }
}

// Lists the warnings set in the open project's own values, each with an x if it is on.
// PrintSwitches shows the same warnings from DefOptions and needs no project.
void TScriptRunner::PrintWarnings() {
  TProject* Project = FIde.ActiveProject();
  if (!Project) throw EHostError("No project is open");
  const TWarningSet& Set = Project->Values().WarningSet;
  FOut << "Warnings of " << PrintableText(Project->DisplayName()) << ":" << '\n';
  for (size_t K = 0; K < CompilerWarningCount; ++K) {
    FOut << "  [" << (Set.Has(static_cast<int>(K)) ? 'x' : ' ') << "] " << WarningCaption(K) << " ("
         << WarningDirectiveName(K) << ")" << '\n';
  }
}

void TScriptRunner::PrintSwitches() {
  FOut << "Compiler warning switches:" << '\n';
  for (size_t K = 0; K < CompilerWarningCount; ++K)
    FOut << "  " << (DefOptions.WarningSwitches[K] ? "on " : "off") << " " << WarningCaption(K) << '\n';
}

void TScriptRunner::PrintFile(const std::string& Which) {
  // Handled before the project is looked up, because the menu can be shown with none open.
  if (Which == "menu") {
    TMenuItem* Root = FIde.MainWindow()->MainMenu()->Items();
    for (int I = 0; I < Root->Count(); ++I) {
      TMenuItem* Menu = Root->Items(I);
      FOut << StripHotkey(Menu->Caption()) << ":";
      // One level down and no further. Hidden items are listed like the others, and disabled ones
      // are marked.
      for (int J = 0; J < Menu->Count(); ++J) {
        TMenuItem* Item = Menu->Items(J);
        FOut << (J ? ", " : " ") << StripHotkey(Item->Caption()) << (Item->Enabled() ? "" : " (disabled)");
      }
      FOut << '\n';
    }
    return;
  }
  TProject* Project = FIde.ActiveProject();
  // Tested before the name, so with no project open a misspelt name gets this error too.
  if (!Project) throw EHostError("No project is open");
  std::string Name;
  if (Which == "tof")
    Name = Project->OptionsFileName();
  else if (Which == "cfg")
    Name = Project->ConfigFileName();
  else
    throw EArgumentError("\"show\" takes tof, cfg or menu, not \"" + Which + "\"");
  const TFileContent Content = ReadFileContent(Name, MaxShownFile);
  if (!Content.Exists) throw EFOpenError("Cannot open file \"" + Name + "\". " + SysErrorMessage(ENOENT), ENOENT);
  // Built with the size given, so a zero byte in the file does not cut the text short.
  std::istringstream In(std::string(Content.Data.get(), Content.Size));
  FOut << "--- " << PrintableText(ExtractFileName(Name)) << '\n';
  std::string Line;
  while (std::getline(In, Line)) {
    // Takes off the CR of a CR LF line end, so it is not printed as a character of the line.
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    FOut << PrintableText(Line) << '\n';
  }
  FOut << "---" << '\n';
}

void TScriptRunner::PrintMessages(const std::string& Which) {
  if (!Which.empty() && Which != "all")
    throw EArgumentError("\"messages\" takes nothing or all, not \"" + Which + "\"");
  for (const TShownMessage& Line : FIde.ShownMessages(Which == "all")) FOut << PrintableText(Line.Text) << '\n';
}

// With a number alone it lists the commands offered on that message; with a caption after it, it
// runs one. "3 Copy line" splits at the first blank into 3 and "Copy line", so a caption may hold
// blanks itself.
void TScriptRunner::MessageCommand(const std::string& Rest) {
  const std::size_t Space = Rest.find_first_of(" \t");
  const std::string Number = Rest.substr(0, Space);
  const std::string Caption = Space == std::string::npos ? std::string() : std::string(Trim(Rest.substr(Space)));
  // Counted over all messages, because the numbers are those of "messages all" and not of the
  // shorter list.
  const int Count = static_cast<int>(FIde.ShownMessageCount(true));
  if (Count == 0) throw EArgumentError("\"message\" needs the messages of a compile: there are none yet");
  int Line = 0;
  if (!TryStrToInt(Number, Line) || Line < 1 || Line > Count)
    throw EArgumentError(
        Format("\"message\" needs a line number from 1 to %d of \"messages all\", not \"%s\"", {Count, Number}));
  // Scripts count lines from 1, the IDE from 0.
  const TShownMessage Shown = FIde.ShownMessageAt(static_cast<std::size_t>(Line - 1), true);
  // A negative index marks a line with no message of its own behind it. It offers no commands, and
  // the index must not reach the cast to an unsigned type.
  const std::vector<TMessageCommand> Offered =
      Shown.Index < 0 ? std::vector<TMessageCommand>() : FIde.MessageCommandsOn(static_cast<std::size_t>(Shown.Index));
  if (Caption.empty()) {
    FOut << "Commands on line " << Line << ":";
    if (Offered.empty()) FOut << " none";
    for (std::size_t I = 0; I < Offered.size(); ++I) FOut << (I ? ", " : " ") << PrintableText(Offered[I].Caption);
    FOut << '\n';
    return;
  }
  // The caption must match exactly, capitals included. The cast inside is sound because the list
  // is empty for a negative index.
  for (const TMessageCommand& C : Offered)
    if (C.Caption == Caption) {
      FIde.RunMessageCommand(C, static_cast<std::size_t>(Shown.Index));
      return;
    }
  throw EArgumentError(Format("No command \"%s\" on line %d of \"messages all\"", {Caption, Line}));
}
