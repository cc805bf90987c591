// File facts for the file tests of the runtime: existence, mode, links, who runs the tests.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

namespace filetest {

using ::TTempFolder;

inline bool Exists(const std::string& FileName) {
  struct stat Info {};
  return lstat(FileName.c_str(), &Info) == 0;
}

inline mode_t ModeOf(const std::string& FileName) {
  struct stat Info {};
  if (stat(FileName.c_str(), &Info) != 0) throw std::runtime_error("cannot stat " + FileName);
  return Info.st_mode & 07777;
}

inline bool IsLink(const std::string& FileName) {
  struct stat Info {};
  return lstat(FileName.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode);
}

// Permission tests mean nothing to root, who may read and write anything.
inline bool RunningAsRoot() { return geteuid() == 0; }

}  // namespace filetest
