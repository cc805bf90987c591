// Whether the IDE may hide the switched-off warnings from the compiler's output itself, and so
// count them, or must let the compiler hide them (-vm). Hiding by number gives the compiler's own
// lines only while nothing else decides about those warnings: a {$WARN} or {$WARNINGS} directive
// in a source can switch one back on or make it an error, a warnings-as-errors switch in any
// configuration the compiler reads turns a printed warning into a failed compile, and a message
// file of its own can give the numbers other kinds.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/Compiler.h"

struct TCompilerTrust {
  // Empty: the IDE hides and counts. Otherwise why it cannot, naming the file and line.
  std::string NotCounted;
  // Numbers of the switched-off warnings that the compiler does not know.
  std::vector<int> UnknownNumbers;
};

// Asks the compiler which configuration files it reads and which numbers it knows (or takes its
// answer from before, while nothing that decides it has changed), reads those files and the
// sources it may compile. Nothing is asked while every warning is on.
TCompilerTrust AssessCompile(const TCompileRequest& Request);

// The first {$WARN} naming a switched-off warning (by name or number) or {$WARNINGS} directive in
// Source, as written, with its line: "{$WARN SYMBOL_PLATFORM ON}, line 14"; empty when none.
std::string WarnDirectiveIn(std::string_view Source, const std::array<bool, CompilerWarningCount>& Switches);
// The files named by {$I NAME} and {$INCLUDE NAME} in Source, as written.
std::vector<std::string> IncludesIn(std::string_view Source);
// The first line of a configuration that makes warnings errors or names a message file:
// "-Sew, line 3"; empty when none.
std::string ConfigSwitchIn(std::string_view Text);
// The configuration files the compiler says it reads ("Reading options from file X"), in order,
// relative ones taken in Dir.
std::vector<std::filesystem::path> ConfigFilesRead(const std::vector<std::string>& Output,
                                                   const std::filesystem::path& Dir);
