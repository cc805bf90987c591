// Unloading a package that took nothing back: the IDE removes what points into its code, says
// so, and goes on working; the package loads again into the same IDE.
#include <gtest/gtest.h>

#include "host/HostErrors.h"
#include "host/HostMessageCommands.h"
#include "host/Ide.h"
#include "testsupport/TestSupport.h"

namespace {

const std::string Careless = std::string(TAVRIN_LIB_DIR) + "/carelesspackage.so";

// The sum is zero only when all four events are empty, since counts cannot cancel each other out.
// Application->OnIdle is left out because the main window's action list keeps a handler there; the
// test compares that count with IdleHandlers instead.
size_t HandlerCount() {
  return MainFormCreated.Count() + EvBeforeCompile.Count() + EvProjectSaved.Count() + EvProjectCreated.Count();
}

// A message of the number the careless package offers its command on.
TCompilerMessage NotPortable() {
  TCompilerMessage M;
  M.Number = 5044;
  M.Text = "hello.tpr(13,26) Warning: (5044) Symbol \"UserName\" is not portable";
  return M;
}

// Keeps the order in which the IDE offers the commands, so a whole list can be compared at once,
// and an empty result means that nothing is offered on M.
std::vector<std::string> CaptionsOn(const TIde& Ide, const TCompilerMessage& M) {
  std::vector<std::string> C;
  for (const TMessageCommand& Command : Ide.MessageCommandsOn(M)) C.push_back(Command.Caption);
  return C;
}

TEST(PackageUnload, WhatACarelessPackageLeftIsRemovedAndReportedThenItLoadsAgain) {
  TTempFolder Folder;
  TIdeOptions O;
  O.Packages.push_back(Careless);
  TIde Ide(O);
  // Taken before Start loads the package. One more than this later is the package's own idle
  // handler, and a return to exactly this number shows that the host's handlers survived the
  // unload.
  const size_t IdleHandlers = Application->OnIdle.Count();  // the main window's action list's
  Ide.Start();
  Ide.NewProject(Folder / "p.tpr");
  TMainWindow* W = Ide.MainWindow();
  // The first round has the package from O.Packages, the second from the LoadPackage call that
  // ends the first. Both make the same exact counts, so a handler left over from round one would
  // show in round two as 2 where 1 is expected.
  for (int Round = 0; Round < 2; ++Round) {
    SCOPED_TRACE(Round == 0 ? "loaded at start" : "loaded by LoadPackage");
    ASSERT_NE(W->FindMenuItem("Project/Careless"), nullptr);
    ASSERT_NE(W->FindMenuItem("Project/Careless class"), nullptr);
    ASSERT_EQ(MainFormCreated.Count(), 1u);
    ASSERT_EQ(EvProjectSaved.Count(), 1u);
    ASSERT_EQ(Application->OnIdle.Count(), IdleHandlers + 1);
    ASSERT_EQ(CaptionsOn(Ide, NotPortable()), std::vector<std::string>{"Careless command"});
    try {
      // The exception is a report made after the cleanup, not a refusal to unload, which is why
      // the checks below the catch expect everything to be gone.
      Ide.UnloadPackages();
      ADD_FAILURE() << "the unload was reported clean";
    } catch (const EPackageError& E) {
      // The whole text is compared, so the order of the list counts too: event handlers first,
      // then the message command, the menu items and last the action.
      EXPECT_EQ(E.Message(),
                "The package \"" + Careless +
                    "\" did not take back everything when it was unloaded. The IDE removed a handler of "
                    "MainFormCreated, a handler of EvProjectSaved, a handler of Application.OnIdle, the message "
                    "command \"Careless command\", the menu item \"Project/Careless\", the menu item "
                    "\"Project/Careless class\" and the action \"CarelessCmd\".");
    }
    EXPECT_EQ(HandlerCount(), 0u);
    EXPECT_EQ(MessageCommands.Count(), HostMessageCommandCount);  // the host's own stay
    EXPECT_EQ(W->FindMenuItem("Project/Careless"), nullptr);
    EXPECT_EQ(W->FindMenuItem("Project/Careless class"), nullptr);
    // Looked up by component name, where the two checks above go by menu path: the item must have
    // left the window as a component and not just the menu.
    EXPECT_EQ(W->FindComponent("CarelessItem"), nullptr);
    EXPECT_EQ(W->FindComponent("CarelessCmd"), nullptr);
    // Each of these called into the unloaded code before.
    Ide.SaveProject();
    Application->Idle();
    EXPECT_EQ(Application->OnIdle.Count(), IdleHandlers);
    EXPECT_TRUE(CaptionsOn(Ide, NotPortable()).empty());
    // Done in the first round alone, so the second ends with the package unloaded.
    if (Round == 0) Ide.LoadPackage(Careless);
  }
}

TEST(PackageUnload, APackageLoadedAlreadyIsNotLoadedTwice) {
  TIdeOptions O;
  O.Packages.push_back(Careless);
  TIde Ide(O);
  Ide.Start();
  try {
    Ide.LoadPackage(Careless);
    ADD_FAILURE() << "loaded twice";
  } catch (const EPackageError& E) {
    EXPECT_EQ(E.Message(), "The package \"" + Careless + "\" is loaded already.");
  }
  // The refused load must leave no second entry in the list and no second handler on the event.
  EXPECT_EQ(Ide.Packages().size(), 1u);
  EXPECT_EQ(MainFormCreated.Count(), 1u);
  EXPECT_THROW(Ide.UnloadPackages(), EPackageError);  // careless, as ever
}

}  // namespace
