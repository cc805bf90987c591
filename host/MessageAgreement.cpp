/*
 * Loads the lists kept in the .tof, sets them against the numbers and switches handed in from the
 * .cfg, and joins the mismatches into one sentence. A mismatch is returned as text, while a list
 * that cannot be parsed raises EProjectError. The comparisons use the settings as read, so
 * emptying the returned error list at the end does not affect them.
 */
#include "host/MessageAgreement.h"

#include <algorithm>

#include "host/HostErrors.h"
#include "host/MessageSettings.h"
#include "rtl/IniFiles.h"

TProjectMessages ReadProjectMessages(const std::string& MainFile, const std::vector<int>& ConfigHidden,
                                     const std::vector<std::string>& ConfigSwitches) {
  TProjectMessages Result;
  const std::string Tof = ChangeFileExt(MainFile, ".tof"), Cfg = ChangeFileExt(MainFile, ".cfg");
  TIniFile Ini(Tof);
  TMessageSettings Settings;
  try {
    Settings = ReadMessageSettings(Ini);
  } catch (const EConvertError& E) {
    throw EProjectError(E.Message());
  }
  const std::string Own = ProjectMessageSwitch(MainFile);
  Result.OwnMessageFile = std::find(ConfigSwitches.begin(), ConfigSwitches.end(), Own) != ConfigSwitches.end();
  Result.Errors = Settings.Errors;
  std::string Said;
  auto Say = [&](const std::string& S) { Said += (Said.empty() ? "" : "; ") + S; };
  if (Ini.SectionExists(MessagesSection) || !ConfigHidden.empty()) {
    // The vectors are compared in order. The .tof's list comes out sorted and without repeats, so
    // ConfigHidden has to be as well: 5089,5024 against 5024,5089 would count as a disagreement.
    if (Settings.Hidden != ConfigHidden)
      Say("\"" + Cfg + "\" hides " + (ConfigHidden.empty() ? "no message" : "-vm" + NumberList(ConfigHidden)) + ", \"" +
          Tof + "\" [" + std::string(MessagesSection) + "] Hidden=" + NumberList(Settings.Hidden));
    // Equal truth values mean a mismatch. With Errors=5044 and no -Fr line both sides are false,
    // which is reported; with the line present they are false and true, which agrees.
    if (Settings.Errors.empty() == Result.OwnMessageFile)
      Say("\"" + Tof + "\" makes " + (Settings.Errors.empty() ? "no warning" : NumberList(Settings.Errors)) +
          " errors, and \"" + Cfg + "\" " + (Result.OwnMessageFile ? "names" : "does not name") +
          " the project's message file (" + Own + ")");
  }
  TMessageSettings FromCfg;
  FromCfg.Hidden = ConfigHidden;
  if (const std::string Unknown = UnknownMessageNumbers(FromCfg); !Unknown.empty()) Say("\"" + Cfg + "\": " + Unknown);
  if (const std::string Unknown = UnknownMessageNumbers(Settings); !Unknown.empty()) Say("\"" + Tof + "\": " + Unknown);
  if (!Said.empty()) Result.Disagreement = "The project's messages disagree: " + Said + ".";
  if (!Result.OwnMessageFile) Result.Errors.clear();  // the compile passes no such file
  return Result;
}
