#include "host/KeptAnswers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "rtl/AtomicFile.h"
#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"

namespace {

constexpr std::string_view Header = "tavrin compiler answers 1\n";
// About as many as a build server compiles projects in turn; a few KB each.
constexpr std::size_t MostKept = 64;
constexpr std::size_t LargestFile = 4 << 20;
// How long a run waits for another to finish writing before it leaves its answer unkept: a
// write takes a millisecond or two, so only a run that stopped in the middle keeps it longer.
constexpr auto LongestWait = std::chrono::milliseconds(250);

bool Same(const timespec& A, const timespec& B) { return A.tv_sec == B.tv_sec && A.tv_nsec == B.tv_nsec; }

std::string CacheFolder() {
  const char* Xdg = std::getenv("XDG_CACHE_HOME");
  if (Xdg && Xdg[0] == '/') return Xdg;
  const char* Home = std::getenv("HOME");
  if (Home && Home[0] == '/') return std::string(Home) + "/.cache";
  return {};
}

// The file's text: each answer is "A digest", its files and lines, and "E". A name or a line is
// written with its length before it, so that any byte may be in it.
void PutText(std::string& Out, std::string_view Text) {
  ((Out += std::to_string(Text.size())) += '\n') += Text;
  Out += '\n';
}

void PutAnswer(std::string& Out, const std::string& Digest, const TCompilerAnswer& Answer) {
  ((Out += "A ") += Digest) += '\n';
  for (const auto& [Name, S] : Answer.Files) {
    Out += "F ";
    for (const long long N : {static_cast<long long>(S.Exists), static_cast<long long>(S.Device),
                              static_cast<long long>(S.Inode), static_cast<long long>(S.Size),
                              static_cast<long long>(S.Modified.tv_sec), static_cast<long long>(S.Modified.tv_nsec),
                              static_cast<long long>(S.Changed.tv_sec), static_cast<long long>(S.Changed.tv_nsec)})
      (Out += std::to_string(N)) += ' ';
    PutText(Out, Name);
  }
  for (const std::string& Line : Answer.Lines) {
    Out += "L ";
    PutText(Out, Line);
  }
  Out += "E\n";
}

class TReader {
public:
  explicit TReader(std::string_view Text) : FText(Text) {}
  bool AtEnd() const { return FAt == FText.size(); }
  bool Take(std::string_view Word) {
    if (FText.substr(FAt, Word.size()) != Word) return false;
    FAt += Word.size();
    return true;
  }
  // A number and the blank or line break after it.
  bool Number(long long& N) {
    const char* End = FText.data() + FText.size();
    const auto [After, Error] = std::from_chars(FText.data() + FAt, End, N);
    if (Error != std::errc() || After == End || (*After != ' ' && *After != '\n')) return false;
    FAt = static_cast<std::size_t>(After - FText.data()) + 1;
    return true;
  }
  bool Text(std::string& S) {
    long long Size = 0;
    if (!Number(Size) || Size < 0 || static_cast<std::size_t>(Size) + 1 > FText.size() - FAt) return false;
    S = std::string(FText.substr(FAt, static_cast<std::size_t>(Size)));
    FAt += static_cast<std::size_t>(Size);
    return Take("\n");
  }
  bool Line(std::string& S) {
    const std::size_t End = FText.find('\n', FAt);
    if (End == std::string_view::npos) return false;
    S = std::string(FText.substr(FAt, End - FAt));
    FAt = End + 1;
    return true;
  }

private:
  std::string_view FText;
  std::size_t FAt = 0;
};

bool ReadAnswer(TReader& R, std::string& Digest, TCompilerAnswer& Answer) {
  if (!R.Take("A ") || !R.Line(Digest)) return false;
  for (;;) {
    if (R.Take("E\n")) return true;
    if (R.Take("F ")) {
      long long N[8];
      for (long long& Each : N)
        if (!R.Number(Each)) return false;
      TFileStamp S;
      S.Exists = N[0] != 0;
      S.Device = static_cast<dev_t>(N[1]);
      S.Inode = static_cast<ino_t>(N[2]);
      S.Size = static_cast<off_t>(N[3]);
      S.Modified = {static_cast<time_t>(N[4]), static_cast<long>(N[5])};
      S.Changed = {static_cast<time_t>(N[6]), static_cast<long>(N[7])};
      std::string Name;
      if (!R.Text(Name)) return false;
      Answer.Files.emplace_back(std::move(Name), S);
    } else if (R.Take("L ")) {
      std::string Line;
      if (!R.Text(Line)) return false;
      Answer.Lines.push_back(std::move(Line));
    } else {
      return false;
    }
  }
}

// Whether what is at File is a file the user alone may have written.
bool Trusted(const struct stat& S) {
  return S_ISREG(S.st_mode) && S.st_uid == geteuid() && !(S.st_mode & S_IWOTH) &&
         static_cast<std::size_t>(S.st_size) <= LargestFile;
}

// Every answer in the file; none when the file cannot be trusted or read whole.
TKeptAnswers ReadAll(const std::string& File) {
  struct stat S {};
  if (lstat(File.c_str(), &S) != 0 || !Trusted(S)) return {};
  try {
    const TFileContent Content = ReadFileContent(File, LargestFile);
    if (!Content.Exists) return {};
    return ParseKeptAnswers(std::string_view(Content.Data.get(), Content.Size)).value_or(TKeptAnswers{});
  } catch (const Exception&) {
    return {};
  }
}

// Runs side by side each read the file, add to it and replace it: one at a time, or what one
// of them added is lost when another replaces the file with what it read before. The lock is
// on the folder, which, unlike the file, is not replaced.
class TFolderLock {
public:
  explicit TFolderLock(const std::string& Folder) {
    do FHandle = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (FHandle < 0 && errno == EINTR);
    if (FHandle < 0) return;
    const auto Until = std::chrono::steady_clock::now() + LongestWait;
    while (flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
      if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= Until) {
        close(FHandle);
        FHandle = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~TFolderLock() {
    if (FHandle >= 0) close(FHandle);
  }
  TFolderLock(const TFolderLock&) = delete;
  TFolderLock& operator=(const TFolderLock&) = delete;
  bool Held() const { return FHandle >= 0; }

private:
  int FHandle = -1;
};

}  // namespace

bool operator==(const TFileStamp& A, const TFileStamp& B) {
  return A.Exists == B.Exists && A.Device == B.Device && A.Inode == B.Inode && A.Size == B.Size &&
         Same(A.Modified, B.Modified) && Same(A.Changed, B.Changed);
}

TFileStamp StampOf(const std::string& Path) {
  struct stat S {};
  if (stat(Path.c_str(), &S) != 0) return {};
  return {true, S.st_dev, S.st_ino, S.st_size, S.st_mtim, S.st_ctim};
}

std::string FormatKeptAnswers(const TKeptAnswers& All) {
  std::string Out(Header);
  for (const auto& [Digest, Answer] : All) PutAnswer(Out, Digest, Answer);
  return Out;
}

std::optional<TKeptAnswers> ParseKeptAnswers(std::string_view Text) {
  TReader R(Text);
  if (!R.Take(Header)) return std::nullopt;
  TKeptAnswers All;
  while (!R.AtEnd()) {
    std::pair<std::string, TCompilerAnswer> Entry;
    if (!ReadAnswer(R, Entry.first, Entry.second)) return std::nullopt;
    All.push_back(std::move(Entry));
  }
  return All;
}

std::string KeptAnswersFile() {
  const std::string Folder = CacheFolder();
  return Folder.empty() ? std::string() : Folder + "/tavrin/compiler-answers";
}

std::optional<TCompilerAnswer> ReadKeptAnswer(const std::string& Digest) {
  const std::string File = KeptAnswersFile();
  if (File.empty()) return std::nullopt;
  for (auto& [Kept, Answer] : ReadAll(File))
    if (Kept == Digest) return std::move(Answer);
  return std::nullopt;
}

void KeepAnswer(const std::string& Digest, const TCompilerAnswer& Answer) {
  const std::string Folder = CacheFolder();
  if (Folder.empty()) return;
  // Only the user reaches what is kept: a new folder is the user's alone.
  (void)mkdir(Folder.c_str(), 0700);
  (void)mkdir((Folder + "/tavrin").c_str(), 0700);
  const TFolderLock Lock(Folder + "/tavrin");
  if (!Lock.Held()) return;  // asked again next time
  const std::string File = KeptAnswersFile();
  // A replacement takes over the old file's owner and permissions and writes through a link: in
  // place of a file that is not trusted a new one is made.
  if (struct stat S{}; lstat(File.c_str(), &S) == 0 && !Trusted(S)) (void)unlink(File.c_str());
  TKeptAnswers All = ReadAll(File);
  std::erase_if(All, [&](const auto& Entry) { return Entry.first == Digest; });
  if (All.size() >= MostKept) All.erase(All.begin(), All.end() - static_cast<std::ptrdiff_t>(MostKept - 1));
  All.emplace_back(Digest, Answer);
  try {
    TAtomicFile Replacement(File);
    Replacement.Write(FormatKeptAnswers(All));
    Replacement.Commit();
  } catch (const Exception&) {
    // Asked again next time.
  }
}
