/*
 * Parses the compiler's message file into a map from number to kind and text, and keeps the raw
 * text beside it. Lookups and refusals are answered from the map; WithErrors walks the raw text
 * instead, so comments, help pages and line endings come through as they were. NumberStart decides
 * what counts as a message line for both the constructor and WithErrors. CompilerMessageFile finds
 * the installed compiler's file and shares one parsed copy among its callers.
 */
#include "host/MessageFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

#include "host/Compiler.h"
#include "rtl/FileStreams.h"

namespace {

// The cast matters because std::isdigit is undefined for a negative char, which a byte above 127
// can be.
bool IsDigit(char C) { return std::isdigit(static_cast<unsigned char>(C)) != 0; }

// "ident=05044_W_text": the place of the five digits, or npos for any other line (comments start
// with "#" or "%", help pages with "[" blocks).
std::size_t NumberStart(std::string_view Line) {
  if (Line.empty() || Line[0] == '#' || Line[0] == '%') return std::string_view::npos;
  const std::size_t Eq = Line.find('=');
  if (Eq == std::string_view::npos || Eq == 0) return std::string_view::npos;
  // The name before "=" may hold letters, digits and underscores, so a line of prose that happens
  // to contain "=" is turned away at its first space.
  for (std::size_t I = 0; I < Eq; ++I)
    if (!(std::isalnum(static_cast<unsigned char>(Line[I])) || Line[I] == '_')) return std::string_view::npos;
  const std::size_t At = Eq + 1;
  // Eight characters are the shortest valid form, as in "05044_W_". The check also lets callers
  // read the kind letter at At + 6 without testing the length again.
  if (Line.size() < At + 8) return std::string_view::npos;
  for (std::size_t I = At; I < At + 5; ++I)
    if (!IsDigit(Line[I])) return std::string_view::npos;
  if (Line[At + 5] != '_' || !std::isalpha(static_cast<unsigned char>(Line[At + 6]))) return std::string_view::npos;
  return At;
}

// Calls Visit with each line, stripped of its "\n" or "\r\n", and with its offset in Text. Empty
// lines are visited too, but a final newline does not bring an extra empty line after it.
template <class TVisit>
void ForEachLine(std::string_view Text, TVisit Visit) {
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos) End = Text.size();
    std::string_view Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    Visit(Line, Start);
    Start = End + 1;
  }
}

}  // namespace

TMessageFile::TMessageFile(std::string_view Text, std::string FileName) : FFileName(std::move(FileName)), FText(Text) {
  ForEachLine(FText, [&](std::string_view Line, std::size_t) {
    const std::size_t At = NumberStart(Line);
    if (At == std::string_view::npos) return;
    // Five digits were checked by NumberStart, so stoi can neither fail nor overflow; leading
    // zeros drop out and "05044" becomes 5044.
    const int Number = std::stoi(std::string(Line.substr(At, 5)));
    TMessageEntry Entry;
    Entry.Kind = static_cast<char>(std::toupper(static_cast<unsigned char>(Line[At + 6])));
    // The search starts at the kind letter, so "05044_W_Unit" finds the underscore after "W" and
    // keeps "Unit". Without a further underscore the text stays empty.
    const std::size_t TextAt = Line.find('_', At + 6);
    Entry.Text = TextAt == std::string_view::npos ? std::string() : std::string(Line.substr(TextAt + 1));
    // emplace leaves an existing entry alone, so the first line wins when a number is repeated.
    FEntries.emplace(Number, std::move(Entry));
  });
  if (FEntries.empty())
    throw EMessageFileError("\"" + FFileName + "\" is not a compiler message file: it holds no numbered message");
}

TMessageFile TMessageFile::Read(const std::string& FileName) {
  const TFileContent Content = ReadFileContent(FileName);
  if (!Content.Exists) throw EMessageFileError("Cannot open the compiler's message file \"" + FileName + "\"");
  return TMessageFile(std::string_view(Content.Data.get(), Content.Size), FileName);
}

// The pointer leads into the map, so it must not outlive this object.
const TMessageEntry* TMessageFile::Find(int Number) const {
  const auto Found = FEntries.find(Number);
  return Found == FEntries.end() ? nullptr : &Found->second;
}

// The map gives the numbers in ascending order. Kinds has to be in capitals, as the constructor
// stores the kind letter in upper case.
std::vector<int> TMessageFile::NumbersOfKinds(std::string_view Kinds) const {
  std::vector<int> Numbers;
  for (const auto& [Number, Entry] : FEntries)
    if (Kinds.find(Entry.Kind) != std::string_view::npos) Numbers.push_back(Number);
  return Numbers;
}

std::string TMessageFile::RefusalToHide(int Number) const {
  const TMessageEntry* E = Find(Number);
  if (!E) return "the compiler knows no message " + std::to_string(Number) + " (" + FFileName + ")";
  if (E->Kind == 'E' || E->Kind == 'F')
    return "message " + std::to_string(Number) + " is an error, and an error is never hidden";
  return {};
}

std::string TMessageFile::RefusalToMakeError(int Number) const {
  const TMessageEntry* E = Find(Number);
  if (!E) return "the compiler knows no message " + std::to_string(Number) + " (" + FFileName + ")";
  if (E->Kind != 'W') return "message " + std::to_string(Number) + " is not a warning";
  return {};
}

std::string TMessageFile::WithErrors(const std::vector<int>& Numbers) const {
  std::string Out;
  Out.reserve(FText.size());
  ForEachLine(FText, [&](std::string_view, std::size_t Start) {
    // ForEachLine hands over the line without its ending, so the end is looked up again and the
    // newline included; the copy then keeps the original line endings.
    std::size_t End = FText.find('\n', Start);
    End = End == std::string::npos ? FText.size() : End + 1;
    std::string Line = FText.substr(Start, End - Start);
    const std::size_t At = NumberStart(Line);
    // The test for npos has to come first, since the rest indexes from At. A listed number whose
    // kind is not "W" is copied unchanged. One letter replaces another, so the output is as long
    // as the input.
    if (At != std::string::npos && std::toupper(static_cast<unsigned char>(Line[At + 6])) == 'W' &&
        std::find(Numbers.begin(), Numbers.end(), std::stoi(Line.substr(At, 5))) != Numbers.end())
      Line[At + 6] = 'E';
    Out += Line;
  });
  return Out;
}

std::string MessageShortName(std::string_view Text) {
  std::string Out;
  std::size_t I = 0;
  while (I < Text.size()) {
    std::size_t End = Text.find(' ', I);
    if (End == std::string_view::npos) End = Text.size();
    const std::string_view Word = Text.substr(I, End - I);
    // A word holding "$" is dropped together with its quotes, and an empty word from a double
    // space is skipped. Unit "$1" not used in $2 gives "Unit not used in", which the tails below
    // cut to "Unit not used".
    if (!Word.empty() && Word.find('$') == std::string_view::npos) Out += (Out.empty() ? "" : " ") + std::string(Word);
    I = End + 1;
  }
  // "Unit "$1" not used in $2" would end on "in".
  for (const char* Tail : {" in", " of", " for", " at", " to", " from", ":"})
    if (Out.ends_with(Tail)) Out.erase(Out.size() - std::char_traits<char>::length(Tail));
  return Out;
}

std::shared_ptr<const TMessageFile> CompilerMessageFile(std::string* Why) {
  static std::mutex Lock;
  static bool Asked = false;
  static std::shared_ptr<const TMessageFile> File;
  static std::string Reason;
  // Held while the compiler runs, so a second thread waits for the first one's answer instead of
  // starting another run.
  std::lock_guard<std::mutex> Guard(Lock);
  if (!Asked) {
    // Set before the attempt, so a failure is remembered like a success: later calls return null
    // with the same reason and do not run the compiler again.
    Asked = true;
    try {
      if (FindOnPath(CompilerProgram).empty()) throw EMessageFileError("\"fpc\" is not on the PATH");
      // The compiler proper keeps its msg/ folder beside it (/usr/lib/x86_64-linux-gnu/fpc/3.2.2/ppcx64).
      std::string Proper;
      RunCompilerIn(
          {"-PB"}, "/",
          [&](const std::string& Line) {
            if (Proper.empty()) Proper = Line;
          },
          coPipe);
      std::error_code Error;
      // Resolves symbolic links, because msg/ lies beside the real binary and not beside a link to
      // it. The form with an error code is used since a filesystem_error would pass the catch
      // below.
      const std::filesystem::path Real = std::filesystem::canonical(Proper, Error);
      if (Error || Proper.empty())
        throw EMessageFileError("the compiler does not say where it is (\"fpc -PB\": \"" + Proper + "\")");
      File = std::make_shared<const TMessageFile>(
          TMessageFile::Read((Real.parent_path() / "msg" / "errore.msg").string()));
    } catch (const Exception& E) {
      Reason = E.Message();
    }
  }
  if (Why) *Why = Reason;
  return File;
}
