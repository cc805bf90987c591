// How every front end shows a file's path to a person: absolute, or from the home folder as "~/...".
#pragma once

#include <string>

// Path made absolute (from the current folder) and normal; one inside $HOME starts with "~/".
std::string DisplayPath(const std::string& Path);
