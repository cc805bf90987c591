/*
 * Finds the program's libraries from the folder of the running executable, so the current
 * directory does not matter.
 */
#include "app/tavrin/PackageLocator.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include "host/HostErrors.h"

namespace {
std::string ProgramFolder() {
  char Buffer[PATH_MAX];
  // readlink adds no terminator, so N alone gives the length.
  const ssize_t N = readlink("/proc/self/exe", Buffer, sizeof Buffer - 1);
  if (N <= 0) throw EPackageError("Cannot find the program's folder. " + SysErrorMessage(errno));
  return ExtractFilePath(std::string(Buffer, static_cast<size_t>(N)));
}
}  // namespace

std::vector<std::string> ProgramLibraryPlaces(const std::string& FileName) {
  const std::string Bin = ProgramFolder();
  // Relies on Bin ending in "/": "/opt/t/bin/" gives "/opt/t/bin/../lib/NAME".
  return {Bin + "../lib/" + FileName, Bin + "../lib/tavrin/" + FileName};
}

std::string DefaultPackagePath() {
  const std::vector<std::string> Candidates = ProgramLibraryPlaces("tavrinwarnexpert.so");
  // F_OK tests existence only, so an unreadable file in the first place still ends the search.
  for (const std::string& C : Candidates)
    if (access(C.c_str(), F_OK) == 0) return C;
  throw EPackageError("Cannot find the package tavrinwarnexpert.so; looked for \"" + Candidates[0] + "\" and \"" +
                      Candidates[1] + "\". Build it, or name it with --package");
}
