// The project's own choices about single compiler messages, beside the six warnings: numbers
// hidden ("Hide message 5024 for the project") and warnings made errors. They are the host's:
// kept in the .tof's section [Messages] (Hidden=5024,5089 and Errors=5044), and written into
// the .cfg in the compiler's own form, "-vm5024,5089" and "-Frhello.msg", where hello.msg is a
// copy of the compiler's message file with those warnings' kind made error, beside the project.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

class TMessageFile;
struct TCompileRequest;

// The hints of the compiler's own doings that -vh brings: "(11030) Start of reading config
// file", "(11031) End of ...". Kept, not shown, not counted.
constexpr std::array<int, 2> NoiseMessageNumbers{11030, 11031};
bool IsNoiseMessage(int Number) noexcept;

constexpr std::string_view MessagesSection = "Messages";

struct TMessageSettings {
  std::vector<int> Hidden;  // sorted, no repeats
  std::vector<int> Errors;  // sorted, no repeats
  bool Empty() const noexcept { return Hidden.empty() && Errors.empty(); }
  bool IsHidden(int Number) const;
  bool IsError(int Number) const;
  // Adds or takes out Number, keeping the list sorted. True when it changed.
  static bool Include(std::vector<int>& List, int Number, bool On);
  bool operator==(const TMessageSettings&) const = default;
};

// "5024,5089".
std::string NumberList(const std::vector<int>& Numbers);
// Reads "5024, 5089"; Where names the file and key for the error on a part that is no number.
std::vector<int> ParseNumberList(std::string_view Text, const std::string& Where);

// The section [Messages] of a .tof; none reads as empty.
TMessageSettings ReadMessageSettings(TIniFile& Ini);
// Writes the section; empty settings write nothing into a .tof that has no such section.
void WriteMessageSettings(TIniFile& Ini, const TMessageSettings& Settings);

// The project's message file, beside its main file: /p/hello.tpr gives /p/hello.msg.
std::string ProjectMessageFileName(const std::string& MainFile);
// The .cfg's -Fr line for it, relative, as the compiler is run in the project's folder.
std::string ProjectMessageSwitch(const std::string& MainFile);
// The .cfg lines of Settings: "-vm5024,5089" when any is hidden, the -Fr line when any is made
// an error.
std::vector<std::string> MessageConfigLines(const TMessageSettings& Settings, const std::string& MainFile);

// Writes the project's message file from Compiler's with Errors made errors, unless it holds
// that already (so a compiler or message file that changed makes it anew). Only inside the
// project's folder. Nothing when Errors is empty.
void UpdateProjectMessageFile(const std::string& MainFile, const std::vector<int>& Errors,
                              const TMessageFile& Compiler);

// Of Numbers, those the compiler's message file knows (all, when it cannot be had: the compiler
// then says which it rejects).
std::vector<int> KnownNumbers(const std::vector<int>& Numbers);
// "the compiler knows no message 9999 (hidden), 9998 (made an error)"; empty when it knows all.
std::string UnknownMessageNumbers(const TMessageSettings& Settings);
// Puts Settings into a compile of Request.MainFile: the known hidden numbers, the warnings made
// errors and the -Fr line of the project's message file, made current here. ECompilerError when
// warnings are to be made errors and the compiler's message file cannot be had.
void ApplyMessageSettings(const TMessageSettings& Settings, TCompileRequest& Request);

// Splits a .cfg's "-vm" lines: the numbers they hide.
bool IsHideSwitch(std::string_view Line);
std::vector<int> HideSwitchNumbers(std::string_view Line, const std::string& Where);
