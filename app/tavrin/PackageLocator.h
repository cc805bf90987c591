// Where the IDE finds the warnings package when it is not told.
#pragma once

#include <string>

// The package beside the program: <bin>/../lib/tavrinwarnexpert.so as the build lays it out,
// or <prefix>/lib/tavrin/tavrinwarnexpert.so as an install does. Raises EPackageError listing
// the places looked at when neither exists.
std::string DefaultPackagePath();
