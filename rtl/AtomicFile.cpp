#include "rtl/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "rtl/FileChecks.h"
#include "rtl/FileContext.h"
#include "rtl/FileFault.h"
#include "rtl/SysUtils.h"

namespace {

// Small writes are gathered up to this many bytes.
constexpr size_t BufferSize = 64 * 1024;
// Bytes copied from another file go through memory in pieces of this size. The system's own copy
// (copy_file_range) copies through its cache too on a file system that cannot share blocks, as the
// one here: measured inside whole replacements of 1 to 64 MB, it took 7 to 15 per cent longer than
// a read and a write of pieces this size, which stay in the processor's cache between the two; pieces
// of 64 KB and 128 KB cost more calls, 1 MB ones were no faster for four times the memory, and
// writing from a mapping of the source took up to twice as long for its page faults.
constexpr size_t CopyPiece = 256 * 1024;

std::string DirectoryOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

std::string NameOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

[[noreturn]] void RaiseWrite(const std::string& FileName, int ErrorCode) {
  throw EWriteError(Format("Cannot write file \"%s\". %s", {FileName, SysErrorMessage(ErrorCode)}), ErrorCode);
}

[[noreturn]] void RaiseCreate(const std::string& FileName, int ErrorCode) {
  throw EFCreateError(Format("Cannot create file \"%s\". %s", {FileName, SysErrorMessage(ErrorCode)}), ErrorCode);
}

// The temporary cannot be made: for a file that exists, it cannot be written; else not created.
[[noreturn]] void RaiseNoTemp(const std::string& FileName, bool Exists, int ErrorCode) {
  if (Exists) RaiseWrite(FileName, ErrorCode);
  RaiseCreate(FileName, ErrorCode);
}

std::string TempSuffix() {
  static const char Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 Random(std::random_device{}() ^ (static_cast<uint64_t>(getpid()) << 32));
  std::string S(6, 'X');
  for (char& C : S) C = Chars[Random() % (sizeof Chars - 1)];
  return S;
}

// What only this runtime's temporaries have in their names, so that the clean-up takes nothing else.
constexpr std::string_view TempMark = ".tavrin-save-";

// ".<name>.tavrin-save-XXXXXX" beside the target, the name shortened if the whole would be too long
// for the folder.
std::string TempName(const std::string& Target, const std::string& Suffix) {
  std::string Name = NameOf(Target);
  constexpr size_t Extra = 1 + TempMark.size() + 6;  // the leading period, the mark and the suffix
  if (Name.size() + Extra > NAME_MAX) Name.resize(NAME_MAX - Extra);
  return DirectoryOf(Target) + "." + Name + std::string(TempMark) + Suffix;
}

// A new name lasts a crash only once the folder is on disk too.
void SyncFolderOf(const std::string& File) noexcept {
  const std::string Folder = DirectoryOf(File);
  const int Dir = open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Dir >= 0) {
    fsync(Dir);
    close(Dir);
  }
}

// What tells two names of one file apart from two files: the inode of one that exists, else the
// place its links lead to.
std::string Identity(const std::string& File) {
  if (struct stat Info{}; stat(File.c_str(), &Info) == 0)
    return "inode " + std::to_string(Info.st_dev) + ":" + std::to_string(Info.st_ino);
  std::string Place = File;
  try {
    Place = ResolveWriteTarget(File).Path;
  } catch (const Exception&) {
    // A link that cannot be followed is refused where it is written; here it stands for itself.
  }
  return "path " + std::filesystem::absolute(Place).lexically_normal().string();
}

}  // namespace

TWriteTarget CheckReplaceable(const std::string& FileName) {
  // Only a regular file is replaced, and links are followed only inside the file's folder.
  TWriteTarget Target = ResolveWriteTarget(FileName);
  // Renaming would replace a read-only file in a writable folder; a read-only file is not ours to change.
  if (Target.Exists && faccessat(AT_FDCWD, Target.Path.c_str(), W_OK, AT_EACCESS) != 0) RaiseWrite(FileName, errno);
  // The temporary is created in the folder and renamed there.
  const std::string Folder = DirectoryOf(Target.Path);
  if (faccessat(AT_FDCWD, Folder.empty() ? "." : Folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    RaiseNoTemp(FileName, Target.Exists, errno);
  // The temporary's name is longer than the file's: a file whose path just fits opens, and only
  // its temporary would be refused, so that is the path the error names.
  const std::string Temp = TempName(Target.Path, std::string(6, 'X'));
  if (Temp.size() >= PATH_MAX)
    throw EFCreateError(Format("Cannot write file \"%s\": its temporary \"%s\" would have a path of %d bytes, "
                               "more than the %d the system allows",
                               {FileName, Temp, static_cast<int>(Temp.size()), PATH_MAX - 1}),
                        ENAMETOOLONG);
  return Target;
}

TAtomicFile::TAtomicFile(std::string FileName) : FFileName(std::move(FileName)) {
  const TWriteTarget Target = CheckReplaceable(FFileName);
  const bool Exists = Target.Exists;
  const struct stat& Info = Target.Info;
  FTargetName = Target.Path;
  if (const int Fault = FileFault(fsCreateTemp, FFileName)) RaiseNoTemp(FFileName, Exists, Fault);

  // An existing file's mode is set below; starting private keeps the content from showing meanwhile.
  const mode_t CreateMode = Exists ? 0600 : 0666;
  for (int Attempt = 0; FHandle < 0; ++Attempt) {
    std::string Name = TempName(FTargetName, TempSuffix());
    FHandle = open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, CreateMode);
    if (FHandle >= 0) {
      FTempName = std::move(Name);
    } else if (errno != EINTR && (errno != EEXIST || Attempt == 100)) {
      RaiseNoTemp(FFileName, Exists, errno);
    }
  }
  if (Exists) {
    // Keeping the owner works only for root or within one's own groups; a file that then belongs to
    // the writer is what any editor's save would give, so a refusal here is no failure.
    if ((Info.st_uid != geteuid() || Info.st_gid != getegid()) && fchown(FHandle, Info.st_uid, Info.st_gid) != 0) {
    }
    if (fchmod(FHandle, Info.st_mode & 07777) != 0) {
      const int Error = errno;
      Discard();
      RaiseWrite(FFileName, Error);
    }
  }
  FBuffer = std::make_unique_for_overwrite<char[]>(BufferSize);
  FCapacity = BufferSize;
}

TAtomicFile::~TAtomicFile() { Discard(); }

void TAtomicFile::Discard() noexcept {
  if (FHandle >= 0) {
    close(FHandle);
    FHandle = -1;
  }
  if (!FTempName.empty()) {
    unlink(FTempName.c_str());
    FTempName.clear();
  }
}

void TAtomicFile::Fail(int ErrorCode) {
  Discard();
  RaiseWrite(FFileName, ErrorCode);
}

void TAtomicFile::Write(const void* Buffer, size_t Count) {
  if (FHandle < 0) Fail(EBADF);
  const char* Data = static_cast<const char*>(Buffer);
  if (FBuffered + Count <= BufferSize) {
    std::memcpy(FBuffer.get() + FBuffered, Data, Count);
    FBuffered += Count;
    return;
  }
  Flush();
  if (Count >= BufferSize) {
    WriteOut(Data, Count);
  } else {
    std::memcpy(FBuffer.get(), Data, Count);
    FBuffered = Count;
  }
}

void TAtomicFile::Flush() {
  const size_t Count = FBuffered;
  FBuffered = 0;
  WriteOut(FBuffer.get(), Count);
}

void TAtomicFile::WriteOut(const char* Data, size_t Count) {
  while (Count > 0) {
    int64_t Piece = static_cast<int64_t>(Count);
    const int Fault = FileFault(fsWrite, FFileName, Piece);
    if (Fault == EINTR) continue;
    if (Fault) Fail(Fault);
    const size_t Size = Piece < 0 ? 0 : std::min(static_cast<size_t>(Piece), Count);
    const ssize_t Written = write(FHandle, Data, Size);
    if (Written < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    // A write that stores nothing would never end; the disk has no room for it.
    if (Written == 0) Fail(ENOSPC);
    Data += Written;
    Count -= static_cast<size_t>(Written);
  }
}

void TAtomicFile::Prepare() {
  if (FPrepared) return;
  if (FHandle < 0) Fail(EBADF);
  Flush();
  if (const int Fault = FileFault(fsSync, FFileName)) Fail(Fault);
  while (fsync(FHandle) != 0)
    if (errno != EINTR) Fail(errno);
  // close reports a delayed write error on some file systems; the descriptor is gone either way.
  const int Handle = FHandle;
  FHandle = -1;
  if (close(Handle) != 0 && errno != EINTR) Fail(errno);
  FPrepared = true;
}

void TAtomicFile::Commit() {
  Prepare();
  if (FTempName.empty()) Fail(EBADF);
  if (const int Fault = FileFault(fsRename, FFileName)) Fail(Fault);
  if (rename(FTempName.c_str(), FTargetName.c_str()) != 0) Fail(errno);
  FTempName.clear();
  // The file is already replaced, so a folder that refuses to sync changes nothing the caller could act on.
  SyncFolderOf(FTargetName);
}

void TAtomicFile::CopyFrom(int Source, const std::string& SourceName, uint64_t Offset, uint64_t Count) {
  if (FHandle < 0) Fail(EBADF);
  Flush();
  auto SourceFails = [&](int ErrorCode) {
    Discard();
    if (ErrorCode != 0)
      throw EReadError(Format("Cannot read file \"%s\". %s", {SourceName, SysErrorMessage(ErrorCode)}), ErrorCode);
    throw EReadError(Format("Cannot read file \"%s\". It changed while it was open", {SourceName}), 0);
  };
  // Nothing is gathered now, so the buffer may grow; a short copy needs no more than it has.
  if (const size_t Room = static_cast<size_t>(std::clamp<uint64_t>(Count, BufferSize, CopyPiece)); Room > FCapacity) {
    FBuffer = std::make_unique_for_overwrite<char[]>(Room);
    FCapacity = Room;
  }
  while (Count > 0) {
    // A piece at a time; the writes go through the same checks as any.
    const size_t Want = static_cast<size_t>(std::min<uint64_t>(Count, FCapacity));
    int64_t Piece = static_cast<int64_t>(Want);
    const int Fault = FileFault(fsRead, SourceName, Piece);
    if (Fault == EINTR) continue;
    if (Fault) SourceFails(Fault);
    const ssize_t N = pread(Source, FBuffer.get(), std::min(Want, static_cast<size_t>(std::max<int64_t>(Piece, 0))),
                            static_cast<off_t>(Offset));
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) SourceFails(errno);
    if (N == 0) SourceFails(0);
    WriteOut(FBuffer.get(), static_cast<size_t>(N));
    Offset += static_cast<uint64_t>(N);
    Count -= static_cast<uint64_t>(N);
  }
}

void AtomicWriteFile(const std::string& FileName, std::string_view Bytes) {
  WithFileNamed(FileName, faWrite, [&] {
    TAtomicFile File(FileName);
    File.Write(Bytes);
    File.Commit();
  });
}

void RemoveStaleTemporaries(const std::string& FileName) noexcept {
  std::string Target = FileName;
  try {
    Target = ResolveWriteTarget(FileName).Path;
  } catch (const Exception&) {
    // A file that cannot be replaced has no temporaries of its own beyond those beside its name.
  }
  const std::string Prefix = NameOf(TempName(Target, ""));
  const std::string Folder = DirectoryOf(Target);
  DIR* Dir = opendir(Folder.empty() ? "." : Folder.c_str());
  if (!Dir) return;
  auto IsSuffixChar = [](char C) { return std::isalnum(static_cast<unsigned char>(C)) != 0; };
  while (const dirent* Entry = readdir(Dir)) {
    const std::string_view Name = Entry->d_name;
    if (Name.size() != Prefix.size() + 6 || !Name.starts_with(Prefix)) continue;
    if (!std::all_of(Name.begin() + static_cast<std::ptrdiff_t>(Prefix.size()), Name.end(), IsSuffixChar)) continue;
    struct stat Info {};
    if (fstatat(dirfd(Dir), Entry->d_name, &Info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(Info.st_mode))
      unlinkat(dirfd(Dir), Entry->d_name, 0);
  }
  closedir(Dir);
}

std::optional<std::pair<std::string, std::string>> FindSameFile(const std::vector<std::string>& Files) {
  std::vector<std::string> Seen;
  for (const std::string& File : Files) {
    std::string Id;
    try {
      Id = Identity(File);
    } catch (const std::exception&) {
      continue;
    }
    for (size_t I = 0; I < Seen.size(); ++I)
      if (Seen[I] == Id) return std::make_pair(Files[I], File);
    Seen.push_back(std::move(Id));
  }
  return std::nullopt;
}

void CheckReplaceableApart(const std::vector<std::string>& Replaced, const std::vector<std::string>& Kept) {
  for (const std::string& File : Replaced) CheckReplaceable(File);
  std::vector<std::string> All = Replaced;
  All.insert(All.end(), Kept.begin(), Kept.end());
  if (const auto Same = FindSameFile(All))
    throw EWriteError(Format("Cannot write file \"%s\". It is the same file as \"%s\" (one is a link to the "
                             "other), so writing one would overwrite the other",
                             {Same->second, Same->first}),
                      EEXIST);
}

TFileBackup::TFileBackup(const std::string& FileName) : FFileName(FileName) {
  const TWriteTarget Target = ResolveWriteTarget(FileName);
  FTargetName = Target.Path;
  FExisted = Target.Exists;
  if (!FExisted) return;
  for (int Attempt = 0; FKeptName.empty(); ++Attempt) {
    std::string Name = TempName(FTargetName, TempSuffix());
    if (link(FTargetName.c_str(), Name.c_str()) == 0) {
      FKeptName = std::move(Name);
    } else if (errno != EINTR && (errno != EEXIST || Attempt == 100)) {
      FLinkError = errno;
      return;
    }
  }
}

TFileBackup::~TFileBackup() {
  if (!FKeptName.empty()) unlink(FKeptName.c_str());
}

std::string TFileBackup::Restore() noexcept {
  try {
    if (!FExisted) {
      if (unlink(FTargetName.c_str()) != 0 && errno != ENOENT)
        return Format("\"%s\" could not be removed again. %s", {FFileName, SysErrorMessage(errno)});
    } else if (FKeptName.empty()) {
      return Format("The old content of \"%s\" could not be kept aside. %s", {FFileName, SysErrorMessage(FLinkError)});
    } else if (const int Fault = FileFault(fsRename, FFileName)) {
      return Format("The old content of \"%s\" could not be put back. %s", {FFileName, SysErrorMessage(Fault)});
    } else if (rename(FKeptName.c_str(), FTargetName.c_str()) != 0) {
      return Format("The old content of \"%s\" could not be put back. %s", {FFileName, SysErrorMessage(errno)});
    } else {
      // Where the file was never replaced, the two names are one file and rename leaves both.
      unlink(FKeptName.c_str());
    }
    FKeptName.clear();
    SyncFolderOf(FTargetName);
    return "";
  } catch (...) {
    return "The old content of \"" + FFileName + "\" could not be put back. Out of memory";
  }
}
