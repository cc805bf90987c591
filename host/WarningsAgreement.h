// Whether a project's .cfg and .tof agree on the six warnings. A save writes the .tof's section
// [Warnings] and then the .cfg's "-w-" lines; a save killed between the two leaves them apart,
// which no lock prevents, so the IDE and tavrin-cc look for it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "host/WarningTable.h"

// Which warnings a .cfg's text switches off with a "-w-NAME" line, read as tavrin-cc reads them.
std::array<bool, CompilerWarningCount> ConfigWarningsOff(std::string_view Text);

// "" when the .cfg's "-w-" lines switch off exactly the warnings that the .tof's [Warnings]
// switches off; otherwise a sentence naming both files and the warnings they disagree on. A .tof
// without the section (no package ever saved the project) leaves the .cfg as its author wrote it,
// so there is nothing to compare. A missing file reads as empty; one that cannot be read raises
// the error naming it.
std::string WarningsDisagreement(const std::string& OptionsFile, const std::string& ConfigFile);
// The same for a .cfg already read: ConfigOff says which warnings its "-w-" lines switch off.
std::string WarningsDisagreement(const std::string& OptionsFile, const std::string& ConfigFile,
                                 const std::array<bool, CompilerWarningCount>& ConfigOff);
