#include <gtest/gtest.h>

#include "host/Ide.h"
#include "testsupport/ComponentTestSupport.h"

namespace {

struct TListener : TObject {
  std::vector<std::string> Log;
  void Fail(TObject*, IProject*) { throw Exception("broken handler"); }
  void Record(TObject*, IProject* P) { Log.push_back(P ? ExtractFileName(ProjectFileName(P)) : "null"); }
};

TEST(Ide, MainWindowOffersTheProjectMenuPackagesPlaceItemsIn) {
  TIde Ide;
  Ide.Start();
  TMenuItem* Project = Ide.MainWindow()->FindMenuItem("Project");
  ASSERT_NE(Project, nullptr);
  ASSERT_GE(Project->Count(), 3);
  EXPECT_EQ(Project->Items(0)->Name(), "ProjectOptionsItem");
  EXPECT_EQ(Project->Items(0)->Caption(), "&Options...");
  EXPECT_EQ(Project->Items(1)->Caption(), "&Compile");
  EXPECT_EQ(Project->Items(2)->Caption(), "&Build");
  EXPECT_EQ(VantorIDE->FindIDEComponent("ProjectOptionsItem"), Project->Items(0));
  EXPECT_EQ(VantorIDE->FindIDEComponent("NoSuchThing"), nullptr);
  EXPECT_EQ(VantorIDE->IDEActionList(), Ide.MainWindow()->ActionList());
  // Commands that need a project are disabled without one, once the IDE has been idle.
  Application->Idle();
  EXPECT_FALSE(Ide.MainWindow()->FindMenuItem("Project/Compile")->Enabled());
  EXPECT_TRUE(Ide.MainWindow()->FindMenuItem("File/Open...")->Enabled());
  EXPECT_EQ(TWorkspace::ActiveProject(), nullptr);
}

TEST(Ide, HostWithoutTheOptionsItem) {
  TIdeOptions O;
  O.WithOptionsItem = false;
  TIde Ide(O);
  EXPECT_EQ(VantorIDE->FindIDEComponent("ProjectOptionsItem"), nullptr);
  EXPECT_NE(Ide.MainWindow()->FindMenuItem("Project/Compile"), nullptr);
}

TEST(Ide, EventErrorIsReportedNamingTheEventAndTheOtherHandlersStillRun) {
  TReportLog Reports;
  TIde Ide;
  Ide.Start();
  TListener L;
  EvProjectCreated.Add(Bind(&L, &TListener::Fail));
  EvProjectCreated.Add(Bind(&L, &TListener::Record));
  RaiseReporting(EvProjectCreated, "EvProjectCreated", static_cast<TObject*>(&Ide), static_cast<IProject*>(nullptr));
  EvProjectCreated.Remove(Bind(&L, &TListener::Fail));
  EvProjectCreated.Remove(Bind(&L, &TListener::Record));
  EXPECT_EQ(Reports.Titles, (std::vector<std::string>{"Error in EvProjectCreated handler"}));
  EXPECT_EQ(Reports.Messages, (std::vector<std::string>{"Exception: broken handler"}));
  EXPECT_EQ(L.Log, (std::vector<std::string>{"null"}));
}

TEST(Ide, OnlyOneIdeAtATimeAndCommandsWithoutAProjectAreErrors) {
  TIde Ide;
  EXPECT_THROW({ TIde Second; }, Exception);
  EXPECT_THROW(Ide.SaveProject(), Exception);
  EXPECT_THROW(Ide.Compile(ctMake), Exception);
  EXPECT_THROW(Ide.FileOpenCmdExecute(nullptr), Exception);  // nobody to ask for a path
}

}  // namespace
