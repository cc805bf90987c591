// A package's message command that fails is named, and the other commands on the message, its
// own and other packages', are offered and run as before.
#include <gtest/gtest.h>

#include "host/HostErrors.h"
#include "host/Ide.h"
#include "host/MessageCommandGuard.h"
#include "rtl/Application.h"

namespace {

const std::string Failing = std::string(TAVRIN_LIB_DIR) + "/failingcommandspackage.so";

TCompilerMessage NotPortable() {
  TCompilerMessage M;
  M.Number = 5044;
  M.Text = "hello.tpr(13,26) Warning: (5044) Symbol \"UserName\" is not portable";
  return M;
}

// A command of another package (here: the tests' own code) on the same message.
struct TOther : TObject {
  void Run(const TCompilerMessage&) { ++Runs; }
  int Runs = 0;
};

struct TReports {
  std::vector<std::string> Lines;
  TReports() {
    Application->SetReporter(
        [this](const std::string& Title, const std::string& Message) { Lines.push_back(Title + ": " + Message); });
  }
  ~TReports() { Application->SetReporter(nullptr); }
};

TEST(MessageCommandGuard, AFailingCommandIsNamedAndTheOthersAreStillOffered) {
  TIdeOptions O;
  O.Packages.push_back(Failing);
  TIde Ide(O);
  Ide.Start();
  TOther Other;
  MessageCommands.Add({"Other", {5044}, {}, Bind(&Other, &TOther::Run)});
  TReports Reports;

  std::vector<std::string> Captions;
  std::vector<TMessageCommand> Offered = MessageCommands.OfferedOn(NotPortable());
  for (const TMessageCommand& C : Offered) Captions.push_back(C.Caption);
  EXPECT_EQ(Captions, (std::vector<std::string>{"Fails when run", "Other"}));
  ASSERT_EQ(Reports.Lines.size(), 1u);
  EXPECT_EQ(Reports.Lines[0],
            "The message command \"Fails when asked\" of the package failingcommandspackage.so, deciding whether "
            "it is offered: Cannot allocate memory");

  // Running: the failure names the command and its package; the other runs as before.
  try {
    RunMessageCommandGuarded(Offered[0], NotPortable());
    ADD_FAILURE() << "ran";
  } catch (const EHostError& E) {
    EXPECT_EQ(E.Message(),
              "The message command \"Fails when run\" of the package failingcommandspackage.so failed: the message "
              "has no column");
  }
  RunMessageCommandGuarded(Offered[1], NotPortable());
  EXPECT_EQ(Other.Runs, 1);
  EXPECT_EQ(MessageCommandOwner(Offered[1]), "the IDE");
  MessageCommands.Remove(Bind(&Other, &TOther::Run));
}

}  // namespace
