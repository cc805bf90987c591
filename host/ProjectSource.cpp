/*
 * Decides from the first word of a source whether it is a unit, and refuses a unit as a project's
 * main file. CheckNotUnit reads a limited piece from the start of the file, IsUnitSource skips
 * blanks and comments in it, and the error names a project from the same folder if one is found.
 */
#include "host/ProjectSource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "host/HostErrors.h"
#include "rtl/FileStreams.h"

namespace {

// Enough for any heading comment a person writes; a first word further on is not looked for.
constexpr std::size_t HeadLimit = 64 * 1024;

bool IsIdentChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

// Gives an empty text when the file cannot be opened. IsUnitSource finds no word in that, so
// CheckNotUnit stays silent.
std::string ReadHead(const std::string& File) {
  struct stat Info {};
  int Fd = -1;
  try {
    Fd = OpenFileForReading(File, Info);
  } catch (const Exception&) {
    return {};
  }
  if (Fd < 0) return {};
  std::string Head(HeadLimit, '\0');
  std::size_t Got = 0;
  // One read may return less than was asked for, so it goes on until the buffer is full, the file
  // ends or an error comes. What was read up to then is used.
  while (Got < Head.size()) {
    const ssize_t N = read(Fd, Head.data() + Got, Head.size() - Got);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Got += static_cast<std::size_t>(N);
  }
  close(Fd);
  Head.resize(Got);
  return Head;
}

}  // namespace

bool IsUnitSource(std::string_view Text) {
  std::size_t I = 0;
  if (Text.substr(0, 3) == "\xEF\xBB\xBF") I = 3;  // a UTF-8 byte order mark
  const std::size_t N = Text.size();
  while (I < N) {
    const char C = Text[I];
    if (C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f') {
      ++I;
    } else if (C == '{') {  // a comment, or a directive {$...}
      const std::size_t End = Text.find('}', I + 1);
      if (End == std::string_view::npos) return false;
      I = End + 1;
    } else if (C == '(' && I + 1 < N && Text[I + 1] == '*') {
      const std::size_t End = Text.find("*)", I + 2);
      if (End == std::string_view::npos) return false;
      I = End + 2;
    } else if (C == '/' && I + 1 < N && Text[I + 1] == '/') {
      const std::size_t End = Text.find('\n', I + 2);
      if (End == std::string_view::npos) return false;
      I = End + 1;
    } else {
      break;
    }
  }
  // The whole word is taken, so "Unit Foo;" matches while "unit1" and "units" do not. At the end
  // of the text the word is empty and the answer is false.
  std::size_t End = I;
  while (End < N && IsIdentChar(Text[End])) ++End;
  std::string Word(Text.substr(I, End - I));
  // Lowers ASCII letters only, whatever the locale.
  std::transform(Word.begin(), Word.end(), Word.begin(), [](char C) { return C >= 'A' && C <= 'Z' ? C + 32 : C; });
  return Word == "unit";
}

void CheckNotUnit(const std::string& MainFile) {
  if (!IsUnitSource(ReadHead(MainFile))) return;
  const std::filesystem::path Main(MainFile);
  std::string Message = "\"" + MainFile + "\" is not a project: " + Main.filename().string() + " is a unit";
  // Keeps a folder that cannot be opened from hiding the real message: the list is then empty and
  // the hint is left out.
  std::error_code Error;
  std::vector<std::string> Projects;
  for (const auto& Entry : std::filesystem::directory_iterator(Main.parent_path(), Error))
    if (Entry.path().extension() == ".tpr") Projects.push_back(Entry.path().string());
  std::sort(Projects.begin(), Projects.end());
  if (!Projects.empty())
    Message +=
        "; open the project \"" + Projects.front() + "\"" + (Projects.size() > 1 ? " or another in its folder" : "");
  throw EProjectError(Message);
}
