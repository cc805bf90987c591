// The checks a package file passes before the loader maps it: the loader trusts the file's
// layout, and a file cut short ends the IDE with SIGBUS when a segment reaches past its end.
#pragma once

#include <string>

// Raises EPackageError naming Path unless it is a regular file holding a shared library for
// this machine (its processor, word size and byte order) whose loadable segments all lie inside the file.
void CheckPackageFile(const std::string& Path);
