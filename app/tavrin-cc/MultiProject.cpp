/*
 * Runs several projects on worker threads while keeping their output apart and in the order given.
 * ExpandProjects makes the list, and SerialGroups splits it into groups whose members share
 * folders and must not compile at the same time. In RunProjects the workers claim whole groups,
 * and the calling thread waits for the projects in list order and passes them to OnDone. One mutex
 * guards the next group and the done flags; a run belongs to its worker until its flag is set.
 * SummaryTable formats the finished runs.
 */
#include "app/tavrin-cc/MultiProject.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

#include "app/tavrin-cc/ConfigFile.h"
#include "host/Project.h"

namespace fs = std::filesystem;

namespace {

// Walks depth first, adding to Found. Entries are collected and sorted before use because a
// directory iterator gives them in no set order, and the order here becomes the order of the
// projects.
void FindProjects(const fs::path& Folder, std::vector<std::string>& Found) {
  std::vector<fs::path> Entries;
  for (const fs::directory_entry& E : fs::directory_iterator(Folder)) Entries.push_back(E.path());
  std::sort(Entries.begin(), Entries.end());
  for (const fs::path& P : Entries) {
    const std::string Name = P.filename().string();
    std::error_code Error;
    // symlink_status does not follow links, so a linked folder is not entered and a link back to a
    // parent cannot cause endless recursion. The test for a .tpr file does follow them, so a
    // linked project file counts.
    if (fs::is_directory(fs::symlink_status(P, Error))) {
      if (Name[0] != '.' && Name != "out") FindProjects(P, Found);
    } else if (P.extension() == ".tpr" && fs::is_regular_file(P, Error)) {
      Found.push_back(P.string());
    }
  }
}

// The folders a project's compile reads sources from or writes to.
std::vector<std::string> FoldersOf(const std::string& Project) {
  std::vector<std::string> Folders;
  std::string MainFile;
  try {
    MainFile = ProjectPath(Project);
  } catch (const Exception&) {
    return Folders;  // its run reports it
  }
  // Relative folders are resolved against the main file's folder, not the current one. For
  // /p/a.tpr, the switch "-Fu../lib" gives /lib.
  const fs::path Dir = fs::path(MainFile).parent_path();
  auto Add = [&](const std::string& Path) {
    const fs::path P = fs::path(Path).is_absolute() ? fs::path(Path) : Dir / Path;
    std::error_code Error;
    // Brings different spellings of a folder to one string, since SerialGroups compares these
    // strings; symbolic links are resolved for the part of the path that exists.
    const fs::path Real = fs::weakly_canonical(P, Error);
    Folders.push_back((Error ? P.lexically_normal() : Real).string());
  };
  Add(".");
  bool OwnOutput = false;
  try {
    // Warnings are dropped here because the project's own run reads the .cfg again and reports
    // them.
    const TCompilerConfig Config = ReadCompilerConfig(ChangeFileExt(MainFile, ".cfg"), [](const std::string&) {});
    for (const std::string& S : Config.Switches) {
      if (S.size() > 3 && (S.rfind("-Fu", 0) == 0 || S.rfind("-Fi", 0) == 0 || S.rfind("-FU", 0) == 0))
        Add(S.substr(3));
      if (S.size() > 3 && S.rfind("-FE", 0) == 0) {
        Add(S.substr(3));
        OwnOutput = true;
      }
    }
  } catch (const Exception&) {
    // A .cfg that cannot be read fails its run; its folder alone keeps it apart.
  }
  // Without -FE the output goes to "out" beside the main file. -FU does not count as OwnOutput, so
  // such a project still claims "out".
  if (!OwnOutput) Add("out");
  return Folders;
}

std::string Cell(const std::string& S, std::size_t Width, bool Right) {
  // A text as wide as the column or wider is returned uncut.
  if (S.size() >= Width) return S;
  return Right ? std::string(Width - S.size(), ' ') + S : S + std::string(Width - S.size(), ' ');
}

}  // namespace

std::vector<std::string> ExpandProjects(const TOptions& Options) {
  std::vector<std::string> Projects;
  for (const std::string& Given : Options.Projects) {
    std::error_code Error;
    // Without --recursive a folder is the project's error to report, as ever.
    if (!Options.Recursive || !fs::is_directory(Given, Error)) {
      Projects.push_back(Given);
      continue;
    }
    const std::size_t Before = Projects.size();
    FindProjects(Given, Projects);
    // Checked for each folder by itself, so an empty one is reported even when others held
    // projects.
    if (Projects.size() == Before) throw EUsageError(Format("No .tpr file under \"%s\"", {Given}));
  }
  return Projects;
}

std::vector<std::vector<std::size_t>> SerialGroups(const std::vector<std::string>& Projects) {
  // A union-find forest over project indexes: each project starts as its own root, and projects in
  // one tree form one group.
  std::vector<std::size_t> Parent(Projects.size());
  std::iota(Parent.begin(), Parent.end(), 0);
  auto Root = [&](std::size_t I) {
    while (Parent[I] != I) I = Parent[I] = Parent[Parent[I]];
    return I;
  };
  // Maps a folder to the first project that named it; a later project naming the same folder is
  // joined to that one.
  std::map<std::string, std::size_t> Owner;
  for (std::size_t I = 0; I < Projects.size(); ++I)
    for (const std::string& Folder : FoldersOf(Projects[I])) {
      const auto [At, New] = Owner.emplace(Folder, I);
      // The smaller root wins. If project 0 uses /a, 1 uses /b and 2 uses both, 2 first joins 0,
      // then root 1 is hung under 0, and all three run in series although 0 and 1 share nothing.
      if (!New) Parent[std::max(Root(I), Root(At->second))] = std::min(Root(I), Root(At->second));
    }
  std::map<std::size_t, std::size_t> GroupOf;
  std::vector<std::vector<std::size_t>> Groups;
  for (std::size_t I = 0; I < Projects.size(); ++I) {
    // The first project of a tree opens the next group and later ones find it by their root, so
    // indexes within a group ascend.
    const auto [At, New] = GroupOf.emplace(Root(I), Groups.size());
    if (New) Groups.emplace_back();
    Groups[At->second].push_back(I);
  }
  return Groups;
}

std::vector<std::unique_ptr<TProjectRun>> RunProjects(const TOptions& Options, const std::vector<std::string>& Projects,
                                                      int Jobs, const std::function<void(const TProjectRun&)>& OnDone) {
  std::vector<std::unique_ptr<TProjectRun>> Runs;
  for (std::size_t I = 0; I < Projects.size(); ++I) {
    auto Run = std::make_unique<TProjectRun>();
    Run->Given = Projects[I];
    Run->SarifBase = Projects.size() == 1 ? std::string("PROJECT") : "PROJECT" + std::to_string(I + 1);
    // A block's lines are kept whole, standard output and error in the order they came.
    std::string* Text = &Run->Kept;
    Run->Out = [Text](std::string_view S) { Text->append(S); };
    Run->Err = Run->Out;
    Runs.push_back(std::move(Run));
  }
  const std::vector<std::vector<std::size_t>> Groups = SerialGroups(Projects);
  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<bool> Done(Projects.size(), false);
  std::size_t NextGroup = 0;
  auto Worker = [&] {
    for (;;) {
      std::size_t G;
      {
        std::lock_guard<std::mutex> Guard(Lock);
        if (NextGroup == Groups.size()) return;
        G = NextGroup++;
      }
      for (const std::size_t I : Groups[G]) {
        // Runs without the lock, so groups really overlap; the lock is taken only to set the flag.
        // Done is a vector<bool>, whose elements share bytes, so even writes to different indexes
        // need it.
        RunProject(Options, *Runs[I]);
        std::lock_guard<std::mutex> Guard(Lock);
        Done[I] = true;
        Changed.notify_all();
      }
    }
  };
  // More threads than groups would find nothing to do: 8 jobs and 3 groups start 3 threads. A Jobs
  // of 0 counts as 1 here, so a caller wanting one per processor must pass that number.
  const std::size_t Count = std::min<std::size_t>(static_cast<std::size_t>(std::max(1, Jobs)), Groups.size());
  std::vector<std::thread> Threads;
  for (std::size_t T = 0; T < Count; ++T) Threads.emplace_back(Worker);
  for (std::size_t I = 0; I < Projects.size(); ++I) {
    {
      std::unique_lock<std::mutex> Guard(Lock);
      Changed.wait(Guard, [&] { return Done[I]; });
    }
    // Called on the calling thread with the lock released, so slow output does not hold up the
    // workers.
    OnDone(*Runs[I]);
  }
  for (std::thread& T : Threads) T.join();
  return Runs;
}

std::string SummaryTable(const std::vector<std::unique_ptr<TProjectRun>>& Runs) {
  const std::vector<std::string> Head{"project", "shown", "hidden", "accepted", "errors", "status"};
  std::vector<std::vector<std::string>> Rows{Head};
  for (const auto& Run : Runs) {
    const bool Counted = Run->Compiled;
    // A run that never got through the compiler has no counts to show, so it gets "-" rather than
    // a misleading 0.
    auto N = [Counted](int V) { return Counted ? std::to_string(V) : std::string("-"); };
    Rows.push_back({Run->Given, N(Run->Log.ShownWarnings()), N(Run->Log.HiddenCount()), N(Run->Log.AcceptedCount()),
                    N(Run->Errors),
                    Run->Status + (Run->ExitCode != 0 ? " (" + std::to_string(Run->ExitCode) + ")" : "")});
  }
  std::vector<std::size_t> Width(Head.size(), 0);
  for (const auto& Row : Rows)
    for (std::size_t C = 0; C < Row.size(); ++C) Width[C] = std::max(Width[C], Row[C].size());
  std::string Table;
  for (const auto& Row : Rows) {
    std::string Line;
    for (std::size_t C = 0; C < Row.size(); ++C) {
      if (C > 0) Line += "  ";
      // The number columns are aligned right, the project and status columns left.
      Line += Cell(Row[C], Width[C], C > 0 && C < Row.size() - 1);
    }
    while (!Line.empty() && Line.back() == ' ') Line.pop_back();
    Table += Line + "\n";
  }
  return Table;
}
