// The commands on a warning's message: hide its kind for the project, or show it again, as the
// Warnings dialog would.
#include <optional>
#include <vector>

#include "expert/NoWarnCmd.h"
#include "expert/WarningCatalogue.h"

namespace {

bool IsProjectWarning(const TCompilerMessage& Message) {
  return Message.Warning >= 0 && Message.Warning < WarningKindCount;
}

// Whether the active project reports the message's kind; none without a project.
std::optional<bool> KindShown(const TCompilerMessage& Message) {
  TProject* Project = TWorkspace::ActiveProject();
  if (!Project || !IsProjectWarning(Message)) return std::nullopt;
  return ProjectHasWarning(Project, Message.Warning);
}

void SetKindShown(const TCompilerMessage& Message, bool Shown) {
  TProject* Project = TWorkspace::ActiveProject();
  if (!Project) throw Exception("No project is open");
  if (!IsProjectWarning(Message))
    throw EArgumentError("The message \"" + Message.Text + "\" is none of the project's warnings");
  if (Shown)
    IncludeProjectWarning(Project, Message.Warning);
  else
    ExcludeProjectWarning(Project, Message.Warning);
  MarkProjectModified(Project);
  // The pane filters with these at once, as the next compile will.
  StoreWarningSwitches(Project);
}

}  // namespace

void TProductStartup::RegisterMessageCommands() {
  std::vector<int> Numbers;
  for (const TWarningInfo& W : WarningCatalogue)
    for (const int N : WarningMessageNumbers(static_cast<std::size_t>(W.Kind))) Numbers.push_back(N);
  MessageCommands.Add({HideKindCaption, Numbers, Bind(this, &TProductStartup::HideKindUpdate),
                       Bind(this, &TProductStartup::HideKindExecute)});
  MessageCommands.Add({ShowKindCaption, Numbers, Bind(this, &TProductStartup::ShowKindUpdate),
                       Bind(this, &TProductStartup::ShowKindExecute)});
}

void TProductStartup::HideKindUpdate(const TCompilerMessage& Message, bool& Offered) {
  Offered = KindShown(Message) == true;
}

void TProductStartup::ShowKindUpdate(const TCompilerMessage& Message, bool& Offered) {
  Offered = KindShown(Message) == false;
}

void TProductStartup::HideKindExecute(const TCompilerMessage& Message) { SetKindShown(Message, false); }
void TProductStartup::ShowKindExecute(const TCompilerMessage& Message) { SetKindShown(Message, true); }
