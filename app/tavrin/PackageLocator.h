// Where the IDE finds the warnings package when it is not told, and its own window part.
#pragma once

#include <string>
#include <vector>

// The places a library of the program's own lies beside it: <bin>/../lib/NAME as the build lays
// it out, then <prefix>/lib/tavrin/NAME as an install does.
std::vector<std::string> ProgramLibraryPlaces(const std::string& FileName);

// The package beside the program, in the first of those places that holds it. Raises
// EPackageError listing the places looked at when neither does.
std::string DefaultPackagePath();
