/*
 * Compares the warnings switched off in a project's .tof with those switched off in its .cfg and
 * puts any difference into words. The .cfg text is reduced to one flag for each warning, the .tof
 * section is read into flags of the same order, and the two are compared index by index. Callers
 * that hold the .cfg flags already enter at the second overload; the first reads the file and
 * passes on to it.
 */
#include "host/WarningsAgreement.h"

#include <array>
#include <string_view>
#include <vector>

#include "host/Compiler.h"
#include "rtl/FileStreams.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

namespace {

const char* const WarningsSection = "Warnings";
constexpr std::string_view WarningOff = "-w-";

std::string NameList(const std::array<bool, CompilerWarningCount>& Which) {
  std::string List;
  for (std::size_t I = 0; I < CompilerWarningCount; ++I) {
    if (!Which[I]) continue;
    if (!List.empty()) List += ", ";
    List += WarningDirectiveName(I);
  }
  return List;
}

}  // namespace

std::array<bool, CompilerWarningCount> ConfigWarningsOff(std::string_view Text) {
  std::array<bool, CompilerWarningCount> Off{};
  Text = WithoutByteOrderMark(Text);
  while (!Text.empty()) {
    const std::size_t End = std::min(Text.find_first_of("\r\n"), Text.size());
    const std::string_view Line = Trim(Text.substr(0, End));
    // The name must follow "-w-" directly. One the table does not know is passed over without an
    // error.
    if (Line.starts_with(WarningOff))
      if (const auto Index = FindWarningDirective(Line.substr(WarningOff.size()))) Off[*Index] = true;
    // Drops one line end character at a time, so a CR LF pair leaves an empty line that matches
    // nothing.
    Text.remove_prefix(End < Text.size() ? End + 1 : End);
  }
  return Off;
}

std::string WarningsDisagreement(const std::string& OptionsFile, const std::string& ConfigFile) {
  // Checked before the .cfg is read, so that a .cfg that cannot be read raises nothing when there
  // is nothing to compare.
  if (!TIniFile(OptionsFile).SectionExists(WarningsSection)) return "";
  const TFileContent Config = ReadFileContent(ConfigFile, MaxConfigFileSize);
  return WarningsDisagreement(OptionsFile, ConfigFile,
                              ConfigWarningsOff(std::string_view(Config.Data.get(), Config.Size)));
}

std::string WarningsDisagreement(const std::string& OptionsFile, const std::string& ConfigFile,
                                 const std::array<bool, CompilerWarningCount>& InConfig) {
  TIniFile Ini(OptionsFile);
  if (!Ini.SectionExists(WarningsSection)) return "";
  std::array<std::string_view, CompilerWarningCount> Keys;
  for (std::size_t I = 0; I < CompilerWarningCount; ++I) Keys[I] = WarningOptionKey(I);
  std::vector<bool> On;
  Ini.ReadBools(WarningsSection, Keys, true, On);  // the six in one pass
  std::array<bool, CompilerWarningCount> OnlyInOptions{}, OnlyInConfig{};
  bool Apart = false;
  for (std::size_t I = 0; I < CompilerWarningCount; ++I) {
    // On tells what is reported, InConfig what is switched off; the negation gives both the same
    // sense.
    const bool InOptions = !On[I];
    OnlyInOptions[I] = InOptions && !InConfig[I];
    OnlyInConfig[I] = InConfig[I] && !InOptions;
    Apart = Apart || OnlyInOptions[I] || OnlyInConfig[I];
  }
  if (!Apart) return "";
  std::string Text = "\"" + ConfigFile + "\" does not agree with \"" + OptionsFile + "\" on the warnings:";
  if (const std::string List = NameList(OnlyInOptions); !List.empty())
    Text += " the section [Warnings] switches off " + List + ", but the .cfg has no \"-w-\" line for " +
            (List.find(',') == std::string::npos ? "it" : "them") + ";";
  if (const std::string List = NameList(OnlyInConfig); !List.empty())
    Text += " the .cfg switches off " + List + ", which the section [Warnings] leaves on;";
  // Each part added above ends in ";", and Apart ensures there is at least one, so the last
  // becomes the full stop.
  Text.back() = '.';
  return Text + " A save was probably cut short; saving the project again writes both anew.";
}
