// The ways out of an open project and what each answer to "Save the changes?" must leave
// behind, as one table that every front end's tests run: the terminal, the window and scripts.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "testsupport/TestSupport.h"

// The project open first is the sample, hello.tpr; Open goes to another project, New to a fresh
// one that is not on disk yet.
enum TLeaveWay {
  lwOpen,       // File > Open..., a script's "open PATH"
  lwNew,        // File > New..., a script's "new PATH"
  lwClose,      // File > Close, a script's "close"
  lwExit,       // File > Exit, a script's "quit"
  lwCloseBox,   // the window's close box
  lwScriptEnd,  // a script's last line has run
};

enum TLeaveAnswer {
  laNotAsked,  // the project has no unsaved changes: nothing is asked
  laSave,
  laDontSave,
  laCancel,
  laSaveFails,  // Save, and the save fails (the .cfg is a folder)
  laNobody,     // a script: nobody is there to answer
};

enum TProjectAfter { paFirst, paSecond, paNone };

enum TFilesAfter {
  faUntouched,   // the first project's .tof and .cfg as they were
  faSaved,       // both hold the change made
  faFailedSave,  // what a failed save leaves is for the save's own tests
};

struct TLeaveCase {
  TLeaveWay Way;
  bool Modified;  // a warning was switched off in the dialog, unsaved
  TLeaveAnswer Answer;
  // What must follow.
  TFilesAfter Files;
  TProjectAfter Open;  // the project open afterwards (none once the session ended)
  bool Ends;           // the session ended
  bool Fails;          // an error is shown (a script's run fails), naming the first project
  bool SaysDiscarded;  // a notice names the first project and says its changes were discarded
};

// The rows a person answers (on the terminal and in the window), and the rows of a script, which
// has nobody to answer. The two share the rows where nothing is asked.
std::vector<TLeaveCase> InteractiveLeaveCases();
std::vector<TLeaveCase> ScriptLeaveCases();

// A name for the row that a test's name can hold: "OpenModifiedDontSave".
std::string LeaveCaseName(const TLeaveCase& Case);
void PrintTo(const TLeaveCase& Case, std::ostream* Out);

// The folder of a row: the sample as the first project (its .cfg a folder where the save is to
// fail), the project "plain" in other/ to open, and the first project's files as they were.
class TLeaveFolder {
public:
  explicit TLeaveFolder(const TLeaveCase& Case);
  // Fails the test unless the first project's files are as the row says.
  void ExpectFiles(const TLeaveCase& Case) const;

  TTempFolder Temp{"leave"};
  std::string Main;    // hello.tpr, as the IDE names it
  std::string Second;  // other/plain.tpr
  std::string Fresh;   // fresh.tpr, not on disk

private:
  std::string FTofBefore, FCfgBefore;
};
