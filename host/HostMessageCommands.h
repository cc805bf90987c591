// The host's own commands on compiler messages, registered through the same MessageCommands a
// package uses: hide any numbered hint, note or warning for the project (the six warnings keep
// the package's command), show it again, and make a warning an error or a warning again. They
// change the active project's TMessageSettings and mark it modified.
#pragma once

#include <cstddef>
#include <vector>

#include "host/host.h"

class TMessageFile;

// How many commands the host registers (with the compiler's message file at hand).
constexpr std::size_t HostMessageCommandCount = 4;

class THostMessageCommands : public TObject {
public:
  // Registers the four commands for the numbers File knows.
  explicit THostMessageCommands(const TMessageFile& File);
  ~THostMessageCommands() override;
  THostMessageCommands(const THostMessageCommands&) = delete;
  THostMessageCommands& operator=(const THostMessageCommands&) = delete;

private:
  void HideUpdate(const TCompilerMessage& M, bool& Offered);
  void ShowUpdate(const TCompilerMessage& M, bool& Offered);
  void ErrorUpdate(const TCompilerMessage& M, bool& Offered);
  void WarningUpdate(const TCompilerMessage& M, bool& Offered);
  void HideExecute(const TCompilerMessage& M);
  void ShowExecute(const TCompilerMessage& M);
  void ErrorExecute(const TCompilerMessage& M);
  void WarningExecute(const TCompilerMessage& M);
};
