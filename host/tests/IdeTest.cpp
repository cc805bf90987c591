/*
 * Drives a TIde without a user: its menus, the reporting of failing event handlers, its refusals,
 * and the commands packages attach to compiler messages. The tests work through globals such as
 * VantorIDE, EvProjectCreated, MessageCommands and DefOptions, which outlast a single test.
 * Handlers are bound to listeners on the stack, so each test takes its registrations out again
 * before its listener goes. The last test compiles a sample with the real compiler, then changes
 * the warning switches through a message command and compares the shown lines before and after.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/Ide.h"
#include "testsupport/ComponentTestSupport.h"
#include "testsupport/TestSupport.h"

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
  // Stops the test here if there are fewer than three items, since Items(0) to Items(2) are read
  // next.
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
  // Not started: the menus are expected to be there from construction on.
  TIde Ide(O);
  EXPECT_EQ(VantorIDE->FindIDEComponent("ProjectOptionsItem"), nullptr);
  EXPECT_NE(Ide.MainWindow()->FindMenuItem("Project/Compile"), nullptr);
}

TEST(Ide, EventErrorIsReportedNamingTheEventAndTheOtherHandlersStillRun) {
  TReportLog Reports;
  TIde Ide;
  Ide.Start();
  TListener L;
  // Fail goes in before Record, so an entry in the log shows that the exception did not end the
  // round.
  EvProjectCreated.Add(Bind(&L, &TListener::Fail));
  EvProjectCreated.Add(Bind(&L, &TListener::Record));
  // Raised by hand with a null project, which Record logs as "null"; the event's name given here
  // is the title expected in the report.
  RaiseReporting(EvProjectCreated, "EvProjectCreated", static_cast<TObject*>(&Ide), static_cast<IProject*>(nullptr));
  EvProjectCreated.Remove(Bind(&L, &TListener::Fail));
  EvProjectCreated.Remove(Bind(&L, &TListener::Record));
  EXPECT_EQ(Reports.Titles, (std::vector<std::string>{"EvProjectCreated"}));
  EXPECT_EQ(Reports.Messages, (std::vector<std::string>{"broken handler"}));
  EXPECT_EQ(L.Log, (std::vector<std::string>{"null"}));
}

TEST(Ide, OnlyOneIdeAtATimeAndCommandsWithoutAProjectAreErrors) {
  TIde Ide;
  // The first IDE is still alive here, so constructing another must throw.
  EXPECT_THROW({ TIde Second; }, Exception);
  EXPECT_THROW(Ide.SaveProject(), Exception);
  EXPECT_THROW(Ide.Compile(ctMake), Exception);
  EXPECT_THROW(Ide.FileOpenCmdExecute(nullptr), Exception);  // nobody to ask for a path
}

// A package's commands on messages, as a test registers them.
struct TMessageListener : TObject {
  std::vector<std::string> Ran;
  bool Accept = true;
  // Execute writes these into DefOptions, which lets a test change the project's filter from
  // inside a command.
  std::array<bool, 6> SwitchesToStore{true, true, true, true, true, true};
  void Update(const TCompilerMessage&, bool& Offered) { Offered = Accept; }
  void Execute(const TCompilerMessage& M) {
    Ran.push_back(M.Text);
    DefOptions.WarningSwitches = SwitchesToStore;
  }
  void Other(const TCompilerMessage& M) { Ran.push_back("other " + M.Text); }
  // Ends the registration whose execute method is Other, not its own, while the commands are still
  // being asked whether they apply.
  void RemoveSelf(const TCompilerMessage&, bool& Offered) {
    MessageCommands.Remove(Bind(this, &TMessageListener::Other));
    Offered = true;
  }
};

TCompilerMessage Numbered(int Number) {
  TCompilerMessage M;
  M.Number = Number;
  M.Text = "(" + std::to_string(Number) + ")";
  return M;
}

// Asking has side effects: OfferedOn calls the update methods, so two calls in a row can give
// different answers.
std::vector<std::string> CaptionsOn(const TCompilerMessage& M) {
  std::vector<std::string> C;
  for (const TMessageCommand& Command : MessageCommands.OfferedOn(M)) C.push_back(Command.Caption);
  return C;
}

TEST(MessageCommands, OfferedByNumberWhenTheUpdateAcceptsAndRemovedByTheirMethod) {
  TMessageListener L;
  // Refused in turn: no caption, no message numbers, no method to run. The count of 0 afterwards
  // shows that none was half registered.
  EXPECT_THROW(MessageCommands.Add({"", {1}, {}, Bind(&L, &TMessageListener::Execute)}), EArgumentError);
  EXPECT_THROW(MessageCommands.Add({"A", {}, {}, Bind(&L, &TMessageListener::Execute)}), EArgumentError);
  EXPECT_THROW(MessageCommands.Add({"A", {1}, {}, {}}), EArgumentError);
  EXPECT_EQ(MessageCommands.Count(), 0u);

  MessageCommands.Add({"A", {5065, 5076}, Bind(&L, &TMessageListener::Update), Bind(&L, &TMessageListener::Execute)});
  // An update method may be left out; the number alone then decides.
  MessageCommands.Add({"B", {5076}, {}, Bind(&L, &TMessageListener::Other)});
  EXPECT_EQ(CaptionsOn(Numbered(5065)), std::vector<std::string>{"A"});
  EXPECT_EQ(CaptionsOn(Numbered(5076)), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(CaptionsOn(Numbered(5044)).empty());
  EXPECT_TRUE(CaptionsOn(Numbered(0)).empty());
  // Only A has an update that reads Accept, so B is still offered.
  L.Accept = false;
  EXPECT_EQ(CaptionsOn(Numbered(5076)), std::vector<std::string>{"B"});

  // The execute method is the key for removal, so A goes and B, bound to Other, stays.
  MessageCommands.Remove(Bind(&L, &TMessageListener::Execute));
  EXPECT_EQ(CaptionsOn(Numbered(5076)), std::vector<std::string>{"B"});
  // An update that ends another registration: this round still has its copy.
  MessageCommands.Add({"C", {5076}, Bind(&L, &TMessageListener::RemoveSelf), Bind(&L, &TMessageListener::Execute)});
  // C's update removes B during this call, yet B is still listed; the next call finds only C.
  EXPECT_EQ(CaptionsOn(Numbered(5076)), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(CaptionsOn(Numbered(5076)), std::vector<std::string>{"C"});
  MessageCommands.Remove(Bind(&L, &TMessageListener::Execute));
  EXPECT_EQ(MessageCommands.Count(), 0u);
}

TEST(MessageCommands, RunningOneFiltersTheKeptMessagesAnewWithoutCompiling) {
  ASSERT_FALSE(FindOnPath("fpc").empty()) << "fpc is not installed (apt-get install fp-compiler)";
  TTempFolder Temp;
  const std::string Main = CopySample(Temp);
  TIde Ide;
  Ide.Start();
  Ide.OpenProject(Main);
  // The second switch off hides the sample's one library warning, giving the 5 shown and 1 hidden
  // expected below.
  DefOptions.WarningSwitches = {true, false, true, true, true, true};
  ASSERT_TRUE(Ide.Compile(ctBuild));
  const std::vector<TShownMessage> Before = Ide.ShownMessages();
  EXPECT_EQ(Before.back().Text, "5 warnings; 1 hidden by the project's settings (Library symbol 1)");

  TMessageListener L;
  // Keeps the second switch off and turns the fifth off as well, so running the command should
  // hide the 5076 message too.
  L.SwitchesToStore = {true, false, true, true, false, true};
  MessageCommands.Add({"Hide", {5076}, {}, Bind(&L, &TMessageListener::Execute)});
  const TMessageStore& Kept = Ide.MessageLog().Messages();
  const auto Platform = std::find_if(Kept.begin(), Kept.end(), [](const TMessageView M) { return M.Number == 5076; });
  ASSERT_NE(Platform, Kept.end());
  // A position among the kept messages, not the shown ones; it still finds the same message once
  // that is hidden.
  const std::size_t Index = static_cast<std::size_t>(Platform - Kept.begin());
  const std::vector<TMessageCommand> Offered = Ide.MessageCommandsOn(Index);
  ASSERT_EQ(Offered.size(), 1u);
  const unsigned Version = Ide.MessagesVersion();
  {
    // Without a compiler on the PATH: a compile would fail.
    const std::string Path = std::getenv("PATH");
    setenv("PATH", "", 1);
    Ide.RunMessageCommand(Offered[0], Index);
    setenv("PATH", Path.c_str(), 1);
  }
  MessageCommands.Remove(Bind(&L, &TMessageListener::Execute));
  // DefOptions is global, so the switches stored by the command are put back to the defaults.
  DefOptions = TCompilerDefaults();
  EXPECT_EQ(L.Ran, std::vector<std::string>{std::string(Kept[Index].Text)});
  EXPECT_NE(Ide.MessagesVersion(), Version);
  EXPECT_TRUE(Ide.MessageLog().Messages()[Index].Hidden);
  const std::vector<TShownMessage> After = Ide.ShownMessages();
  // One line fewer: the 5076 message is gone, while the summary is replaced and not added to. Its
  // counts move from 5 and 1 to 4 and 2, still six warnings in all.
  EXPECT_EQ(After.size(), Before.size() - 1);
  EXPECT_EQ(After.back().Text, "4 warnings; 2 hidden by the project's settings (Library symbol 1, Platform unit 1)");
}

}  // namespace
