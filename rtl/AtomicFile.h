// Replacing a file's content atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/FileChecks.h"

// Writes a new content for a file so that the file holds either its old content or the whole new
// one, never a part: the bytes go to a temporary file in the same folder, which is flushed to disk
// and then renamed over the file. A symbolic link (or a chain of them) is followed and its final
// target replaced, so the link stays a link; a dangling link gets its target created. The old file's
// permission bits are kept; a new file gets 0666 less the umask. If any step fails, the file stays
// as it was, the temporary is removed, and the error names the file and the OS's reason.
//
// Hard links to the old file keep the old content: the replacement is a new file.
class TAtomicFile {
public:
  // Prepares the temporary. EWriteError when the file exists but may not be written, EFCreateError
  // when the temporary cannot be created.
  explicit TAtomicFile(std::string FileName);
  // Without Commit, the temporary is removed and the file left alone.
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // Appends bytes to the new content; small pieces are gathered before they go out. EWriteError.
  void Write(const void* Buffer, size_t Count);
  void Write(std::string_view Bytes) { Write(Bytes.data(), Bytes.size()); }
  // Appends Count bytes of another open file (Source, named SourceName) from Offset, read and written
  // a piece at a time through a buffer of at most 256 KB. EWriteError; EReadError naming the source
  // when it cannot be read or ends before the bytes asked for.
  void CopyFrom(int Source, const std::string& SourceName, uint64_t Offset, uint64_t Count);
  // Writes what is gathered and flushes the temporary to disk, so that Commit has only to rename it:
  // a caller that replaces several files readies each first. EWriteError.
  void Prepare();
  // Prepares the temporary unless that is done, and puts it in the file's place. EWriteError.
  void Commit();

  // The file as the caller named it, and the file that is replaced after following links.
  const std::string& FileName() const noexcept { return FFileName; }
  const std::string& TargetName() const noexcept { return FTargetName; }

private:
  void Flush();
  void WriteOut(const char* Data, size_t Count);
  [[noreturn]] void Fail(int ErrorCode);
  void Discard() noexcept;

  std::string FFileName;
  std::string FTargetName;
  std::string FTempName;
  int FHandle = -1;
  std::unique_ptr<char[]> FBuffer;
  size_t FCapacity = 0;  // of FBuffer: BufferSize for gathering, more once a copy needed it
  size_t FBuffered = 0;
  bool FPrepared = false;
};

// A file's old content kept aside while a step replaces it, so that the step can be undone: a hard
// link to the old file under a temporary's name beside it (RemoveStaleTemporaries takes one that a
// killed process left). Keeping costs neither room on the disk nor a copy, and putting back is a
// rename, which works on a full disk too. Where the file system gives no link, nothing is kept and
// Restore says so. A file that does not exist yet is kept as missing: Restore removes it.
class TFileBackup {
public:
  // Raises as ResolveWriteTarget does; a link that cannot be made is no error (see Restore).
  explicit TFileBackup(const std::string& FileName);
  // Lets go of the old content: the kept link is removed, the file stays as it is now.
  ~TFileBackup();
  TFileBackup(const TFileBackup&) = delete;
  TFileBackup& operator=(const TFileBackup&) = delete;

  // Puts the old content back in the file's place (or removes a file that did not exist). Returns
  // an empty string, or why it could not, naming the file.
  std::string Restore() noexcept;

private:
  std::string FFileName;
  std::string FTargetName;
  std::string FKeptName;  // empty when nothing is kept
  bool FExisted = false;
  int FLinkError = 0;
};

// What TAtomicFile checks before it prepares a replacement of FileName, for a caller that replaces
// several files and must know that each would be allowed before it replaces the first: the rules of
// ResolveWriteTarget (links only inside the folder, regular files only), that an existing file may be
// written, and that the folder it is replaced in takes a new file. Raises as TAtomicFile's
// constructor does (EWriteError, or EFCreateError for a file that does not exist yet), naming
// FileName; returns the file a replacement would change.
TWriteTarget CheckReplaceable(const std::string& FileName);

// The files of one step that replaces each of Replaced and must leave each of Kept as it is: each of
// Replaced must be replaceable (as CheckReplaceable), and no two of all of them may be one file
// (the same device and inode after following links, or for one that does not exist yet the same
// place), since replacing one would then replace or overwrite the other. EWriteError naming both;
// else as CheckReplaceable.
void CheckReplaceableApart(const std::vector<std::string>& Replaced, const std::vector<std::string>& Kept);
// Of Files, the first two that are one file, by the rule of CheckReplaceableApart; nothing when
// they are all apart. Files that cannot be looked at are taken to be apart.
std::optional<std::pair<std::string, std::string>> FindSameFile(const std::vector<std::string>& Files);

// The whole of a new content in one go, through TAtomicFile.
void AtomicWriteFile(const std::string& FileName, std::string_view Bytes);

// Removes the temporaries that replacements of FileName left behind when their process was killed
// (".<name>.tavrin-save-XXXXXX" beside the file a replacement changes: the mark is this runtime's
// own, so a person's ".<name>.backup" is never taken). Only safe while no other replacement of the
// file can be running, as under a save lock. Whatever cannot be removed stays; nothing raises.
void RemoveStaleTemporaries(const std::string& FileName) noexcept;
