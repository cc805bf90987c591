#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/Application.h"
#include "rtl/Classes.h"

namespace {

struct TRecorder : TComponent {
  using TComponent::TComponent;
  std::vector<std::string> Heard;
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    Heard.push_back((Op == opInsert ? "+" : "-") + C->Name());
  }
};

struct TSiblingKiller : TComponent {
  TSiblingKiller(TComponent* AOwner, TComponent* Victim) : TComponent(AOwner), FVictim(Victim) {}
  ~TSiblingKiller() override { delete FVictim; }
  TComponent* FVictim;
};

struct TCounted : TComponent {
  TCounted(TComponent* AOwner, int& Live) : TComponent(AOwner), FLive(Live) { ++FLive; }
  ~TCounted() override { --FLive; }
  int& FLive;
};

TEST(Component, OwnerFreesWhatItOwnsAndChildLeavesOwner) {
  int Live = 0;
  auto* Owner = new TComponent(nullptr);
  auto* A = new TCounted(Owner, Live);
  new TCounted(Owner, Live);
  new TCounted(A, Live);
  EXPECT_EQ(Live, 3);
  EXPECT_EQ(Owner->ComponentCount(), 2);
  delete A;  // frees its own child and leaves Owner
  EXPECT_EQ(Live, 1);
  EXPECT_EQ(Owner->ComponentCount(), 1);
  delete Owner;
  EXPECT_EQ(Live, 0);
}

TEST(Component, ChildThatFreesItsSiblingDoesNoHarm) {
  int Live = 0;
  auto* Owner = new TComponent(nullptr);
  auto* Victim = new TCounted(Owner, Live);
  new TSiblingKiller(Owner, Victim);  // freed first (last in the list), takes Victim with it
  delete Owner;
  EXPECT_EQ(Live, 0);
}

TEST(Component, NamesAreIdentifiersUniqueIgnoringCase) {
  TComponent Owner(nullptr);
  auto* A = new TComponent(&Owner);
  A->SetName("OKButton");
  auto* B = new TComponent(&Owner);
  EXPECT_THROW(B->SetName("okbutton"), EComponentError);
  EXPECT_THROW(B->SetName("1st"), EComponentError);
  EXPECT_THROW(B->SetName("a b"), EComponentError);
  B->SetName("CancelButton");
  EXPECT_EQ(Owner.FindComponent("cancelbutton"), B);
  A->SetName("okBUTTON");  // renaming itself in other case is fine
  EXPECT_EQ(Owner.FindComponent("OKButton"), A);
  // Moving a component to an owner that has the name already is refused, and nothing moves.
  TComponent Other(nullptr);
  (new TComponent(&Other))->SetName("CancelButton");
  Owner.RemoveComponent(B);
  EXPECT_THROW(Other.InsertComponent(B), EComponentError);
  EXPECT_EQ(B->Owner(), nullptr);
  delete B;
}

TEST(Component, InsertAndRemoveAreAnnouncedToOwnerAndOwned) {
  TRecorder Owner(nullptr);
  auto* Listener = new TRecorder(&Owner);
  Listener->SetName("Listener");
  auto* C = new TComponent(nullptr);
  C->SetName("Moved");
  Owner.InsertComponent(C);
  Owner.RemoveComponent(C);
  EXPECT_EQ(C->Owner(), nullptr);
  const std::vector<std::string> Expected{"+", "+Moved", "-Moved"};  // the listener is announced before it is named
  EXPECT_EQ(Owner.Heard, Expected);
  EXPECT_EQ(Listener->Heard, (std::vector<std::string>{"+Moved", "-Moved"}));
  delete C;
}

TEST(Component, FreeNotificationTellsTheOtherAndLinksAreCutBothWays) {
  auto* Watcher = new TRecorder(nullptr);
  auto* Watched = new TComponent(nullptr);
  Watched->SetName("Watched");
  Watched->FreeNotification(Watcher);
  delete Watched;
  EXPECT_EQ(Watcher->Heard, (std::vector<std::string>{"-Watched"}));
  // The watcher going first must not leave the watched one holding a dangling link.
  auto* Second = new TComponent(nullptr);
  Second->FreeNotification(Watcher);
  delete Watcher;
  delete Second;  // would touch the freed watcher if the link survived (ASan)
}

TEST(Component, AsRaisesInvalidCastForAnotherClass) {
  TComponent C(nullptr);
  TObject* Obj = &C;
  EXPECT_EQ(As<TComponent>(Obj), &C);
  EXPECT_THROW(As<TRecorder>(Obj), EInvalidCast);
  EXPECT_EQ(As<TRecorder>(static_cast<TObject*>(nullptr)), nullptr);
  EXPECT_EQ(C.ClassName(), "TComponent");
}

TEST(Application, OwnsComponentsUntilItEnds) {
  int Live = 0;
  new TCounted(Application, Live);
  new TCounted(Application, Live);
  EXPECT_EQ(Live, 2);
  Application->Terminate();
  EXPECT_EQ(Live, 0);
  EXPECT_EQ(Application->ComponentCount(), 0);
}

}  // namespace
