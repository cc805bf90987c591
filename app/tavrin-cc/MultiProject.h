// Several projects in one run of tavrin-cc: compiled side by side, each one's output a block of
// its own in the order given, a table at the end.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tavrin-cc/Options.h"
#include "app/tavrin-cc/ProjectRun.h"

// The projects Options name, a folder standing for the .tpr files under it (sorted, hidden
// folders and "out" left out) with --recursive; EUsageError for a folder without one.
std::vector<std::string> ExpandProjects(const TOptions& Options);

// Which projects must run one after another: those that share an output folder or a folder of
// sources (the main file's, a -Fu or -Fi folder, -FE or -FU), read from each one's .cfg. Each
// group lists indexes into Projects, in order; groups in the order of their first project.
std::vector<std::vector<std::size_t>> SerialGroups(const std::vector<std::string>& Projects);

// Runs every project, at most Jobs at once, each group's one after another, and hands each
// finished run to OnDone in the order of Projects, as soon as those before it are done.
std::vector<std::unique_ptr<TProjectRun>> RunProjects(const TOptions& Options, const std::vector<std::string>& Projects,
                                                      int Jobs, const std::function<void(const TProjectRun&)>& OnDone);

// The table that ends a run of several: project, shown, hidden, accepted, errors, status.
std::string SummaryTable(const std::vector<std::unique_ptr<TProjectRun>>& Runs);
