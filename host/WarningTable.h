// The host's table of the six project warnings: how the IDE names each, its key in the section
// [Warnings] of a .tof, the directive that follows "-w-" in a .cfg, and the compiler's message
// numbers. Indexes are catalogue order, the order of TCompilerDefaults::WarningSwitches.
//
// The package keeps its own catalogue (expert/WarningCatalogue.cpp), as it sees only host/host.h;
// keys and directives are a file format shared across that boundary, so both spell them alike
// (a test of the package holds the two to it).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "host/host.h"

// Each of these raises EArgumentError for an index outside 0 to 5 (as WarningMessageNumbers,
// declared in host/host.h for packages, does).
// The directive name ("SYMBOL_DEPRECATED").
std::string_view WarningDirectiveName(std::size_t Index);
// How the IDE names the warning ("Library symbol").
std::string_view WarningCaption(std::size_t Index);
// The key in a .tof's section [Warnings] ("SymbolDeprecated").
std::string_view WarningOptionKey(std::size_t Index);

// The index of the warning a message number belongs to, or -1.
int WarningOfMessage(int Number) noexcept;
// The index of a directive name, compared as identifiers are (case ignored), or none.
std::optional<std::size_t> FindWarningDirective(std::string_view Name);
