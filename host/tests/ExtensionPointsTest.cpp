// The table of extension points against what a package can reach: a registry added to
// host/host.h (or an event to the application) without an entry would not be swept on unload.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "host/PackageLeftovers.h"
#include "testsupport/TestSupport.h"

namespace {

// What a package reaches and cannot register anything in, with the reason.
const std::map<std::string, std::string> NotRegistries = {
    {"DefProject", "a project pointer the IDE sets"},
    {"DefOptions", "values the compiler reads; a package writes them"},
    {"VantorIDE", "the main window: what a package adds to it goes into its menu and its action list"},
    {"VantorIDE.FindIDEComponent", "a look-up: the menus it finds are swept with IDEMenuOwner's items"},
};

std::string Between(const std::string& Text, const std::string& First, const std::string& Last) {
  const std::size_t From = Text.find(First);
  if (From == std::string::npos) return "";
  const std::size_t To = Text.find(Last, From);
  return Text.substr(From, To == std::string::npos ? std::string::npos : To - From);
}

void AddMatches(const std::string& Text, const std::regex& Pattern, const std::string& Prefix,
                std::set<std::string>& Names) {
  for (auto M = std::sregex_iterator(Text.begin(), Text.end(), Pattern); M != std::sregex_iterator(); ++M)
    Names.insert(Prefix + (*M)[1].str());
}

// Every name a package reaches the IDE by: host.h's globals, the main window's services, and
// the application's events.
std::set<std::string> WhatAPackageReaches() {
  const std::string Host = ReadFile(std::string(TAVRIN_SOURCE_DIR) + "/host/host.h");
  const std::string App = ReadFile(std::string(TAVRIN_SOURCE_DIR) + "/rtl/Application.h");
  std::set<std::string> Names;
  AddMatches(Host, std::regex(R"(\nextern\s+[^";(]*?[\s*&](\w+)\s*;)"), "", Names);
  AddMatches(Between(Host, "class TVantorIDE", "\n};"), std::regex(R"(virtual[^;]*?\b(\w+)\s*\([^;]*=\s*0\s*;)"),
             "VantorIDE.", Names);
  AddMatches(Between(App, "class TApplication", "\n};"), std::regex(R"(TEventOf<[^;]*>\s+(\w+)\s*;)"), "Application.",
             Names);
  return Names;
}

TEST(ExtensionPoints, EveryRegistryAPackageReachesIsSweptOnUnload) {
  const std::set<std::string> Reached = WhatAPackageReaches();
  // The reading itself: what is in the headers today is found.
  for (const char* Known : {"EvProjectSaved", "MessageCommands", "DefOptions", "VantorIDE.IDEActionList",
                            "VantorIDE.FindIDEComponent", "Application.OnIdle"})
    ASSERT_TRUE(Reached.count(Known)) << Known << " was not found in the headers";

  std::set<std::string> Swept;
  for (const TExtensionPoint& Point : PackageExtensionPoints()) {
    EXPECT_TRUE(Swept.insert(Point.Name).second) << Point.Name << " is in the table twice";
    EXPECT_NE(Point.Sweep, nullptr) << Point.Name;
    EXPECT_TRUE(Reached.count(Point.Name)) << Point.Name << " is in the table but not in host/host.h";
    EXPECT_FALSE(NotRegistries.count(Point.Name)) << Point.Name << " is swept and said to be no registry";
  }
  for (const std::string& Name : Reached)
    EXPECT_TRUE(Swept.count(Name) || NotRegistries.count(Name))
        << "A package can reach " << Name
        << ", which no extension point sweeps: add it to PackageExtensionPoints() in host/PackageLeftovers.cpp (or, "
           "when "
           "a package cannot register anything in it, to NotRegistries here)";
}

}  // namespace
