// The compiler's answers to the question before a compile, kept on disk for the next run of the
// IDE or tavrin-cc: a file in the user's cache folder ($XDG_CACHE_HOME/tavrin, else
// ~/.cache/tavrin) that holds the most recent answers, each with the files it depends on as they
// were. An answer is named by a digest of what it was asked with, which holds the environment:
// the environment itself is never written. The file is a cache: one that is missing, cut short,
// from another version, not the user's own, writable by others or a link is taken as empty and
// replaced by a new file, and a failed write leaves the old one; neither is an error. Runs that
// write it side by side take turns, so that none loses an answer another added.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What stat says of a file, enough to tell that it changed.
struct TFileStamp {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  timespec Changed{};
};
bool operator==(const TFileStamp& A, const TFileStamp& B);
TFileStamp StampOf(const std::string& Path);

struct TCompilerAnswer {
  // The files the answer depends on, as they were when it was given.
  std::vector<std::pair<std::string, TFileStamp>> Files;
  std::vector<std::string> Lines;
  bool operator==(const TCompilerAnswer&) const = default;
};

// Answers by the digest that names each, oldest first.
using TKeptAnswers = std::vector<std::pair<std::string, TCompilerAnswer>>;
// The file's text and back. Parse gives nothing for a text that is not one whole file of this
// version; what it gives, formatted and parsed again, is the same.
std::string FormatKeptAnswers(const TKeptAnswers& All);
std::optional<TKeptAnswers> ParseKeptAnswers(std::string_view Text);

// The cache file's name; empty when neither variable names an absolute folder.
std::string KeptAnswersFile();
// The answer kept under Digest, or nothing.
std::optional<TCompilerAnswer> ReadKeptAnswer(const std::string& Digest);
// Keeps Answer under Digest, with the most recent of the others.
void KeepAnswer(const std::string& Digest, const TCompilerAnswer& Answer);
