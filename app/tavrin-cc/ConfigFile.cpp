/*
 * Turns the text of a .cfg into a TCompilerConfig by sorting its lines into hidden message
 * numbers, project warnings switched off, and switches passed on as they stand. ReadCompilerConfig
 * loads the file and hands its bytes to ParseCompilerConfig, which cuts out, trims and numbers the
 * lines for ParseLine to classify. The first bad line ends the parse with an exception, so a
 * caller gets a whole configuration or none.
 */
#include "app/tavrin-cc/ConfigFile.h"

#include <cerrno>

#include "host/Compiler.h"
#include "host/MessageSettings.h"
#include "rtl/FileStreams.h"
#include "rtl/PrintableText.h"

namespace {

constexpr std::string_view WarningOff = "-w-";

std::string KnownNames() {
  std::string Names;
  for (std::size_t I = 0; I < CompilerWarningCount; ++I) {
    if (I > 0) Names += ", ";
    Names += WarningDirectiveName(I);
  }
  return Names;
}

void ParseLine(std::string_view Line, const std::string& FileName, int LineNo, TCompilerConfig& Config,
               const TConfigWarning& OnWarning) {
  if (Line.empty() || Line.front() == '#' || Line.front() == ';') return;
  if (Line.front() != '-')
    throw EConfigError(
        Format("%s, line %d: \"%s\" is not a compiler switch; each line holds one switch, "
               "starting with \"-\".",
               {PrintableText(FileName), LineNo, PrintableText(Line)}));
  // An argument ends at a zero byte; passing the rest on silently would change the switch.
  if (Line.find('\0') != std::string_view::npos)
    throw EConfigError(Format("%s, line %d: the switch holds a zero byte.", {PrintableText(FileName), LineNo}));
  // Handled ahead of the other switches and left by a return, so the line ends up as numbers in
  // HiddenNumbers and not in Switches as well.
  if (IsHideSwitch(Line)) {
    try {
      for (const int N : HideSwitchNumbers(Line, Format("%s, line %d", {PrintableText(FileName), LineNo})))
        TMessageSettings::Include(Config.HiddenNumbers, N, true);
    } catch (const EConvertError& E) {
      throw EConfigError(E.Message() + ".");
    }
    return;
  }
  // On a shorter line substr gives what there is: "-B" is compared whole, differs and is kept as a
  // switch.
  if (Line.substr(0, WarningOff.size()) != WarningOff) {
    Config.Switches.emplace_back(Line);
    return;
  }
  const std::string_view Name = Line.substr(WarningOff.size());
  if (const auto Index = FindWarningDirective(Name)) {
    Config.WarningSwitches[*Index] = false;
  } else if (OnWarning) {
    OnWarning(Format("%s, line %d: unknown warning \"%s\" ignored; the names are %s.",
                     {PrintableText(FileName), LineNo, PrintableText(Name), KnownNames()}));
  }
}

}  // namespace

TCompilerConfig ParseCompilerConfig(std::string_view Text, const std::string& FileName,
                                    const TConfigWarning& OnWarning) {
  // Some editors start a file with a byte-order mark; it is not part of the first switch.
  Text = WithoutByteOrderMark(Text);
  TCompilerConfig Config;
  int LineNo = 1;
  std::size_t Start = 0;
  while (Start < Text.size()) {
    std::size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string_view::npos) End = Text.size();
    ParseLine(Trim(Text.substr(Start, End - Start)), FileName, LineNo, Config, OnWarning);
    Start = End < Text.size() ? End + 1 : End;
    if (End < Text.size() && Text[End] == '\r' && Start < Text.size() && Text[Start] == '\n') ++Start;
    ++LineNo;
  }
  return Config;
}

TCompilerConfig ReadCompilerConfig(const std::string& FileName, const TConfigWarning& OnWarning) {
  const TFileContent Content = ReadFileContent(FileName, MaxConfigFileSize);
  // A missing file comes back as a flag, not an exception, so the "no such file" error is made
  // here.
  if (!Content.Exists)
    throw EFOpenError(Format("Cannot open file \"%s\". %s", {FileName, SysErrorMessage(ENOENT)}), ENOENT);
  return ParseCompilerConfig(std::string_view(Content.Data.get(), Content.Size), FileName, OnWarning);
}
