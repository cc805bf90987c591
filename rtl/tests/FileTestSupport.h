// A private folder per test and plain byte access to files, for the file tests of the runtime.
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

namespace filetest {

// Removed with everything in it, also after a test made parts of it read-only.
class TTempFolder {
public:
  TTempFolder() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "rtl-files-XXXXXX").string();
    if (!mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = Pattern;
  }
  ~TTempFolder() {
    std::error_code Ignored;
    for (auto& E : std::filesystem::recursive_directory_iterator(FPath, Ignored))
      if (E.is_directory(Ignored)) chmod(E.path().c_str(), 0700);
    chmod(FPath.c_str(), 0700);
    std::filesystem::remove_all(FPath, Ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

  // The names in a folder of it, sorted, to show that no temporary was left behind.
  std::vector<std::string> Names(const std::string& Sub = "") const {
    std::vector<std::string> Result;
    for (auto& E : std::filesystem::directory_iterator(Sub.empty() ? FPath : FPath + "/" + Sub))
      Result.push_back(E.path().filename().string());
    std::sort(Result.begin(), Result.end());
    return Result;
  }

private:
  std::string FPath;
};

inline std::string ReadBytes(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + FileName);
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& FileName, const std::string& Bytes) {
  std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  if (!Out) throw std::runtime_error("cannot write " + FileName);
}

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
