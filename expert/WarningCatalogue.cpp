/*
 * Defines the catalogue rows and carries out the tests and changes of a project's warning set. The
 * calls that take a project pass through Has or Store, which fetch the options afresh by way of
 * SetOf and keep no reference to the set once they return. The overloads for the two project types
 * share these templates, and the kind of change is handed to Store as a function.
 */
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
// The reference returned points into the project's options, so the caller supplies Holder and
// keeps it alive while using the set. A pointer local to this function would let go of the options
// before the caller had read them.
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

// Change works on a copy and the result is assigned back whole. Including element 3 in a set whose
// first byte is 0x01 stores 0x09; excluding it again stores 0x01.
template <class TProjectRef>
void Store(TProjectRef* Project, int Element, TWarningSet (*Change)(TWarningSet, int) noexcept) {
  TInterfacePtr<IProjectOptions> Options;
  TWarningSet& Set = SetOf(Project, Options);
  Set = Change(Set, Element);
}
}  // namespace

bool InWarningSet(const TWarningSet& Set, int Element) noexcept { return Set.Has(Element); }

TWarningSet WarningSetInclude(TWarningSet Set, int Element) noexcept {
  Set.Include(Element);
  return Set;
}

TWarningSet WarningSetExclude(TWarningSet Set, int Element) noexcept {
  Set.Exclude(Element);
  return Set;
}

bool ProjectHasWarning(IProject* Project, int Element) { return Has(Project, Element); }
bool ProjectHasWarning(TProject* Project, int Element) { return Has(Project, Element); }
void IncludeProjectWarning(IProject* Project, int Element) { Store(Project, Element, &WarningSetInclude); }
void IncludeProjectWarning(TProject* Project, int Element) { Store(Project, Element, &WarningSetInclude); }
void ExcludeProjectWarning(TProject* Project, int Element) { Store(Project, Element, &WarningSetExclude); }
