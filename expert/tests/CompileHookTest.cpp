/*
 * Checks that the before-compile event copies elements 0 to 5 of a project's warning set into the
 * compiler's six switches, element N to switch N. The tests write the set's bytes directly, raise
 * the event through Raise and compare the switches it returns.
 */
#include "expert/tests/ExpertFixture.h"

namespace {

using TSwitches = std::array<bool, 6>;

class TCompileHookTest : public TExpertTest {
protected:
  void SetUp() override {
    TExpertTest::SetUp();
    StartPackage();
    Active = OpenProject("");
  }
  // Replaces elements 0 to 5 and keeps bits 6 and 7, which belong to the host. Low must stay
  // within 0x3F: 0x21 over a byte of 0x40 gives 0x61.
  static void SetSet(TProject* P, std::uint8_t Low) {
    TWarningSet& S = OptionValues(ProjectOptions(P).Get()).WarningSet;
    S.Bytes[0] = static_cast<std::uint8_t>((S.Bytes[0] & 0xC0) | Low);
  }
  TSwitches Raise(IProject* P, TCompileType Kind = ctMake, bool Cancel = false) {
    bool Flag = Cancel;
    EvBeforeCompile.Raise(Ide.get(), P, Kind, Flag);
    EXPECT_EQ(Flag, Cancel);  // never touched
    return DefOptions.WarningSwitches;
  }
  TProject* Active = nullptr;
};

TEST_F(TCompileHookTest, SwitchesFollowTheEventsProjectElementByElement) {
  const struct {
    std::uint8_t Set;
    TSwitches Expected;
  } Cases[] = {
      {0x3F, {true, true, true, true, true, true}},
      {0x00, {false, false, false, false, false, false}},
      {0x08, {false, false, false, true, false, false}},  // only the library unit
      {0x21, {true, false, false, false, false, true}},
  };
  for (const auto& C : Cases) {
    SetSet(Active, C.Set);
    // The switches start all on for one run and all off for the next, so a switch the handler
    // fails to write shows up in one of the two.
    DefOptions.WarningSwitches = {true, true, true, true, true, true};
    EXPECT_EQ(Raise(Active), C.Expected) << int(C.Set);
    DefOptions.WarningSwitches = {false, false, false, false, false, false};
    EXPECT_EQ(Raise(Active, ctBuild, true), C.Expected) << int(C.Set);
  }
}

TEST_F(TCompileHookTest, HostElementsChangeNoSwitchAndTheSetStaysAsItWas) {
  TWarningSet& S = Active->Values().WarningSet;
  S.Bytes.fill(0);
  // Elements 6 and 1; the byte below adds element 103 (12 * 8 + 7), the last in range. Of the
  // three, element 1 alone has a switch.
  S.Bytes[0] = 0x40 | 0x02;
  S.Bytes[12] = 0x80;
  const TWarningSet Before = S;
  EXPECT_EQ(Raise(Active), (TSwitches{false, true, false, false, false, false}));
  EXPECT_EQ(S, Before);
}

TEST_F(TCompileHookTest, WithoutAProjectTheDefaultProjectDecides) {
  auto Default = TProject::Open(Active->FileName());
  SetSet(Default.Get(), 0x10);
  SetSet(Active, 0x01);
  DefProject = Default.Get();
  EXPECT_EQ(Raise(nullptr), (TSwitches{false, false, false, false, true, false}));
  EXPECT_EQ(Raise(Active), (TSwitches{true, false, false, false, false, false}));  // the argument wins
  // Cleared before Default goes out of scope. With no project from either source, the mixed
  // pattern set next must come back unchanged.
  DefProject = nullptr;
  DefOptions.WarningSwitches = {true, false, true, false, true, false};
  EXPECT_EQ(Raise(nullptr), (TSwitches{true, false, true, false, true, false}));  // nothing to copy
}

}  // namespace
