// The registry of commands that packages offer on compiler messages.
#include <algorithm>

#include "host/host.h"

TMessageCommands MessageCommands;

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
    if (C.OnUpdate) C.OnUpdate(Message, Accepted);
    if (!Accepted) continue;
    Offered.push_back(C);
    std::string& Caption = Offered.back().Caption;
    if (const std::size_t At = Caption.find("%d"); At != std::string::npos)
      Caption.replace(At, 2, std::to_string(Message.Number));
  }
  return Offered;
}
