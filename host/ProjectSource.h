// Whether a Pascal source can be a project's main file. A unit cannot: it is compiled for the
// program that uses it, and a save beside it would write options and switches for no project.
// Programs, with or without their heading, and libraries can.
#pragma once

#include <string>
#include <string_view>

// True when the source's first word after comments and compiler directives is "unit" (in any
// case). Comments do not nest, as in the compiler's Delphi and TP modes; a source that ends
// inside one is not a unit (the compiler says what is wrong with it).
bool IsUnitSource(std::string_view Text);

// Raises EProjectError when the file MainFile (an absolute path) is a unit, naming it and the
// project beside it, if there is one. A file that cannot be read is left to the caller's checks.
void CheckNotUnit(const std::string& MainFile);
