/*
 * Supplies the table of ways to leave a project, filtered for interactive or scripted tests, and
 * the folder that each row runs in. A test builds a TLeaveFolder from its row, which copies the
 * projects and remembers the first one's files, then performs the leaving, then calls ExpectFiles
 * with the same row to compare the disk with that memory. Row names come from the row's way, state
 * and answer.
 */
#include "testsupport/LeaveProjectCases.h"

#include <gtest/gtest.h>

namespace {

// Written out row by row: what each front end must do is read here, not derived from a rule.
const std::vector<TLeaveCase> Cases = {
    // Way        Modified Answer       Files         Open      Ends   Fails  SaysDiscarded
    {lwOpen, false, laNotAsked, faUntouched, paSecond, false, false, false},
    {lwOpen, true, laSave, faSaved, paSecond, false, false, false},
    {lwOpen, true, laDontSave, faUntouched, paSecond, false, false, true},
    {lwOpen, true, laCancel, faUntouched, paFirst, false, false, false},
    {lwOpen, true, laSaveFails, faFailedSave, paFirst, false, true, false},
    {lwOpen, true, laNobody, faUntouched, paFirst, false, true, false},

    {lwNew, false, laNotAsked, faUntouched, paSecond, false, false, false},
    {lwNew, true, laSave, faSaved, paSecond, false, false, false},
    {lwNew, true, laDontSave, faUntouched, paSecond, false, false, true},
    {lwNew, true, laCancel, faUntouched, paFirst, false, false, false},
    {lwNew, true, laSaveFails, faFailedSave, paFirst, false, true, false},
    {lwNew, true, laNobody, faUntouched, paFirst, false, true, false},

    {lwClose, false, laNotAsked, faUntouched, paNone, false, false, false},
    {lwClose, true, laSave, faSaved, paNone, false, false, false},
    {lwClose, true, laDontSave, faUntouched, paNone, false, false, true},
    {lwClose, true, laCancel, faUntouched, paFirst, false, false, false},
    {lwClose, true, laSaveFails, faFailedSave, paFirst, false, true, false},
    {lwClose, true, laNobody, faUntouched, paNone, false, false, true},

    {lwExit, false, laNotAsked, faUntouched, paNone, true, false, false},
    {lwExit, true, laSave, faSaved, paNone, true, false, false},
    {lwExit, true, laDontSave, faUntouched, paNone, true, false, true},
    {lwExit, true, laCancel, faUntouched, paFirst, false, false, false},
    {lwExit, true, laSaveFails, faFailedSave, paFirst, false, true, false},
    {lwExit, true, laNobody, faUntouched, paNone, true, false, true},

    {lwCloseBox, false, laNotAsked, faUntouched, paNone, true, false, false},
    {lwCloseBox, true, laSave, faSaved, paNone, true, false, false},
    {lwCloseBox, true, laDontSave, faUntouched, paNone, true, false, true},
    {lwCloseBox, true, laCancel, faUntouched, paFirst, false, false, false},
    {lwCloseBox, true, laSaveFails, faFailedSave, paFirst, false, true, false},

    {lwScriptEnd, false, laNotAsked, faUntouched, paNone, true, false, false},
    {lwScriptEnd, true, laNobody, faUntouched, paNone, true, false, true},
};

// The switch has no default, so a compiler can warn when a new way is added without a name here.
// The "?" is reached only by a value outside the enumerators.
const char* WayName(TLeaveWay Way) {
  switch (Way) {
    case lwOpen:
      return "Open";
    case lwNew:
      return "New";
    case lwClose:
      return "Close";
    case lwExit:
      return "Exit";
    case lwCloseBox:
      return "CloseBox";
    case lwScriptEnd:
      return "ScriptEnd";
  }
  return "?";
}

// laNotAsked adds nothing to the name because "Unmodified" already tells that no question came up.
const char* AnswerName(TLeaveAnswer Answer) {
  switch (Answer) {
    case laNotAsked:
      return "";
    case laSave:
      return "Save";
    case laDontSave:
      return "DontSave";
    case laCancel:
      return "Cancel";
    case laSaveFails:
      return "SaveFails";
    case laNobody:
      return "NobodyToAsk";
  }
  return "?";
}

}  // namespace

// Drops the rows without a person: those answered by laNobody and both lwScriptEnd rows, one of
// which is laNotAsked and would pass the first test alone.
std::vector<TLeaveCase> InteractiveLeaveCases() {
  std::vector<TLeaveCase> Rows;
  for (const TLeaveCase& C : Cases)
    if (C.Answer != laNobody && C.Way != lwScriptEnd) Rows.push_back(C);
  return Rows;
}

// Selects by answer and not by way, so the unmodified row of every way is included, that of
// lwCloseBox too.
std::vector<TLeaveCase> ScriptLeaveCases() {
  std::vector<TLeaveCase> Rows;
  for (const TLeaveCase& C : Cases)
    if (C.Answer == laNotAsked || C.Answer == laNobody) Rows.push_back(C);
  return Rows;
}

// {lwClose, true, laNobody, ...} becomes "CloseModifiedNobodyToAsk". Only letters are used, since
// GoogleTest does not accept spaces or punctuation in the names of parameterised tests.
std::string LeaveCaseName(const TLeaveCase& Case) {
  return std::string(WayName(Case.Way)) + (Case.Modified ? "Modified" : "Unmodified") + AnswerName(Case.Answer);
}

// GoogleTest finds this by its name and argument type, and prints the row's name in failures where
// it would otherwise dump the bytes of the struct.
void PrintTo(const TLeaveCase& Case, std::ostream* Out) { *Out << LeaveCaseName(Case); }

namespace fs = std::filesystem;

// Temp has to stay declared before the three paths, as their initialisers copy files into it. The
// paths are made canonical so that a symbolic link in the temporary folder's path does not make
// them differ from resolved names; the weak form also accepts fresh.tpr, which does not exist.
TLeaveFolder::TLeaveFolder(const TLeaveCase& Case)
    : Main(fs::weakly_canonical(CopySample(Temp)).string()),
      Second(fs::weakly_canonical(CopyFixture("plain", Temp.Path() / "other")).string()),
      Fresh(fs::weakly_canonical(Temp.Path() / "fresh.tpr").string()) {
  if (Case.Answer == laSaveFails) {
    // A folder in place of hello.cfg cannot be opened for writing, which makes the save fail.
    // FCfgBefore stays empty then, and the faFailedSave rows never compare it.
    fs::remove(Temp.Path() / "hello.cfg");
    fs::create_directory(Temp.Path() / "hello.cfg");
  } else {
    FCfgBefore = ReadFile(Temp.Path() / "hello.cfg");
  }
  FTofBefore = ReadFile(Temp.Path() / "hello.tof");
}

void TLeaveFolder::ExpectFiles(const TLeaveCase& Case) const {
  const std::string Tof = ReadFile(Temp.Path() / "hello.tof");
  switch (Case.Files) {
    case faUntouched:
      EXPECT_EQ(Tof, FTofBefore);
      EXPECT_EQ(ReadFile(Temp.Path() / "hello.cfg"), FCfgBefore);
      break;
    case faSaved:
      // Looks for the one setting the test changed, in the form each file writes it, and leaves
      // the rest of the contents open.
      EXPECT_NE(Tof.find("SymbolDeprecated=0"), std::string::npos) << Tof;
      EXPECT_NE(ReadFile(Temp.Path() / "hello.cfg").find("-w-SYMBOL_DEPRECATED"), std::string::npos);
      break;
    case faFailedSave:
      break;
  }
  // Holds for every row, also those of lwNew where the fresh project ends up open.
  EXPECT_FALSE(fs::exists(Fresh)) << "a new project is written by its first save only";
}
