/*
 * Offers four commands on numbered compiler messages and carries them out on the active project's
 * settings. The constructor registers each with the numbers it applies to, an update handler that
 * decides whether it is offered on a given message, and an execute handler. The execute handlers
 * all go through Change, which edits one of two number lists, Hidden or Errors.
 */
#include "host/HostMessageCommands.h"

#include <algorithm>

#include "host/HostErrors.h"
#include "host/Ide.h"
#include "host/MessageFile.h"
#include "host/MessageSettings.h"
#include "host/WarningTable.h"

namespace {

// The compiler's verdict is never hidden nor changed by these commands.
bool IsErrorLine(const TCompilerMessage& M) {
  // The kind stands right before the number: in "a.pas(3,5) Error: (5000) text" with Number 5000,
  // the part before "(5000)" ends with "Error: ".
  const std::size_t At = M.Text.find("(" + std::to_string(M.Number) + ")");
  if (At == std::string::npos) return false;
  const std::string_view Before = std::string_view(M.Text).substr(0, At);
  return Before.ends_with("Error: ") || Before.ends_with("Fatal: ");
}

TProject* Project() { return TIde::ActiveIdeProject(); }

// List selects which of the settings' number lists is edited. The project is marked modified only
// when Include returns true, so a command that changes nothing asks for no save.
void Change(std::vector<int> TMessageSettings::*List, int Number, bool On) {
  TProject* P = Project();
  if (!P) throw EProjectError("No project is open");
  if (TMessageSettings::Include(P->MessageSettings().*List, Number, On)) MarkProjectModified(P);
}

}  // namespace

THostMessageCommands::THostMessageCommands(const TMessageFile& File) : TObject() {
  std::vector<int> Hideable = File.NumbersOfKinds("HNW");
  // The six kinds keep the package's command, and the noise is hidden anyway.
  std::erase_if(Hideable, [](int N) { return WarningOfMessage(N) >= 0 || IsNoiseMessage(N); });
  std::vector<int> Warnings = File.NumbersOfKinds("W");
  std::erase_if(Warnings, [](int N) { return WarningOfMessage(N) >= 0; });
  // The handlers point at this object, so it must live as long as they are registered.
  MessageCommands.Add({"Hide message %d for the project", Hideable,
                       TMessageCommandUpdate(this, &THostMessageCommands::HideUpdate),
                       TMessageCommandExecute(this, &THostMessageCommands::HideExecute)});
  MessageCommands.Add({"Show message %d again", Hideable,
                       TMessageCommandUpdate(this, &THostMessageCommands::ShowUpdate),
                       TMessageCommandExecute(this, &THostMessageCommands::ShowExecute)});
  MessageCommands.Add({"Make warning %d an error for the project", Warnings,
                       TMessageCommandUpdate(this, &THostMessageCommands::ErrorUpdate),
                       TMessageCommandExecute(this, &THostMessageCommands::ErrorExecute)});
  MessageCommands.Add({"Make warning %d a warning again", Warnings,
                       TMessageCommandUpdate(this, &THostMessageCommands::WarningUpdate),
                       TMessageCommandExecute(this, &THostMessageCommands::WarningExecute)});
}

// Each command is found again by its execute handler, so these must match the ones registered in
// the constructor.
THostMessageCommands::~THostMessageCommands() {
  MessageCommands.Remove(TMessageCommandExecute(this, &THostMessageCommands::HideExecute));
  MessageCommands.Remove(TMessageCommandExecute(this, &THostMessageCommands::ShowExecute));
  MessageCommands.Remove(TMessageCommandExecute(this, &THostMessageCommands::ErrorExecute));
  MessageCommands.Remove(TMessageCommandExecute(this, &THostMessageCommands::WarningExecute));
}

// Project() is tested first because the settings are reached through it. Hide and Show depend on
// opposite answers of IsHidden, so they are not offered together.
void THostMessageCommands::HideUpdate(const TCompilerMessage& M, bool& Offered) {
  Offered = Project() && !IsErrorLine(M) && !Project()->MessageSettings().IsHidden(M.Number);
}

void THostMessageCommands::ShowUpdate(const TCompilerMessage& M, bool& Offered) {
  Offered = Project() && Project()->MessageSettings().IsHidden(M.Number);
}

void THostMessageCommands::ErrorUpdate(const TCompilerMessage& M, bool& Offered) {
  Offered = Project() && !IsErrorLine(M) && !Project()->MessageSettings().IsError(M.Number);
}

// Unlike ErrorUpdate this does not test IsErrorLine: a warning made an error may be printed as
// one, and must still be offered the way back.
void THostMessageCommands::WarningUpdate(const TCompilerMessage& M, bool& Offered) {
  Offered = Project() && Project()->MessageSettings().IsError(M.Number);
}

void THostMessageCommands::HideExecute(const TCompilerMessage& M) { Change(&TMessageSettings::Hidden, M.Number, true); }
void THostMessageCommands::ShowExecute(const TCompilerMessage& M) {
  Change(&TMessageSettings::Hidden, M.Number, false);
}
void THostMessageCommands::ErrorExecute(const TCompilerMessage& M) {
  Change(&TMessageSettings::Errors, M.Number, true);
}
void THostMessageCommands::WarningExecute(const TCompilerMessage& M) {
  Change(&TMessageSettings::Errors, M.Number, false);
}
