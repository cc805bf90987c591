/*
 * Carries the hidden and error lists between their forms: the .tof's section, the .cfg's switches
 * and the fields of a compile request. ParseNumberList builds its lists through Include, which
 * keeps them sorted and free of repeats, and the lookups depend on that order. Which numbers exist
 * is asked of CompilerMessageFile, and a null answer there means the check is skipped.
 * ApplyMessageSettings joins the parts: it filters the numbers, brings the project's message file
 * up to date and then adds the switch that names it.
 */
#include "host/MessageSettings.h"

#include <algorithm>

#include "host/Compiler.h"
#include "host/MessageFile.h"
#include "rtl/AtomicFile.h"
#include "rtl/FileStreams.h"

bool IsNoiseMessage(int Number) noexcept {
  return std::find(NoiseMessageNumbers.begin(), NoiseMessageNumbers.end(), Number) != NoiseMessageNumbers.end();
}

// A binary search gives wrong answers on an unsorted list, so code that fills Hidden or Errors
// directly must keep the order.
bool TMessageSettings::IsHidden(int Number) const { return std::binary_search(Hidden.begin(), Hidden.end(), Number); }
bool TMessageSettings::IsError(int Number) const { return std::binary_search(Errors.begin(), Errors.end(), Number); }

bool TMessageSettings::Include(std::vector<int>& List, int Number, bool On) {
  // One search serves both directions: it finds the number to erase or the place to insert. Adding
  // 5044 to 5024,5089 puts it before 5089; adding 5024 again changes nothing and returns false.
  const auto At = std::lower_bound(List.begin(), List.end(), Number);
  const bool Has = At != List.end() && *At == Number;
  if (Has == On) return false;
  if (On)
    List.insert(At, Number);
  else
    List.erase(At);
  return true;
}

std::string NumberList(const std::vector<int>& Numbers) {
  std::string S;
  for (const int N : Numbers) S += (S.empty() ? "" : ",") + std::to_string(N);
  return S;
}

std::vector<int> ParseNumberList(std::string_view Text, const std::string& Where) {
  std::vector<int> Numbers;
  std::size_t Start = 0;
  // With "<=" the empty piece after a last comma is still visited, and since it ends at the end of
  // the text it is accepted. "5024," reads as 5024 and an empty text as no numbers, while
  // "5024,,5089" raises for the gap in the middle.
  while (Start <= Text.size()) {
    std::size_t End = Text.find(',', Start);
    if (End == std::string_view::npos) End = Text.size();
    const std::string Part(Trim(Text.substr(Start, End - Start)));
    if (!Part.empty()) {
      int N = 0;
      // Accepts 1 to 99999, which fits the five digits a number has in the message file.
      if (!TryStrToInt(Part, N) || N <= 0 || N > 99999)
        throw EConvertError(Where + ": \"" + Part + "\" is not a message number");
      TMessageSettings::Include(Numbers, N, true);
    } else if (End < Text.size()) {
      throw EConvertError(Where + ": an empty place in the list \"" + std::string(Text) + "\"");
    }
    Start = End + 1;
  }
  return Numbers;
}

TMessageSettings ReadMessageSettings(TIniFile& Ini) {
  TMessageSettings S;
  const std::string Where = "section [" + std::string(MessagesSection) + "] of \"" + Ini.FileName() + "\", key ";
  S.Hidden = ParseNumberList(Ini.ReadString(MessagesSection, "Hidden", ""), Where + "Hidden");
  S.Errors = ParseNumberList(Ini.ReadString(MessagesSection, "Errors", ""), Where + "Errors");
  return S;
}

void WriteMessageSettings(TIniFile& Ini, const TMessageSettings& Settings) {
  // Once the section exists, empty settings are still written, or the old lists would stay in
  // force after the last number was taken out.
  if (Settings.Empty() && !Ini.SectionExists(MessagesSection)) return;
  Ini.WriteString(MessagesSection, "Hidden", NumberList(Settings.Hidden));
  Ini.WriteString(MessagesSection, "Errors", NumberList(Settings.Errors));
}

std::string ProjectMessageFileName(const std::string& MainFile) { return ChangeFileExt(MainFile, ".msg"); }

std::string ProjectMessageSwitch(const std::string& MainFile) {
  return "-Fr" + ExtractFileName(ProjectMessageFileName(MainFile));
}

std::vector<std::string> MessageConfigLines(const TMessageSettings& Settings, const std::string& MainFile) {
  std::vector<std::string> Lines;
  if (!Settings.Hidden.empty()) Lines.push_back("-vm" + NumberList(Settings.Hidden));
  if (!Settings.Errors.empty()) Lines.push_back(ProjectMessageSwitch(MainFile));
  return Lines;
}

void UpdateProjectMessageFile(const std::string& MainFile, const std::vector<int>& Errors,
                              const TMessageFile& Compiler) {
  if (Errors.empty()) return;
  const std::string Name = ProjectMessageFileName(MainFile);
  // The first line starts with "#", which the message file treats as a comment. The whole wanted
  // text is compared with the file on disk, so a changed list, a changed source path or a changed
  // source text each lead to a rewrite, and an equal file is left untouched.
  const std::string Wanted = "# Made from " + Compiler.FileName() + " with warnings " + NumberList(Errors) +
                             " made errors; made anew when that file or the list changes.\n" +
                             Compiler.WithErrors(Errors);
  const TFileContent Old = ReadFileContent(Name);
  if (Old.Exists && std::string_view(Old.Data.get(), Old.Size) == Wanted) return;
  AtomicWriteFile(Name, Wanted);
}

bool IsHideSwitch(std::string_view Line) { return Line.substr(0, 3) == "-vm"; }

// Expects a line that IsHideSwitch accepted: substr(3) throws on a shorter one. A bare "-vm" gives
// an empty list.
std::vector<int> HideSwitchNumbers(std::string_view Line, const std::string& Where) {
  return ParseNumberList(Line.substr(3), Where);
}

std::vector<int> KnownNumbers(const std::vector<int>& Numbers) {
  if (Numbers.empty()) return Numbers;  // finding the message file runs the compiler
  const auto File = CompilerMessageFile();
  // The input order is kept, so a sorted list stays sorted after filtering.
  if (!File) return Numbers;
  std::vector<int> Known;
  for (const int N : Numbers)
    if (File->Find(N)) Known.push_back(N);
  return Known;
}

std::string UnknownMessageNumbers(const TMessageSettings& Settings) {
  if (Settings.Hidden.empty() && Settings.Errors.empty()) return {};
  const auto File = CompilerMessageFile();
  // An empty result therefore also stands for "could not be checked", not just for "all known".
  if (!File) return {};
  std::string List;
  auto Add = [&](const std::vector<int>& Numbers, const char* What) {
    for (const int N : Numbers)
      if (!File->Find(N)) List += (List.empty() ? "" : ", ") + std::to_string(N) + " (" + What + ")";
  };
  Add(Settings.Hidden, "hidden");
  Add(Settings.Errors, "made an error");
  return List.empty() ? List : "the compiler knows no message " + List;
}

void ApplyMessageSettings(const TMessageSettings& Settings, TCompileRequest& Request) {
  // Set before the early return below, so hidden numbers reach the request even when no warning is
  // made an error.
  Request.HiddenNumbers = KnownNumbers(Settings.Hidden);
  const std::vector<int> Errors = KnownNumbers(Settings.Errors);
  if (Errors.empty()) return;
  std::string Why;
  const auto File = CompilerMessageFile(&Why);
  // Reached with numbers still in hand because KnownNumbers passes them through when there is no
  // message file. Hiding can go on without that file, but making errors needs a copy of it.
  if (!File)
    throw ECompilerError("Cannot make the warnings " + NumberList(Errors) +
                         " errors: the compiler's message file cannot be had (" + Why + ")");
  // Comes before the switch is added, so if writing fails the exception leaves the request without
  // a switch for a file that was not made.
  UpdateProjectMessageFile(Request.MainFile, Errors, *File);
  Request.ErrorNumbers = Errors;
  Request.OwnMessageSwitch = ProjectMessageSwitch(Request.MainFile);
  Request.ExtraSwitches.push_back(Request.OwnMessageSwitch);
}
