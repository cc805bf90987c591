// What the runtime checks before it reads or replaces a file: that it is a regular file, and that
// a write through a symbolic link stays inside the folder of the file named.
#pragma once

#include <sys/stat.h>

#include <string>

// A file's kind in words, for errors: "a named pipe (FIFO)", "a character device", "a folder".
std::string FileKindName(mode_t Mode);

// "It is a character device, not a regular file" for FileName; Target, when it differs, is where
// FileName's links lead.
std::string NotRegularReason(const std::string& FileName, const std::string& Target, mode_t Mode);

// The file a write to FileName really changes, after following its links.
struct TWriteTarget {
  std::string Path;
  bool Exists = false;
  struct stat Info {};  // when it exists
};

// Follows FileName's symbolic links to the file that a write changes. Every link must lead to a
// place inside FileName's own folder (or below it): a project unpacked from an archive must not
// write "~/.bashrc" through "hello.cfg -> ../../.bashrc". An existing target must be a regular file.
// Raises EWriteError naming FileName, and the link and its target when one leads outside.
TWriteTarget ResolveWriteTarget(const std::string& FileName);
