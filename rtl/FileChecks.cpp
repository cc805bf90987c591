/*
 * Decides which file a write may change and words the errors when it is refused.
 * ResolveWriteTarget walks a chain of symbolic links one hop at a time and compares the real
 * folder of each hop with that of the name first given. Both sides go through realpath, so links
 * among the folders are resolved before the names are compared. The result describes the moment of
 * the checks; nothing is opened or locked here.
 */
#include "rtl/FileChecks.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "rtl/SysUtils.h"

namespace {

// As many links as the kernel follows before it says ELOOP.
constexpr int MaxLinkHops = 40;

// Keeps the slash, so a relative link can be appended directly; a bare name gives an empty string,
// which RealFolder takes as the current folder.
std::string DirectoryOf(const std::string& Path) {
  const size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

[[noreturn]] void RaiseWrite(const std::string& FileName, const std::string& Reason, int ErrorCode) {
  throw EWriteError(Format("Cannot write file \"%s\". %s", {FileName, Reason}), ErrorCode);
}

[[noreturn]] void RaiseWrite(const std::string& FileName, int ErrorCode) {
  RaiseWrite(FileName, SysErrorMessage(ErrorCode), ErrorCode);
}

// The folder's canonical name, or empty when it does not exist.
std::string RealFolder(const std::string& Path) {
  const std::string Dir = DirectoryOf(Path);
  std::unique_ptr<char, void (*)(void*)> Real(realpath(Dir.empty() ? "." : Dir.c_str(), nullptr), std::free);
  return Real ? std::string(Real.get()) : std::string();
}

// The slash test rules out a mere shared prefix: with Root "/a/p", "/a/p/x" is inside but "/a/pq"
// is not. Root "/" already ends in one. An empty Folder, from a failed realpath, counts as
// outside.
bool IsInside(const std::string& Folder, const std::string& Root) {
  return Folder == Root || (Folder.starts_with(Root) && (Root.ends_with('/') || Folder[Root.size()] == '/'));
}

}  // namespace

std::string FileKindName(mode_t Mode) {
  switch (Mode & S_IFMT) {
    case S_IFREG:
      return "a regular file";
    case S_IFDIR:
      return "a folder";
    case S_IFIFO:
      return "a named pipe (FIFO)";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    case S_IFSOCK:
      return "a socket";
    case S_IFLNK:
      return "a symbolic link";
  }
  return "not a file of a known kind";
}

std::string NotRegularReason(const std::string& FileName, const std::string& Target, mode_t Mode) {
  if (Target.empty() || Target == FileName) return "It is " + FileKindName(Mode) + ", not a regular file";
  return "It leads to \"" + Target + "\", which is " + FileKindName(Mode) + ", not a regular file";
}

TWriteTarget ResolveWriteTarget(const std::string& FileName) {
  TWriteTarget Target;
  std::string Root;  // found at the first link: a plain file needs no folder check
  std::string Path = FileName;
  for (int Hops = 0;; ++Hops) {
    if (lstat(Path.c_str(), &Target.Info) != 0) {
      if (errno != ENOENT) RaiseWrite(FileName, errno);
      // A missing file, also at the end of a link, is a valid target: Exists stays false and Info
      // must not be used.
      Target.Path = Path;
      return Target;
    }
    if (!S_ISLNK(Target.Info.st_mode)) break;
    // Forty links are followed; a forty-first raises ELOOP, which also ends a cycle.
    if (Hops == MaxLinkHops) RaiseWrite(FileName, ELOOP);
    if (Root.empty() && (Root = RealFolder(FileName)).empty()) RaiseWrite(FileName, errno);
    // Some file systems, such as /proc, report size 0 for a link; PATH_MAX then sets the room.
    std::string Link(Target.Info.st_size > 0 ? static_cast<size_t>(Target.Info.st_size) : PATH_MAX, '\0');
    const ssize_t N = readlink(Path.c_str(), Link.data(), Link.size());
    if (N < 0) RaiseWrite(FileName, errno);
    Link.resize(static_cast<size_t>(N));
    // A relative link counts from the link's own folder: "sub/b" read from "/p/a" gives
    // "/p/sub/b".
    const std::string Next = Link.starts_with('/') ? Link : DirectoryOf(Path) + Link;
    // The folder the link leads into, links in it followed; one that does not exist is outside.
    if (!IsInside(RealFolder(Next), Root))
      RaiseWrite(FileName,
                 "The link \"" + Path + "\" leads to \"" + std::filesystem::path(Next).lexically_normal().string() +
                     "\", outside the folder \"" + Root +
                     "\"; files are written through links only inside their folder",
                 EPERM);
    Path = Next;
  }
  Target.Exists = true;
  Target.Path = Path;
  if (S_ISDIR(Target.Info.st_mode)) RaiseWrite(FileName, EISDIR);
  if (!S_ISREG(Target.Info.st_mode))
    RaiseWrite(FileName, NotRegularReason(FileName, Path, Target.Info.st_mode) + "; only regular files are replaced",
               EINVAL);
  return Target;
}
