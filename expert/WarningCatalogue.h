// The six warnings this package controls, and the rules of the project's warning set.
#pragma once

#include <array>
#include <string_view>

#include "host/host.h"

// The ordinal is the element number in WarningSet, the row of the dialog's list and the
// position of the switch in WarningSwitches.
enum TWarningKind {
  wkSymbolDeprecated,
  wkSymbolLibrary,
  wkSymbolPlatform,
  wkUnitLibrary,
  wkUnitPlatform,
  wkUnitDeprecated,
};

// One per warning switch of the compiler.
constexpr int WarningKindCount = static_cast<int>(CompilerWarningCount);

struct TWarningInfo {
  TWarningKind Kind;
  std::string_view Caption;    // the dialog's row text
  std::string_view OptionKey;  // key in the .tof's "Warnings" section
  std::string_view Directive;  // follows "-w-" in the .cfg
};

// In catalogue order; every walk over the warnings goes 0 to 5.
extern const std::array<TWarningInfo, WarningKindCount> WarningCatalogue;

// The set's own members (host/host.h) keep the range: a number outside 0 to 103 is never a
// member, and including or excluding it changes nothing. Include and exclude return the whole
// set with the one element changed.
bool InWarningSet(const TWarningSet& Set, int Element) noexcept;
TWarningSet WarningSetInclude(TWarningSet Set, int Element) noexcept;
TWarningSet WarningSetExclude(TWarningSet Set, int Element) noexcept;

// The same three, reaching the set afresh through the project each time and storing the
// whole set back, as every handler does.
bool ProjectHasWarning(IProject* Project, int Element);
bool ProjectHasWarning(TProject* Project, int Element);
void IncludeProjectWarning(IProject* Project, int Element);
void IncludeProjectWarning(TProject* Project, int Element);
void ExcludeProjectWarning(TProject* Project, int Element);
