// Where a compiler message points in the sources: "hello.tpr(13,26) Warning: ..." names a file,
// a line and a column, the file as the compiler found it (relative to the folder it compiled in,
// or to the search path folder it found a unit in).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TSourcePlace {
  std::string File;  // absolute, and existing
  int Line = 0;
  int Column = 0;  // 0 when the message gives none
};

// The place Text names, with the file looked up in Folder (the one the compiler ran in) and then
// in the -Fu and -Fi folders of Switches; nothing when the line names none or the file is not found.
std::optional<TSourcePlace> MessagePlace(const std::string& Text, const std::string& Folder,
                                         const std::vector<std::string>& Switches);
