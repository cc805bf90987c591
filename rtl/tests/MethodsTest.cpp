/*
 * Checks bound methods, an object paired with one of its member functions, and the events that
 * call a list of them. Listeners append tagged text to a log vector owned by the test, so the
 * final log shows which handlers ran, with what value and in what order. Several handlers change
 * the event while it is being raised; these need the listener's Event pointer, and mostly Late
 * too, set before the raise. The sender is nullptr throughout, as no handler reads it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rtl/Classes.h"

namespace {

struct TLog;
using TLogEvent = TEventOf<TObject*, int>;

// Holds the log by reference so that several listeners share one vector, which must therefore be
// declared before them and outlive them. An entry is the tag, a letter for methods other than
// Handle, and the value: tag "a" with 1 gives "a1" from Handle and "ao1" from Other.
struct TListener : TObject {
  TListener(std::vector<std::string>& Log, std::string Tag) : FLog(Log), FTag(std::move(Tag)) {}
  void Handle(TObject*, int V) { FLog.push_back(FTag + std::to_string(V)); }
  void Other(TObject*, int V) { FLog.push_back(FTag + "o" + std::to_string(V)); }
  void RemoveSelf(TObject*, int V) {
    FLog.push_back(FTag + "r" + std::to_string(V));
    // A newly built Bind is enough to unsubscribe, because handlers are matched by object and
    // method, not by identity of the bound value.
    Event->Remove(Bind(this, &TListener::RemoveSelf));
  }
  void AddLate(TObject*, int V) {
    FLog.push_back(FTag + "a" + std::to_string(V));
    // With Late null nothing is added, which lets a test stop the adding between two raises.
    if (Late) Event->Add(Bind(Late, &TListener::Handle));
  }
  // Here Late is the listener to remove, not one to add. Nothing is logged, so an empty log proves
  // that the removed handler did not run.
  void RemoveNext(TObject*, int) { Event->Remove(Bind(Late, &TListener::Handle)); }
  void Fail(TObject*, int) { throw Exception("failed " + FTag); }
  virtual void Virtual(TObject*, int V) { FLog.push_back(FTag + "v" + std::to_string(V)); }

  std::vector<std::string>& FLog;
  std::string FTag;
  TLogEvent* Event = nullptr;
  TListener* Late = nullptr;
};

// Logs a capital "V" where the base logs "v", so the log tells which of the two ran.
struct TDerived : TListener {
  using TListener::TListener;
  void Virtual(TObject*, int V) override { FLog.push_back(FTag + "V" + std::to_string(V)); }
};

TEST(Method, EqualOnlyForTheSameObjectAndMethod) {
  std::vector<std::string> Log;
  TListener A(Log, "a"), B(Log, "b");
  EXPECT_EQ(Bind(&A, &TListener::Handle), Bind(&A, &TListener::Handle));
  EXPECT_FALSE(Bind(&A, &TListener::Handle) == Bind(&B, &TListener::Handle));
  EXPECT_FALSE(Bind(&A, &TListener::Handle) == Bind(&A, &TListener::Other));
  EXPECT_FALSE(static_cast<bool>(TMethod<TObject*, int>()));
}

TEST(Method, VirtualMethodCallsTheOverride) {
  std::vector<std::string> Log;
  TDerived D(Log, "d");
  // The binding names the base's member through a base pointer, yet the call must still go by the
  // object's real type: "dV1", not "dv1".
  Bind(static_cast<TListener*>(&D), &TListener::Virtual)(nullptr, 1);
  EXPECT_EQ(Log, (std::vector<std::string>{"dV1"}));
}

TEST(Event, DispatchesInSubscriptionOrderAndRemovesByObjectAndMethod) {
  std::vector<std::string> Log;
  TListener A(Log, "a"), B(Log, "b");
  TLogEvent E;
  E.Add(Bind(&A, &TListener::Handle));
  E.Add(Bind(&B, &TListener::Handle));
  E.Add(Bind(&A, &TListener::Other));
  E.Raise(nullptr, 1);
  // Only the pair of A and Handle goes. A's other subscription stays in its place after B, hence
  // "b2" and then "ao2".
  E.Remove(Bind(&A, &TListener::Handle));
  E.Remove(Bind(&B, &TListener::Other));  // never subscribed: ignored
  E.Raise(nullptr, 2);
  EXPECT_EQ(Log, (std::vector<std::string>{"a1", "b1", "ao1", "b2", "ao2"}));
  EXPECT_EQ(E.Count(), 2u);
}

TEST(Event, HandlerThatRemovesItselfDuringDispatch) {
  std::vector<std::string> Log;
  TListener A(Log, "a"), B(Log, "b");
  TLogEvent E;
  A.Event = &E;
  E.Add(Bind(&A, &TListener::RemoveSelf));
  E.Add(Bind(&B, &TListener::Handle));
  // A leaves the list while the list is being walked; B must neither lose its turn nor get it
  // twice.
  E.Raise(nullptr, 1);
  E.Raise(nullptr, 2);
  EXPECT_EQ(Log, (std::vector<std::string>{"ar1", "b1", "b2"}));
  EXPECT_EQ(E.Count(), 1u);
}

TEST(Event, HandlerAddedDuringDispatchWaitsForTheNextRaise) {
  std::vector<std::string> Log;
  TListener A(Log, "a"), Late(Log, "l");
  TLogEvent E;
  A.Event = &E;
  A.Late = &Late;
  E.Add(Bind(&A, &TListener::AddLate));
  E.Raise(nullptr, 1);
  // Without this the second raise would subscribe Late once more. The first raise logs only "aa1",
  // with no "l1", since the new handler has to wait.
  A.Late = nullptr;
  E.Raise(nullptr, 2);
  EXPECT_EQ(Log, (std::vector<std::string>{"aa1", "aa2", "l2"}));
}

TEST(Event, HandlerRemovedByAnEarlierOneIsSkipped) {
  std::vector<std::string> Log;
  TListener A(Log, "a"), Victim(Log, "v");
  TLogEvent E;
  A.Event = &E;
  A.Late = &Victim;
  E.Add(Bind(&A, &TListener::RemoveNext));
  E.Add(Bind(&Victim, &TListener::Handle));
  // The victim is still subscribed when the raise starts, so the removal has to take effect within
  // the running raise. The one handler left is A's own.
  E.Raise(nullptr, 1);
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(E.Count(), 1u);
}

TEST(Event, DispatchReportsAFailureAndCarriesOn) {
  std::vector<std::string> Log;
  TListener A(Log, "a"), B(Log, "b");
  TLogEvent E;
  E.Add(Bind(&A, &TListener::Fail));
  E.Add(Bind(&B, &TListener::Handle));
  std::vector<std::string> Errors;
  E.Dispatch(
      [&](std::exception_ptr P) {
        try {
          // An exception_ptr cannot be read directly; throwing it again is the way to reach its
          // type and message.
          std::rethrow_exception(P);
        } catch (const Exception& X) {
          Errors.push_back(X.Message());
        }
      },
      nullptr, 7);
  EXPECT_EQ(Errors, (std::vector<std::string>{"failed a"}));
  EXPECT_EQ(Log, (std::vector<std::string>{"b7"}));
  // Raise stops at the first failure, and the event stays usable.
  EXPECT_THROW(E.Raise(nullptr, 8), Exception);
  // As long as Fail is subscribed ahead of B, Raise would throw before reaching B.
  E.Remove(Bind(&A, &TListener::Fail));
  E.Raise(nullptr, 9);
  EXPECT_EQ(Log.back(), "b9");
}

// What a host uses to take back the handlers of an unloaded library: removing by a choice of
// handlers (also from inside a raise, where the chosen ones are skipped), raising to chosen
// handlers only, and the address of each handler's code (none for a virtual member).
TEST(Event, RemoveWhereAndDispatchToChooseHandlers) {
  std::vector<std::string> Log;
  TListener A(Log, "a"), B(Log, "b");
  TLogEvent E;
  // Calls RemoveWhere from inside a raise and keeps each returned count, so the test can check how
  // many handlers went each time.
  struct TRemover : TObject {
    TLogEvent* Event = nullptr;
    std::function<bool(const TLogEvent::THandler&)> Pick;
    std::vector<size_t> Removed;
    void Handle(TObject*, int) { Removed.push_back(Event->RemoveWhere(Pick)); }
  } R;
  // Selects by object alone, so it matches both of B's subscriptions whatever their method.
  auto OfB = [&](const TLogEvent::THandler& H) { return H.Data() == &B; };
  R.Event = &E;
  R.Pick = OfB;
  E.Add(Bind(&A, &TListener::Handle));
  E.Add(Bind(&B, &TListener::Handle));
  E.Add(Bind(&B, &TListener::Other));
  E.DispatchTo(
      OfB, [](std::exception_ptr) {}, nullptr, 1);
  EXPECT_EQ(Log, (std::vector<std::string>{"b1", "bo1"}));

  // Removed from inside a raise, before their turn: skipped at once.
  TLogEvent E2;
  R.Event = &E2;
  E2.Add(Bind(&R, &TRemover::Handle));
  E2.Add(Bind(&A, &TListener::Handle));
  E2.Add(Bind(&B, &TListener::Handle));
  E2.Add(Bind(&B, &TListener::Other));
  Log.clear();
  E2.Raise(nullptr, 2);
  // The first raise removed B's two handlers and the second finds none, giving counts 2 and 0. R
  // and A remain.
  E2.Raise(nullptr, 3);
  EXPECT_EQ(R.Removed, (std::vector<size_t>{2, 0}));
  EXPECT_EQ(Log, (std::vector<std::string>{"a2", "a3"}));
  EXPECT_EQ(E2.Count(), 2u);

  const TLogEvent::THandler Plain = Bind(&A, &TListener::Handle);
  EXPECT_NE(Plain.FunctionAddress(), 0u);
  EXPECT_NE(Plain.DispatcherAddress(), 0u);
  EXPECT_EQ(Bind(&A, &TListener::Virtual).FunctionAddress(), 0u);
}

}  // namespace
