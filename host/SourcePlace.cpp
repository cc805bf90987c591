/*
 * Splits a compiler message into file name, line and column with one pattern, then tries the name
 * against the compile folder and the search path folders, in that order, until an existing file
 * turns up.
 */
#include "host/SourcePlace.h"

#include <filesystem>
#include <regex>

std::optional<TSourcePlace> MessagePlace(const std::string& Text, const std::string& Folder,
                                         const std::vector<std::string>& Switches) {
  // The file may hold blanks and parentheses; the place is the last "(line[,col])" before the kind.
  static const std::regex Place(R"(^(.+)\((\d+)(?:,(\d+))?\) (?:Warning|Error|Fatal|Note|Hint):)");
  std::smatch M;
  if (!std::regex_search(Text, M, Place)) return std::nullopt;
  TSourcePlace Result;
  try {
    Result.Line = std::stoi(M[2].str());
    Result.Column = M[3].matched ? std::stoi(M[3].str()) : 0;
  } catch (const std::exception&) {
    return std::nullopt;  // a number out of range is no place
  }
  const std::filesystem::path Named(M[1].str());
  std::vector<std::filesystem::path> Folders{Folder};
  for (const std::string& S : Switches)
    if (S.size() > 3 && (S.rfind("-Fu", 0) == 0 || S.rfind("-Fi", 0) == 0)) {
      // A relative folder is taken from the one the compiler ran in: "-Fuunits" with "/p" gives
      // "/p/units".
      const std::filesystem::path Dir(S.substr(3));
      Folders.push_back(Dir.is_absolute() ? Dir : std::filesystem::path(Folder) / Dir);
    }
  std::error_code Error;
  for (const std::filesystem::path& Dir : Folders) {
    const std::filesystem::path Candidate = (Named.is_absolute() ? Named : Dir / Named).lexically_normal();
    // Given an error code, the check does not throw: a candidate that cannot be examined counts as
    // not found, and the next folder is tried.
    if (std::filesystem::is_regular_file(Candidate, Error)) {
      Result.File = Candidate.string();
      return Result;
    }
    if (Named.is_absolute()) break;
  }
  return std::nullopt;
}
