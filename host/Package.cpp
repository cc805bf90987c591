/*
 * Loads a package library, checks that it fits this host, and later calls its entry point and
 * unloads it. FHandle is the state the methods share: it is set once the constructor succeeds, and
 * null after Unload, when Register refuses to run.
 */
#include "host/Package.h"

#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/HostErrors.h"
#include "host/PackageFile.h"
#include "host/host.h"

namespace {
std::string LastDlError() {
  // Reads dlerror once, because the call also clears the error and a second one would return null.
  const char* E = dlerror();
  return E ? std::string(E) : std::string("unknown reason");
}
}  // namespace

TPackage::TPackage(const std::string& Path) {
  char Resolved[PATH_MAX];
  if (!realpath(Path.c_str(), Resolved))
    throw EPackageError("Cannot load package \"" + Path + "\". " + SysErrorMessage(errno));
  // The resolved path is absolute, so dlopen does not search the library directories, and Unload
  // can ask for the same file.
  FPath = Resolved;
  CheckPackageFile(FPath);
  dlerror();
  FHandle = dlopen(FPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FHandle) throw EPackageError("Cannot load package \"" + FPath + "\". " + LastDlError());
  FRegister = reinterpret_cast<decltype(&IDERegister)>(dlsym(FHandle, IDERegisterName));
  if (!FRegister) {
    // Closed by hand here and below, since the destructor does not run when a constructor throws.
    dlclose(FHandle);
    FHandle = nullptr;
    throw EPackageError("Package \"" + FPath + "\" has no entry point " + IDERegisterName);
  }
  if (auto* Version = static_cast<decltype(&PackageApiVersion)>(dlsym(FHandle, PackageApiVersionName));
      Version && *Version != HostApiVersion) {
    // Copied before dlclose, as the variable lies in the library.
    const int Found = *Version;
    dlclose(FHandle);
    FHandle = nullptr;
    throw EPackageError("Package \"" + FPath + "\" was built for host version " + std::to_string(Found) +
                        "; this IDE is version " + std::to_string(HostApiVersion));
  }
  if (auto* Version = static_cast<decltype(&PackageApiVersion)>(dlsym(FHandle, PackageApiVersionName)))
    FApiVersion = *Version;
  FImage = TPackageImage::Of(FHandle);
}

TPackage::~TPackage() {
  if (FHandle) dlclose(FHandle);
}

void TPackage::Register() {
  if (!FHandle) throw EPackageError("Package \"" + FPath + "\" is not loaded");
  if (FRegistered) throw EPackageError("Package \"" + FPath + "\" is registered already");
  // Set before the call, so an entry point that throws cannot be run a second time.
  FRegistered = true;
  FRegister();
}

void TPackage::Unload() {
  if (!FHandle) return;
  void* Handle = FHandle;
  // Cleared first, so that the destructor does not close the handle again if dlclose fails.
  FHandle = nullptr;
  FRegister = nullptr;
  if (dlclose(Handle) != 0) throw EPackageError("Cannot unload package \"" + FPath + "\". " + LastDlError());
  // RTLD_NOLOAD gives a handle only if the library is still resident; that handle is a new
  // reference and must be closed too.
  if (void* Still = dlopen(FPath.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(Still);
    throw EPackageError("Package \"" + FPath + "\" stayed loaded after unloading; its teardown did not run");
  }
}
