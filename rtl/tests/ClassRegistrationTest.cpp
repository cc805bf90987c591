/*
 * Checks that a component class is found by name, ignoring case, only while its registration
 * object lives, and that removing a registration takes the matching factory as well as the name.
 */
#include <gtest/gtest.h>

#include <optional>

#include "rtl/Layout.h"

namespace {

class TFirstKind : public TComponent {
public:
  using TComponent::TComponent;
};
class TSecondKind : public TComponent {
public:
  using TComponent::TComponent;
};

TEST(ComponentClassRegistrationTest, LastsAsLongAsTheObject) {
  {
    const TComponentClassRegistration Registration("TScopedKind", &CreateComponentOf<TFirstKind>);
    EXPECT_EQ(FindComponentClass("tscopedkind"), &CreateComponentOf<TFirstKind>);
  }
  EXPECT_EQ(FindComponentClass("TScopedKind"), nullptr);
}

// Two packages that register one name: the one unloaded first must not take the other's.
TEST(ComponentClassRegistrationTest, TakesBackOnlyItsOwnFactory) {
  // An optional lets First end while Second still lives; plain locals would end in the reverse
  // order.
  std::optional<TComponentClassRegistration> First;
  First.emplace("TSharedKind", &CreateComponentOf<TFirstKind>);
  const TComponentClassRegistration Second("TSharedKind", &CreateComponentOf<TSecondKind>);
  First.reset();
  EXPECT_EQ(FindComponentClass("TSharedKind"), &CreateComponentOf<TSecondKind>);
  const TComponentFactory Button = FindComponentClass("TButton");
  ASSERT_NE(Button, nullptr);
  // TButton was registered with another factory, so this call must change nothing.
  UnregisterComponentClass("TButton", &CreateComponentOf<TFirstKind>);
  EXPECT_EQ(FindComponentClass("TButton"), Button);
}

}  // namespace
