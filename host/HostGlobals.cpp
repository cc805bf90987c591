// The host globals and operations declared in host.h.
#include "host/HostErrors.h"
#include "host/Ide.h"
#include "host/Project.h"
#include "host/host.h"

TEventOf<TObject*> MainFormCreated;
TBeforeCompileEvent EvBeforeCompile;
TProjectEvent EvProjectCreated;
TProjectEvent EvProjectSaved;

TProject* DefProject = nullptr;
TCompilerDefaults DefOptions;
TVantorIDE* VantorIDE = nullptr;

namespace {
// Null raises; the cast itself checks nothing, so every IProject passed in must be a TProject.
TProject* AsProject(IProject* Project) {
  if (!Project) throw EProjectError("No project given");
  return static_cast<TProject*>(Project);
}
}  // namespace

std::string ProjectFileName(IProject* Project) { return AsProject(Project)->FileName(); }

TInterfacePtr<IProjectOptions> ProjectOptions(IProject* Project) { return AsProject(Project)->Options(); }

TInterfacePtr<IProjectOptions> ProjectOptions(TProject* Project) {
  if (!Project) throw EProjectError("No project given");
  return Project->Options();
}

// UpToDate is cleared too, since the last compile no longer stands for the changed project.
// Modified is what makes LeaveProject ask about saving.
void MarkProjectModified(TProject* Project) {
  if (!Project) throw EProjectError("No project given");
  Project->State().UpToDate = false;
  Project->State().Modified = true;
}

// Gives null while no IDE exists, so callers must test the result.
TProject* TWorkspace::ActiveProject() { return TIde::ActiveIdeProject(); }
