// A package loaded into the IDE: a shared library exporting IDERegister.
#pragma once

#include <string>

#include "host/PackageImage.h"
#include "host/host.h"

class TPackage {
public:
  // Checks the file (CheckPackageFile), loads the library and finds its entry point; a file
  // that is no sound library, a library that does not load, lacks IDERegister or was built for
  // another host version is an EPackageError naming it.
  explicit TPackage(const std::string& Path);
  ~TPackage();
  TPackage(const TPackage&) = delete;
  TPackage& operator=(const TPackage&) = delete;

  // Calls IDERegister; once.
  void Register();
  // Unloads the library, which runs its teardown. Raises EPackageError when the library
  // stayed resident, since its teardown then did not run.
  void Unload();

  const std::string& Path() const noexcept { return FPath; }
  // The host version the package says it was built for; 0 when it does not say.
  int ApiVersion() const noexcept { return FApiVersion; }
  bool Loaded() const noexcept { return FHandle != nullptr; }
  // Where the library lay while loaded; still known after Unload.
  const TPackageImage& Image() const noexcept { return FImage; }

private:
  std::string FPath;
  void* FHandle = nullptr;
  decltype(&IDERegister) FRegister = nullptr;
  bool FRegistered = false;
  int FApiVersion = 0;
  TPackageImage FImage;
};
