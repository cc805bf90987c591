// Whether a project's .cfg and .tof agree on the project's own messages: the .cfg's "-vm" line
// against [Messages] Hidden=, and its -Fr line of the project's message file against Errors=.
// tavrin-cc compiles from the .cfg, and takes the numbers to make errors from the .tof, which
// the message file is made from.
#pragma once

#include <string>
#include <vector>

struct TProjectMessages {
  // The .cfg names the project's message file with -Fr.
  bool OwnMessageFile = false;
  // The .tof's Errors=, the warnings that file makes errors.
  std::vector<int> Errors;
  // "" when both agree and every number is known; else a sentence naming both files.
  std::string Disagreement;
};

// ConfigHidden: the numbers of the .cfg's "-vm" lines; ConfigSwitches: its other switches. A
// .tof without [Messages] agrees with a .cfg without those lines.
TProjectMessages ReadProjectMessages(const std::string& MainFile, const std::vector<int>& ConfigHidden,
                                     const std::vector<std::string>& ConfigSwitches);
