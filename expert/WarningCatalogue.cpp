#include "expert/WarningCatalogue.h"

// The directives are a file format shared across the package boundary: the package writes them
// into the .cfg and the host's compiler table (host/Compiler.cpp) reads them back, so both
// spell them alike.
const std::array<TWarningInfo, WarningKindCount> WarningCatalogue{{
    {wkSymbolDeprecated, "Deprecated symbol", "SymbolDeprecated", "SYMBOL_DEPRECATED"},
    {wkSymbolLibrary, "Library symbol", "SymbolLibrary", "SYMBOL_LIBRARY"},
    {wkSymbolPlatform, "Platform symbol", "SymbolPlatform", "SYMBOL_PLATFORM"},
    {wkUnitLibrary, "Library unit", "UnitLibrary", "UNIT_LIBRARY"},
    {wkUnitPlatform, "Platform unit", "UnitPlatform", "UNIT_PLATFORM"},
    {wkUnitDeprecated, "Depecated unit", "UnitDeprecated", "UNIT_DEPRECATED"},
}};

namespace {
bool InRange(int Element) noexcept { return Element >= 0 && Element <= WarningSetLast; }
std::uint8_t Mask(int Element) noexcept { return static_cast<std::uint8_t>(1u << (Element % 8)); }

template <class TProjectRef>
TWarningSet& SetOf(TProjectRef* Project, TInterfacePtr<IProjectOptions>& Holder) {
  Holder = ProjectOptions(Project);
  return OptionValues(Holder.Get()).WarningSet;
}

template <class TProjectRef>
bool Has(TProjectRef* Project, int Element) {
  TInterfacePtr<IProjectOptions> Options;
  return InWarningSet(SetOf(Project, Options), Element);
}

template <class TProjectRef>
void Store(TProjectRef* Project, int Element, TWarningSet (*Change)(TWarningSet, int) noexcept) {
  TInterfacePtr<IProjectOptions> Options;
  TWarningSet& Set = SetOf(Project, Options);
  Set = Change(Set, Element);
}
}  // namespace

bool InWarningSet(const TWarningSet& Set, int Element) noexcept {
  return InRange(Element) && (Set.Bytes[static_cast<size_t>(Element / 8)] & Mask(Element)) != 0;
}

TWarningSet WarningSetInclude(TWarningSet Set, int Element) noexcept {
  if (InRange(Element)) Set.Bytes[static_cast<size_t>(Element / 8)] |= Mask(Element);
  return Set;
}

TWarningSet WarningSetExclude(TWarningSet Set, int Element) noexcept {
  if (InRange(Element)) Set.Bytes[static_cast<size_t>(Element / 8)] &= static_cast<std::uint8_t>(~Mask(Element));
  return Set;
}

bool ProjectHasWarning(IProject* Project, int Element) { return Has(Project, Element); }
bool ProjectHasWarning(TProject* Project, int Element) { return Has(Project, Element); }
void IncludeProjectWarning(IProject* Project, int Element) { Store(Project, Element, &WarningSetInclude); }
void IncludeProjectWarning(TProject* Project, int Element) { Store(Project, Element, &WarningSetInclude); }
void ExcludeProjectWarning(TProject* Project, int Element) { Store(Project, Element, &WarningSetExclude); }
