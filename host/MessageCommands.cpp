// The registry of commands that packages offer on compiler messages.
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/HostErrors.h"
#include "host/MessageCommandGuard.h"
#include "host/host.h"
#include "rtl/Application.h"

TMessageCommands MessageCommands;

namespace {

std::string CommandNamed(const TMessageCommand& Command) {
  return "The message command \"" + Command.Caption + "\" of " + MessageCommandOwner(Command);
}

// The library whose code lies at Address, by its file name; empty for the IDE's own code (the
// program, whose name the loader gives as the program was started, and this library).
std::string LibraryAt(std::uintptr_t Address) {
  Dl_info Info{};
  // dladdr asks for an address as a pointer; the binding keeps it as a number.
  const void* Code = reinterpret_cast<const void*>(Address);  // NOLINT(performance-no-int-to-ptr)
  if (Address == 0 || dladdr(Code, &Info) == 0 || !Info.dli_fname) return {};
  Dl_info Host{};
  if (dladdr(reinterpret_cast<void*>(&LibraryAt), &Host) != 0 && Host.dli_fbase == Info.dli_fbase) return {};
  if (std::strcmp(Info.dli_fname, program_invocation_name) == 0 || Info.dli_fname[0] == '\0') return {};
  const std::string File = Info.dli_fname;
  return File.substr(File.find_last_of('/') + 1);
}

}  // namespace

std::string MessageCommandOwner(const TMessageCommand& Command) {
  // The dispatcher is made where the method was bound, so it lies in the package even for a
  // virtual member function, whose address the binding does not hold.
  std::string Library = LibraryAt(Command.OnExecute.DispatcherAddress());
  if (Library.empty()) Library = LibraryAt(Command.OnExecute.FunctionAddress());
  return Library.empty() ? "the IDE" : "the package " + Library;
}

void RunMessageCommandGuarded(const TMessageCommand& Command, const TCompilerMessage& Message) {
  try {
    Command.OnExecute(Message);
  } catch (...) {
    throw EHostError(CommandNamed(Command) + " failed: " + DescribeException(std::current_exception()));
  }
}

void TMessageCommands::Add(const TMessageCommand& Command) {
  if (Command.Caption.empty()) throw EArgumentError("A message command needs a caption");
  if (Command.Numbers.empty())
    throw EArgumentError("The message command \"" + Command.Caption + "\" accepts no message numbers");
  if (!Command.OnExecute) throw EArgumentError("The message command \"" + Command.Caption + "\" has no OnExecute");
  FCommands.push_back(Command);
}

void TMessageCommands::Remove(const TMessageCommandExecute& OnExecute) {
  const auto Found = std::find_if(FCommands.begin(), FCommands.end(),
                                  [&](const TMessageCommand& C) { return C.OnExecute == OnExecute; });
  if (Found != FCommands.end()) FCommands.erase(Found);
}

std::vector<TMessageCommand> TMessageCommands::OfferedOn(const TCompilerMessage& Message) const {
  std::vector<TMessageCommand> Offered;
  if (Message.Number == 0) return Offered;
  // A copy: OnUpdate may change the registrations.
  const std::vector<TMessageCommand> Commands = FCommands;
  for (const TMessageCommand& C : Commands) {
    if (std::find(C.Numbers.begin(), C.Numbers.end(), Message.Number) == C.Numbers.end()) continue;
    bool Accepted = true;
    // Each under its own guard: one that fails is reported, named, and not offered; the others are.
    try {
      if (C.OnUpdate) C.OnUpdate(Message, Accepted);
    } catch (...) {
      Application->ShowException(CommandNamed(C) + ", deciding whether it is offered", std::current_exception());
      continue;
    }
    if (!Accepted) continue;
    Offered.push_back(C);
    std::string& Caption = Offered.back().Caption;
    if (const std::size_t At = Caption.find("%d"); At != std::string::npos)
      Caption.replace(At, 2, std::to_string(Message.Number));
  }
  return Offered;
}
