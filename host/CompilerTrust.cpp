/*
 * Looks for anything that could make hiding warnings by number differ from what the compiler
 * itself would print, and reports the first thing found as text. AssessCompile leads: it checks
 * the project's switches, asks the compiler through AskCompiler which configuration files it reads
 * and which numbers it refuses, checks those files, and reads the sources last. The folders to
 * scan are gathered from the switches and the configuration files on the way, so the source scan
 * has to come after both. The text helpers return "what, line N", and callers that know the file
 * splice its name in before the line.
 */
#include "host/CompilerTrust.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "host/CompilerQuestion.h"
#include "host/IdeUi.h"
#include "rtl/FileStreams.h"

namespace fs = std::filesystem;

namespace {

// The tail of the compiler's "(11026) Reading options from file /etc/fpc.cfg".
constexpr std::string_view ReadingOptions = "Reading options from file ";
// The refused number follows this text directly, so the rest of the line can be parsed as an
// integer.
constexpr std::string_view IllegalVm = "Illegal parameter: -vm";

// Digits count, so the token of {$WARN 5024 OFF} is read whole as 5024. The cast keeps isalnum
// defined for bytes above 127.
bool IsIdentChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_'; }

int LineAt(std::string_view Text, std::size_t Pos) {
  return 1 + static_cast<int>(std::count(Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(Pos), '\n'));
}

// The first "{$" or "(*$" at or after From, or Text.size(). Every directive has a "$", which is rare
// in a source, so the search goes from one "$" to the next: looking at each byte for "{" or "(*$"
// cost about 20 ms for a source of 700 KB, longer than the compiler's question before a compile.
std::size_t NextDirective(std::string_view Text, std::size_t From) {
  // A directive at From has its "$" at From + 1 at the earliest; starting there also keeps Dollar
  // - 1 inside the text.
  for (std::size_t Dollar = From + 1; Dollar < Text.size(); ++Dollar) {
    const void* Found = std::memchr(Text.data() + Dollar, '$', Text.size() - Dollar);
    if (!Found) break;
    Dollar = static_cast<std::size_t>(static_cast<const char*>(Found) - Text.data());
    if (Text[Dollar - 1] == '{') return Dollar - 1;
    // The bound on Dollar keeps a "(" that lies before From from being returned, and Dollar - 2
    // from wrapping below zero.
    if (Dollar >= From + 2 && Text[Dollar - 1] == '*' && Text[Dollar - 2] == '(') return Dollar - 2;
  }
  return Text.size();
}

// Calls Visit(name, argument, whole directive, position) for each {$NAME ...} and (*$NAME ...*).
template <class TVisit>
void ForEachDirective(std::string_view Text, TVisit Visit) {
  // At + 1 resumes right behind the last directive, because the body leaves At on the final
  // character of the closing mark. Strings and comments are not parsed, so a directive written
  // inside one is visited too.
  for (std::size_t At = NextDirective(Text, 0); At < Text.size(); At = NextDirective(Text, At + 1)) {
    const bool Braced = Text[At] == '{';
    const std::size_t Start = At + (Braced ? 2 : 3);
    const std::string_view Close = Braced ? "}" : "*)";
    std::size_t End = Text.find(Close, Start);
    // An unclosed directive runs to the end of the text: it is still visited, and then the walk
    // stops.
    if (End == std::string_view::npos) End = Text.size();
    std::size_t NameEnd = Start;
    while (NameEnd < End && IsIdentChar(Text[NameEnd])) ++NameEnd;
    const std::string_view Name = Text.substr(Start, NameEnd - Start);
    const std::string_view Argument = Trim(Text.substr(NameEnd, End - NameEnd));
    // In the unclosed case End + Close.size() lies past the text, hence the minimum.
    const std::size_t WholeEnd = std::min(Text.size(), End + Close.size());
    if (!Visit(Name, Argument, Text.substr(At, WholeEnd - At), At)) return;
    if (End == Text.size()) return;
    At = End + Close.size() - 1;
  }
}

// The token is tried as a name first, then as a message number. One that belongs to no warning in
// the table gives false, so its directive is passed over.
bool NamesSwitchedOff(std::string_view Token, const std::array<bool, CompilerWarningCount>& Switches) {
  if (const std::optional<std::size_t> Index = FindWarningDirective(Token)) return !Switches[*Index];
  int Number = 0;
  if (!Token.empty() && TryStrToInt(std::string(Token), Number)) {
    const int Index = WarningOfMessage(Number);
    return Index >= 0 && !Switches[static_cast<std::size_t>(Index)];
  }
  return false;
}

// A missing file raises instead of reading as empty, so that AssessCompile can report a
// configuration file and TSourceScan can skip a source.
std::string ReadText(const fs::path& File) {
  const TFileContent Content = ReadFileContent(File.string());
  if (!Content.Exists) throw EFOpenError(Format("Cannot open file \"%s\".", {File.string()}), 0);
  return std::string(Content.Data.get(), Content.Size);
}

bool IsSourceName(const fs::path& File) {
  std::string Ext = File.extension().string();
  for (char& C : Ext) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  static const std::set<std::string> Sources{".pas", ".pp", ".p", ".lpr", ".dpr", ".tpr", ".inc"};
  return Sources.count(Ext) != 0;
}

// The folders a switch line names for units or include files ("-Fu../lib"), taken in Dir; a path
// the compiler expands itself ($fpcversion, *) is the compiler's own installation, which holds no
// sources it would compile.
void AddSourceFolder(std::string_view Switch, const fs::path& Dir, std::vector<fs::path>& Folders) {
  Switch = Trim(Switch);
  if (Switch.size() <= 3 || (Switch.substr(0, 3) != "-Fu" && Switch.substr(0, 3) != "-Fi")) return;
  const std::string_view Path = Switch.substr(3);
  if (Path.find_first_of("$*~") != std::string_view::npos) return;
  // Joining to an absolute path drops Dir, so only relative ones are taken in it: "-Fu../lib" in
  // /work/app gives /work/lib.
  Folders.push_back((Dir / fs::path(std::string(Path))).lexically_normal());
}

// Searches sources and the files they include, reading each path once over the whole scan. It
// keeps the switches by reference, so the array must outlive it.
class TSourceScan {
public:
  TSourceScan(const std::array<bool, CompilerWarningCount>& Switches) : FSwitches(Switches) {}
  // A reason, or empty.
  std::string Folder(const fs::path& Dir) {
    std::error_code Error;
    // Subfolders are not entered. A folder that cannot be opened ends the loop at once and gives
    // no reason.
    for (fs::directory_iterator I(Dir, Error), End; !Error && I != End; I.increment(Error)) {
      if (!IsSourceName(I->path()) || !I->is_regular_file(Error)) continue;
      if (std::string Reason = File(I->path()); !Reason.empty()) return Reason;
    }
    return {};
  }
  std::string File(const fs::path& Path) {
    const fs::path Key = fs::absolute(Path).lexically_normal();
    // The path is entered before the file is read, so files that include each other end the
    // recursion here.
    if (!FSeen.insert(Key.string()).second) return {};
    std::string Text;
    try {
      Text = ReadText(Key);
    } catch (const Exception&) {
      return {};  // the compiler cannot read it either, and says so
    }
    if (const std::string Found = WarnDirectiveIn(Text, FSwitches); !Found.empty())
      return Found.substr(0, Found.rfind(", line ")) + " in " + Key.string() + Found.substr(Found.rfind(", line "));
    for (const std::string& Include : IncludesIn(Text)) {
      // A relative name is looked up beside the including file, whatever its extension; one that
      // is no regular file there is skipped.
      const fs::path Named = Key.parent_path() / Include;
      std::error_code Error;
      if (fs::is_regular_file(Named, Error))
        if (std::string Reason = File(Named); !Reason.empty()) return Reason;
    }
    return {};
  }

private:
  const std::array<bool, CompilerWarningCount>& FSwitches;
  std::set<std::string> FSeen;
};

}  // namespace

std::string WarnDirectiveIn(std::string_view Source, const std::array<bool, CompilerWarningCount>& Switches) {
  std::string Found;
  ForEachDirective(Source,
                   [&](std::string_view Name, std::string_view Argument, std::string_view Whole, std::size_t At) {
                     bool Counts = SameText(Name, "WARNINGS");
                     if (SameText(Name, "WARN")) {
                       std::size_t TokenEnd = 0;
                       while (TokenEnd < Argument.size() && IsIdentChar(Argument[TokenEnd])) ++TokenEnd;
                       // Only the first word of the argument is judged, so turning a switched-off
                       // warning OFF in the source counts as much as turning it ON.
                       Counts = NamesSwitchedOff(Argument.substr(0, TokenEnd), Switches);
                     }
                     if (!Counts) return true;
                     // A long directive is cut to 80 bytes, and the line is the one it opens on.
                     Found = std::string(Whole.substr(0, 80)) + ", line " + std::to_string(LineAt(Source, At));
                     return false;
                   });
  return Found;
}

std::vector<std::string> IncludesIn(std::string_view Source) {
  std::vector<std::string> Names;
  ForEachDirective(Source, [&](std::string_view Name, std::string_view Argument, std::string_view, std::size_t) {
    // {$I+} and {$I-} switch I/O checks; {$I %DATE%} inserts a value.
    if ((SameText(Name, "I") || SameText(Name, "INCLUDE")) && !Argument.empty() && Argument[0] != '+' &&
        Argument[0] != '-' && Argument[0] != '%') {
      std::string File(Argument);
      // Quotes are dropped only as a pair; the size test keeps a lone quote from passing as both
      // ends.
      if (File.size() >= 2 && File.front() == '\'' && File.back() == '\'') File = File.substr(1, File.size() - 2);
      Names.push_back(File);
    }
    return true;
  });
  return Names;
}

std::string ConfigSwitchIn(std::string_view Text) {
  int Line = 0;
  std::size_t Start = 0;
  while (Start <= Text.size()) {
    std::size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string_view::npos) End = Text.size();
    ++Line;
    const std::string_view S = Trim(Text.substr(Start, End - Start));
    // The "w" may stand anywhere after "-Se", as in "-Senw". Conditionals in a configuration file
    // are not evaluated, so a switch under an #IFDEF counts.
    if ((S.substr(0, 3) == "-Se" && S.find('w', 3) != std::string_view::npos) || S.substr(0, 3) == "-Fr")
      return std::string(S) + ", line " + std::to_string(Line);
    if (End == Text.size()) break;
    Start = End + 1;
    // CR LF is one line end; without this step the LF would count as an empty line of its own.
    if (Text[End] == '\r' && Start < Text.size() && Text[Start] == '\n') ++Start;
  }
  return {};
}

std::vector<fs::path> ConfigFilesRead(const std::vector<std::string>& Output, const fs::path& Dir) {
  std::vector<fs::path> Files;
  for (const std::string& Line : Output)
    if (const std::size_t At = Line.find(ReadingOptions); At != std::string::npos)
      Files.push_back((Dir / Line.substr(At + ReadingOptions.size())).lexically_normal());
  return Files;
}

// The first reason found stays in NotCounted, but the compiler is still asked after a bad switch,
// because the caller needs UnknownNumbers also when the compiler does the hiding.
TCompilerTrust AssessCompile(const TCompileRequest& Request) {
  TCompilerTrust Trust;
  std::vector<int> Numbers;
  for (std::size_t I = 0; I < CompilerWarningCount; ++I)
    if (!Request.WarningSwitches[I])
      for (const int N : WarningMessageNumbers(I)) Numbers.push_back(N);
  Numbers.insert(Numbers.end(), Request.HiddenNumbers.begin(), Request.HiddenNumbers.end());
  if (Numbers.empty()) return Trust;

  const fs::path Main = fs::absolute(fs::path(Request.MainFile)).lexically_normal();
  const fs::path Dir = Main.parent_path();
  const std::string Origin = Request.SwitchesOrigin.empty() ? "the project's switches" : Request.SwitchesOrigin;
  std::vector<fs::path> Folders{Dir};
  for (const std::string& S : Request.ExtraSwitches) {
    // The project's own message file differs from the compiler's only in the kinds it counts.
    if (Trust.NotCounted.empty() && S != Request.OwnMessageSwitch && !ConfigSwitchIn(S).empty())
      Trust.NotCounted = S + " in " + Origin;
    AddSourceFolder(S, Dir, Folders);
  }

  // One question to the compiler: its configuration files, read as for the compile, and whether
  // it knows each number (one -vm each, so that a refusal names the one it does not know). Its
  // answer is kept while nothing that decides it changes (host/CompilerQuestion.h).
  std::vector<std::string> Output;
  // Each round leaves out the numbers refused so far. With 10 and 20 switched off and 20 refused,
  // the second question holds only -vm10.
  for (;;) {
    std::vector<std::string> Args = Request.ExtraSwitches;
    Args.push_back("-vt");
    for (const int N : Numbers)
      if (std::find(Trust.UnknownNumbers.begin(), Trust.UnknownNumbers.end(), N) == Trust.UnknownNumbers.end())
        Args.push_back("-vm" + std::to_string(N));
    try {
      Output = AskCompiler(Args, Dir.string());
    } catch (const ECompilerTimeout&) {
      // What the compiler reads is not known, so neither is what else it hides.
      if (Trust.NotCounted.empty())
        Trust.NotCounted = "the compiler, asked which configuration files it reads, did not answer within " +
                           SecondsText(CompilerQuestionLimitMs() / 1000.0) + " and was stopped";
      return Trust;
    }
    int Unknown = 0;
    for (const std::string& Line : Output)
      if (const std::size_t At = Line.find(IllegalVm); At != std::string::npos)
        TryStrToInt(Line.substr(At + IllegalVm.size()), Unknown);
    // A refused number that is not in Numbers also ends the loop, since leaving it out could not
    // change the next question.
    if (Unknown == 0 || std::find(Numbers.begin(), Numbers.end(), Unknown) == Numbers.end()) break;
    Trust.UnknownNumbers.push_back(Unknown);
  }

  for (const fs::path& Config : ConfigFilesRead(Output, Dir)) {
    std::string Text;
    try {
      Text = ReadText(Config);
    } catch (const Exception&) {
      if (Trust.NotCounted.empty()) Trust.NotCounted = "cannot read " + Config.string() + ", which the compiler reads";
      continue;
    }
    if (const std::string Found = ConfigSwitchIn(Text); Trust.NotCounted.empty() && !Found.empty())
      Trust.NotCounted =
          Found.substr(0, Found.rfind(", line ")) + " in " + Config.string() + Found.substr(Found.rfind(", line "));
    std::size_t Start = 0;
    // The second condition takes in a last line without a line feed; End then becomes the text's
    // size, and Start moves past it and ends the loop.
    for (std::size_t End; (End = Text.find('\n', Start)) != std::string::npos || Start < Text.size(); Start = End + 1) {
      if (End == std::string::npos) End = Text.size();
      AddSourceFolder(std::string_view(Text).substr(Start, End - Start), Dir, Folders);
    }
  }
  // One reason is enough, so the sources are read only when none has come up.
  if (!Trust.NotCounted.empty()) return Trust;

  // One scan serves the main file and all folders, so a file met again through an include or a
  // second folder is not read twice.
  TSourceScan Scan(Request.WarningSwitches);
  Trust.NotCounted = Scan.File(Main);
  for (std::size_t I = 0; Trust.NotCounted.empty() && I < Folders.size(); ++I)
    Trust.NotCounted = Scan.Folder(Folders[I]);
  return Trust;
}
