// A unit given where a project belongs: told as such by the first word after comments and
// directives, refused before anything is left or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "host/HostErrors.h"
#include "host/Ide.h"
#include "host/ProjectSource.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The cases pin how comments end. In "{ { } unit Salute;" the first closing brace ends the
// comment, so "unit" is the first word and the answer is true. In "{ unit Salute;" nothing closes
// the comment, the rest of the text belongs to it and no word is left, so the answer is false.
// "units;" is false because the whole word has to match, not its first four letters.
TEST(ProjectSource, AUnitIsToldByItsFirstWordAfterCommentsAndDirectives) {
  const struct {
    const char* Name;
    std::string Text;
    bool Unit;
  } Cases[] = {
      {"plain unit", "unit Salute;\ninterface\nimplementation\nend.\n", true},
      {"any case", "UNIT Salute;", true},
      {"after every kind of comment", "{ greeting }\r\n(* old *)\n// new\n{$mode objfpc}{$H+}\n  unit Salute;", true},
      {"directive in the other brackets", "(*$I-*)unit Salute;", true},
      {"byte order mark", "\xEF\xBB\xBFunit Salute;", true},
      {"no space before the name", "unit{x}Salute;", true},
      {"program", "program Hello;\nuses Salute;\nbegin end.\n", false},
      {"program without a heading", "uses Salute;\nbegin\nend.\n", false},
      {"bare program", "begin end.", false},
      {"library", "library Tools;\nexports X;\nend.\n", false},
      {"a longer word", "units;", false},
      {"the word inside a comment", "{ unit Salute; }\nprogram Hello; begin end.", false},
      {"comments do not nest", "{ { } unit Salute;", true},
      {"a brace inside (* *) ends nothing", "(* } *) unit Salute;", true},
      {"unterminated comment", "{ unit Salute;", false},
      {"unterminated line comment", "// unit Salute;", false},
      {"empty", "", false},
  };
  for (const auto& C : Cases) EXPECT_EQ(IsUnitSource(C.Text), C.Unit) << C.Name;
}

// A set, because a directory is listed in no particular order. It holds names of direct entries,
// so it shows files added or removed but not changed contents.
std::set<std::string> FilesIn(const fs::path& Dir) {
  std::set<std::string> Names;
  for (const auto& E : fs::directory_iterator(Dir)) Names.insert(E.path().filename().string());
  return Names;
}

TEST(ProjectSource, OpeningOrCreatingAUnitKeepsTheOpenProjectAndWritesNothing) {
  TTempFolder Temp("unit");
  const std::string Main = CopySample(Temp);
  const fs::path Dir = fs::path(Main).parent_path();
  // Taken before the project is opened, so the comparison at the end covers the opening as well as
  // the refused calls.
  const std::set<std::string> Before = FilesIn(Dir);
  TIde Ide;
  Ide.OpenProject(Main);
  // The mark serves as a probe: a project just opened is unmodified, so if a refused call had
  // closed this one and opened it again, the mark would be gone.
  MarkProjectModified(Ide.ActiveProject());
  const std::string Unit = (Dir / "salute.pas").string();
  const std::string Says = "\"" + Unit + "\" is not a project: salute.pas is a unit; open the project \"" +
                           (Dir / "hello.tpr").string() + "\"";
  // The unit exists on disk, so New could also fail with an EProjectError for that reason.
  // Comparing the whole message shows that both ways are refused because the file is a unit.
  for (const bool New : {false, true}) {
    SCOPED_TRACE(New ? "new" : "open");
    try {
      if (New)
        Ide.NewProject(Unit);
      else
        Ide.OpenProject(Unit);
      ADD_FAILURE() << "the unit was taken for a project";
    } catch (const EProjectError& E) {
      EXPECT_EQ(E.Message(), Says);
    }
    ASSERT_NE(Ide.ActiveProject(), nullptr);
    // The project holds its name with links resolved, so the expected path has to be resolved too;
    // the temporary folder may itself be reached through a link.
    EXPECT_EQ(Ide.ActiveProject()->FileName(), fs::canonical(Main).string());
    EXPECT_TRUE(Ide.ActiveProject()->State().Modified);
  }
  // The same refusal one level below the IDE, from TProject's own functions.
  EXPECT_THROW(TProject::Open(Unit), EProjectError);
  EXPECT_THROW(TProject::New(Unit), EProjectError);
  EXPECT_EQ(FilesIn(Dir), Before);
}

TEST(ProjectSource, AUnitAloneInItsFolderIsNamedWithoutAProjectToOpen) {
  TTempFolder Temp("unit");
  WriteFile(Temp.Path() / "tools.pas", "unit Tools;\ninterface\nimplementation\nend.\n");
  const std::string Unit = fs::canonical(Temp.Path()).string() + "/tools.pas";
  try {
    // CheckNotUnit returns nothing and throws for a unit, so reaching the next line is the
    // failure.
    CheckNotUnit(Unit);
    ADD_FAILURE() << "the unit was taken for a project";
  } catch (const EProjectError& E) {
    // Equality, not a search: with no project in the folder the message must stop here, without
    // the "; open the project" part that the test above expects.
    EXPECT_EQ(E.Message(), "\"" + Unit + "\" is not a project: tools.pas is a unit");
  }
  // Passing means returning quietly, since an exception that leaves the test body fails the test.
  CheckNotUnit(fs::canonical(Temp.Path()).string() + "/missing.pas");  // left to the open's own checks
}

}  // namespace
