/*
 * Gives file-based fuzz targets one temporary folder per process, made when a file name is first
 * asked for, and whole-file binary reads and writes. A folder that cannot be made or a file that
 * cannot be opened aborts the run.
 */
#include "fuzz/FuzzSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class TRunFolder {
public:
  TRunFolder() {
    // In memory where there is such a folder: every save syncs its file and folder to disk.
    const std::filesystem::path Base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string and FPath is
    // set only afterwards.
    std::string Pattern = (Base / "tavrin-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(Pattern.data()) != nullptr, "cannot make a temporary folder");
    FPath = Pattern;
  }
  ~TRunFolder() {
    // The error_code form reports a failed removal here instead of throwing out of a destructor.
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
  }
  const std::filesystem::path& Path() const { return FPath; }

private:
  std::filesystem::path FPath;
};

}  // namespace

std::string FuzzFile(const std::string& Name) {
  static TRunFolder Folder;
  return (Folder.Path() / Name).string();
}

void PutFile(const std::string& File, std::string_view Bytes) {
  std::ofstream Out(File, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  FUZZ_CHECK(Out.good(), "cannot write the input file");
}

std::string GetFile(const std::string& File) {
  std::ifstream In(File, std::ios::binary);
  FUZZ_CHECK(In.good(), "cannot read the output file");
  return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}
