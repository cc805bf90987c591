// tavrin-cc on a build server: the baseline of accepted warnings, SARIF, several projects at
// once, --werror and JSON, with the real compiler on small generated projects.
#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A program whose lines each use one deprecated symbol, "Old1", "Old2", ...: one warning a line,
// each with its own text; Extra lines go in front, to move them.
std::string Program(const std::vector<int>& Uses, int Extra = 0) {
  std::string S = std::string(static_cast<std::size_t>(Extra), '\n') + "program P;\n";
  // All four procedures are declared whichever are used, so the layout does not depend on Uses; a
  // number outside 1 to 4 would name an undeclared procedure and break the compile. "procedure "
  // is ten characters long, which puts the name in column 11.
  for (int I = 1; I <= 4; ++I) S += "procedure Old" + std::to_string(I) + "; deprecated; begin end;\n";
  S += "begin\n";
  for (const int U : Uses) S += "  Old" + std::to_string(U) + ";\n";
  return S + "end.\n";
}

// Name decides the file names alone; the program inside is P for all projects. Calling this again
// for the same folder overwrites the source and leaves a baseline there in place, which is how the
// tests change a project between runs.
fs::path WriteProject(const fs::path& Dir, const std::string& Name, const std::string& Source) {
  WriteFile(Dir / (Name + ".tpr"), Source);
  WriteFile(Dir / (Name + ".cfg"), "-Mobjfpc\n");
  return Dir / (Name + ".tpr");
}

// Dir becomes the working directory, so a bare "p.tpr" in Args means the project written there,
// while a path to a file elsewhere has to be absolute.
TRun Cc(const std::vector<std::string>& Args, const fs::path& Dir) {
  TRunOptions Options;
  Options.Dir = Dir;
  return RunProgram(BuiltProgram("tavrin-cc"), Args, Options);
}

// The spaces, capital and colon of " Warning: " keep out the compiler's errors and hints as well
// as the summary line, such as "2 warnings; 3 accepted by p.wbl".
std::vector<std::string> Warnings(const std::string& Out) {
  std::vector<std::string> Lines;
  for (const std::string& L : SplitLines(Out))
    if (L.find(" Warning: ") != std::string::npos) Lines.push_back(L);
  return Lines;
}

// GoogleTest builds a new fixture object for each test, so a baseline or source left by one test
// is not seen by the next.
class BuildServerTest : public ::testing::Test {
protected:
  // A skip raised in SetUp also keeps the test body from running, so the tests need no check of
  // their own for the compiler.
  void SetUp() override {
    if (FindInPath("fpc").empty()) GTEST_SKIP() << "fpc is not installed";
  }
  TTempFolder Temp{"build-server"};
};

}  // namespace

// One baseline is taken through its whole life: written, used as a gate, shown, pruned. The steps
// share p.wbl and the changed source, so their order matters.
TEST_F(BuildServerTest, BaselineShowsOnlyTheNewWarningAndPruneOnlyRemoves) {
  const fs::path Dir = Temp.Path();
  WriteProject(Dir, "p", Program({1, 2, 3, 3}));
  const TRun Write = Cc({"--baseline-write", "p.tpr"}, Dir);
  ASSERT_EQ(Write.ExitCode, 0) << Write.Out << Write.Err;
  const std::string Written = ReadFile(Dir / "p.wbl");
  // An entry is count, file, message number and text, separated by tabs. It has no line number, so
  // the two uses of Old3 share one entry with count 2, and moved lines still match.
  EXPECT_NE(Written.find("2\tp.tpr\t5043\tSymbol \"Old3\" is deprecated"), std::string::npos) << Written;

  // Old1 fixed, a third Old3 added, Old4 new, and every line moved down by two.
  WriteProject(Dir, "p", Program({2, 3, 3, 3, 4}, 2));
  // The source now gives five warnings. The baseline covers Old2 once and Old3 twice, which leaves
  // the third Old3 and Old4 as new: 5 - 3 = 2.
  const TRun Gate = Cc({"--fail-on-new", "-B", "p.tpr"}, Dir);
  EXPECT_EQ(Gate.ExitCode, 1) << Gate.Out << Gate.Err;
  const std::vector<std::string> Shown = Warnings(Gate.Out);
  // An assertion that ends the test, because the next lines index Shown.
  ASSERT_EQ(Shown.size(), 2u) << Gate.Out;
  EXPECT_NE(Shown[0].find("\"Old3\""), std::string::npos);  // the third of three, by count
  EXPECT_NE(Shown[1].find("\"Old4\""), std::string::npos);
  EXPECT_NE(Gate.Out.find("2 warnings; 3 accepted by p.wbl"), std::string::npos) << Gate.Out;
  // The unmatched entry is Old1, which the new source no longer uses. This notice and the gate's
  // verdict go to the error stream, while the count stays with the compiler's lines on standard
  // output.
  EXPECT_NE(Gate.Err.find("1 entry of p.wbl matched nothing: fixed? --baseline-prune removes them"), std::string::npos)
      << Gate.Err;
  EXPECT_NE(Gate.Err.find("2 warnings not accepted by p.wbl (--fail-on-new)"), std::string::npos) << Gate.Err;

  // The peek marks the accepted ones where they stand.
  const TRun Peek = Cc({"--show-hidden", "p.tpr"}, Dir);
  const std::vector<std::string> PeekLines = SplitLines(Peek.Out);
  EXPECT_EQ(std::count_if(PeekLines.begin(), PeekLines.end(),
                          [](const std::string& L) { return L.rfind("[accepted] p.tpr(", 0) == 0; }),
            3)
      << Peek.Out;

  // Without --fail-on-new the two new warnings do not affect the status, so pruning ends with 0.
  const TRun Prune = Cc({"--baseline-prune", "p.tpr"}, Dir);
  ASSERT_EQ(Prune.ExitCode, 0) << Prune.Err;
  const std::string Pruned = ReadFile(Dir / "p.wbl");
  EXPECT_EQ(Pruned.find("Old1"), std::string::npos) << Pruned;                             // the stale entry is gone
  EXPECT_EQ(Pruned.find("Old4"), std::string::npos) << Pruned;                             // the new one never added
  EXPECT_NE(Pruned.find("2\tp.tpr\t5043\tSymbol \"Old3\""), std::string::npos) << Pruned;  // not raised
  EXPECT_NE(Pruned.find("1\tp.tpr\t5043\tSymbol \"Old2\""), std::string::npos) << Pruned;
}

TEST_F(BuildServerTest, ABaselineThatIsNoBaselineIsAnErrorNamingItsLine) {
  WriteProject(Temp.Path(), "p", Program({1}));
  for (const auto& [Text, Expected] : std::vector<std::pair<std::string, std::string>>{
           {"counts\n", "p.wbl, line 1: not a warnings baseline"},
           {"# tavrin warnings baseline 1\n1\tp.tpr\t5043\n", "p.wbl, line 2: 3 tab-separated fields"},
           {"# tavrin warnings baseline 1\n0\tp.tpr\t5043\tx\n", "p.wbl, line 2: the count \"0\""},
           {"# tavrin warnings baseline 1\n1\tp.tpr\tx\ty\n", "p.wbl, line 2: the message number \"x\""},
           {"# tavrin warnings baseline 1\n1\tp.tpr\t5\ta\\qb\n", "p.wbl, line 2: \"\\q\" is no escape"},
       }) {
    WriteFile(Temp.Path() / "p.wbl", Text);
    // No option names the baseline: p.wbl beside the project is read by a plain compile too, and a
    // bad one makes it fail.
    const TRun R = Cc({"p.tpr"}, Temp.Path());
    EXPECT_EQ(R.ExitCode, 1) << Text;
    EXPECT_NE(R.Err.find(Expected), std::string::npos) << Text << R.Err;
  }
}

TEST_F(BuildServerTest, AcceptedWarningsStillStopACompileThatMakesWarningsErrors) {
  WriteProject(Temp.Path(), "p", Program({1}));
  // This accepts the single use of Old1, so the gate passes next and the strict run differs from
  // it by --werror and -B.
  ASSERT_EQ(Cc({"--baseline-write", "p.tpr"}, Temp.Path()).ExitCode, 0);
  EXPECT_EQ(Cc({"--fail-on-new", "p.tpr"}, Temp.Path()).ExitCode, 0);
  const TRun Strict = Cc({"--werror", "-B", "p.tpr"}, Temp.Path());
  EXPECT_NE(Strict.ExitCode, 0) << Strict.Out;
  EXPECT_NE(Strict.Err.find("1 of them is accepted by p.wbl, which does not change the compiler's verdict"),
            std::string::npos)
      << Strict.Err;
  // An error line is never accepted, whatever the baseline says.
  WriteFile(Temp.Path() / "p.tpr", "program P; begin Undefined; end.\n");
  // p.wbl from the first step is still in place here.
  const TRun Broken = Cc({"p.tpr"}, Temp.Path());
  EXPECT_NE(Broken.Out.find("Error: (5000) Identifier not found \"Undefined\""), std::string::npos) << Broken.Out;
}

TEST_F(BuildServerTest, SarifValidatesAgainstTheSchemaAndPointsAtTheLines) {
  // The space in the folder's name makes the test cover percent-encoding in the base URI.
  const fs::path Dir = Temp.Path() / "with space";
  WriteProject(Dir, "p", Program({2, 4}, 1));
  const fs::path Sarif = Temp.Path() / "out.sarif";
  const TRun R = Cc({"--sarif", Sarif.string(), "p.tpr"}, Dir);
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::string Schema = std::string(TAVRIN_SOURCE_DIR) + "/app/tests/sarif/sarif-2.1.0-rtm.5.json";
  // The script validates the log and then prints it flat, for comparison line by line. Status 77
  // is kept for a missing module; a failed validation raises an exception, which ends Python with
  // 1, so the two cannot be confused.
  const std::string Check =
      "import json, sys\n"
      "try:\n"
      "    import jsonschema\n"
      "except ImportError:\n"
      "    sys.exit(77)\n"
      "log = json.load(open(sys.argv[2]))\n"
      "jsonschema.Draft4Validator(json.load(open(sys.argv[1]))).validate(log)\n"
      "run = log['runs'][0]\n"
      "print(run['tool']['extensions'][0]['version'])\n"
      "print(run['originalUriBaseIds']['PROJECT']['uri'])\n"
      "for r in run['results']:\n"
      "    loc = r['locations'][0]['physicalLocation']\n"
      "    print(r['ruleId'], r['level'], loc['artifactLocation']['uri'], loc['region']['startLine'],\n"
      "          loc['region']['startColumn'], r['message']['text'], sorted(r['partialFingerprints']))\n"
      "print([x['shortDescription']['text'] for x in run['tool']['driver']['rules']])\n";
  WriteFile(Temp.Path() / "check.py", Check);
  const TRun V = RunProgram(FindInPath("python3"), {(Temp.Path() / "check.py").string(), Schema, Sarif.string()});
  if (V.ExitCode == 77) GTEST_SKIP() << "python3's jsonschema is not installed (tools/ensure-deps.sh installs it)";
  ASSERT_EQ(V.ExitCode, 0) << V.Out << V.Err;
  const std::vector<std::string> Lines = SplitLines(V.Out);
  // Seven lines: the version, the base URI, four results (two warnings, two hints) and the list of
  // rules.
  ASSERT_EQ(Lines.size(), 7u) << V.Out;
  // One space is replaced, so the rest of the temporary path must need no escaping.
  EXPECT_EQ(Lines[1], "file://" + (Dir).string().replace(Dir.string().find(' '), 1, "%20") + "/");
  // One blank line, "program", four procedures and "begin" come first: the uses are on 8 and 9.
  EXPECT_EQ(Lines[2], "FPC5043 warning p.tpr 8 3 Symbol \"Old2\" is deprecated ['tavrinWarning/v1']");
  EXPECT_EQ(Lines[3], "FPC5043 warning p.tpr 9 3 Symbol \"Old4\" is deprecated ['tavrinWarning/v1']");
  // The compiler's hints come as notes: the procedures no one calls.
  EXPECT_EQ(Lines[4], "FPC5028 note p.tpr 3 11 Local proc \"Old1\" is not used ['tavrinWarning/v1']");
  EXPECT_EQ(Lines[5], "FPC5028 note p.tpr 5 11 Local proc \"Old3\" is not used ['tavrinWarning/v1']");
  // Rules carry the message patterns with $1 and $2, where the results above carry the filled-in
  // text.
  EXPECT_EQ(Lines[6], "['Local $1 \"$2\" is not used', 'Symbol \"$1\" is deprecated']");

  // Fingerprints survive lines moving, and accepted results are left out (the baseline holds
  // warnings; the hints stay).
  auto Fingerprints = [&] {
    // The file is read anew at each call, so the result describes the latest --sarif run.
    return RunProgram(FindInPath("python3"),
                      {"-c",
                       "import json,sys; print([r['partialFingerprints'] for r in "
                       "json.load(open(sys.argv[1]))['runs'][0]['results'] if r['level'] == 'warning'])",
                       Sarif.string()})
        .Out;
  };
  const std::string Before = Fingerprints();
  WriteProject(Dir, "p", Program({2, 4}, 5));
  ASSERT_EQ(Cc({"--sarif", Sarif.string(), "p.tpr"}, Dir).ExitCode, 0);
  EXPECT_EQ(Fingerprints(), Before);
  ASSERT_EQ(Cc({"--baseline-write", "p.tpr"}, Dir).ExitCode, 0);
  // The baseline was written without --sarif, so the log has to be made again before it can show
  // that both warnings are gone.
  ASSERT_EQ(Cc({"--sarif", Sarif.string(), "p.tpr"}, Dir).ExitCode, 0);
  EXPECT_EQ(Fingerprints(), "[]\n");
}

TEST_F(BuildServerTest, TenProjectsCompileInParallelInOrderedBlocksWithTheWorstStatus) {
  std::vector<std::string> Args{"-j", "4"};
  for (int I = 0; I < 10; ++I) {
    const std::string Name = "p" + std::to_string(I);
    // p7 does not compile; p8 and p9 share a folder, so they run one after the other.
    const fs::path Dir = Temp.Path() / (I >= 8 ? std::string("shared") : Name);
    // 1 + I % 4 gives each project that compiles exactly one warning: p3 uses Old4, p8 Old1 again.
    WriteProject(Dir, Name, I == 7 ? "program P; begin Undefined; end.\n" : Program({1 + I % 4}));
    Args.push_back((Dir / (Name + ".tpr")).string());
  }
  const TRun R = Cc(Args, Temp.Path());
  // Nine projects succeed and p7 fails, so the status of the whole run is 1.
  EXPECT_EQ(R.ExitCode, 1) << R.Out;
  const std::vector<std::string> Lines = SplitLines(R.Out);
  // Each block begins with its header and holds its own compile only, in the order given.
  int Block = -1;
  // Block counts headers from -1, so it equals the number of the project whose block is being
  // read; projects were added to Args in that same order. Lines before the first header are not
  // checked.
  for (const std::string& L : Lines) {
    if (L.rfind("== ", 0) == 0) {
      ++Block;
      EXPECT_NE(L.find("p" + std::to_string(Block) + ".tpr"), std::string::npos) << L;
    } else if (L.find("Compiling ") != std::string::npos && Block >= 0 && Block < 10) {
      EXPECT_NE(L.find("p" + std::to_string(Block) + ".tpr"), std::string::npos) << "in block " << Block << ": " << L;
    }
  }
  // Ten headers end at index 9, so a missing or extra block shows here.
  EXPECT_EQ(Block, 9) << R.Out;
  const std::regex Head(R"(project +shown +hidden +accepted +errors +status)");
  EXPECT_TRUE(std::regex_search(R.Out, Head)) << R.Out;
  EXPECT_TRUE(std::regex_search(R.Out, std::regex(R"(p7\.tpr +0 +0 +0 +[1-9] +failed \(1\))"))) << R.Out;
  EXPECT_TRUE(std::regex_search(R.Out, std::regex(R"(p3\.tpr +1 +0 +0 +0 +ok)"))) << R.Out;

  // A folder stands for its projects with --recursive, and only then.
  const TRun Found = Cc({"--check", "--recursive", "."}, Temp.Path());
  // The ten include both projects in "shared" and p7, whose failure is why the status is not
  // checked here.
  const std::vector<std::string> FoundLines = SplitLines(Found.Out);
  EXPECT_EQ(
      std::count_if(FoundLines.begin(), FoundLines.end(), [](const std::string& L) { return L.rfind("== ", 0) == 0; }),
      10)
      << Found.Out;
  const TRun Folder = Cc({"p0"}, Temp.Path());
  EXPECT_EQ(Folder.ExitCode, 1);
  EXPECT_NE(Folder.Err.find("is a folder, not a project file"), std::string::npos) << Folder.Err;
}

TEST_F(BuildServerTest, JsonIsOneVersionedObjectPerProject) {
  WriteProject(Temp.Path() / "a", "a", Program({1}));
  WriteProject(Temp.Path() / "b", "b", Program({2, 3}));
  const TRun R = Cc({"--format", "json", "a/a.tpr", "b/b.tpr"}, Temp.Path());
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::vector<std::string> Lines = SplitLines(R.Out);
  // Two lines for two projects also means that nothing else, such as a summary, is mixed into
  // standard output.
  ASSERT_EQ(Lines.size(), 2u) << R.Out;
  for (const std::string& L : Lines)
    EXPECT_EQ(L.rfind("{\"format\":\"tavrin-cc-messages\",\"version\":1,", 0), 0u) << L;
  EXPECT_NE(Lines[1].find("{\"file\":\"b.tpr\",\"line\":8,\"column\":3,\"number\":5043,\"kind\":\"warning\","
                          "\"hidden\":false,\"accepted\":false,"),
            std::string::npos)
      << Lines[1];
  // The count is of warnings, one for each of the two uses; the uncalled Old1 and Old4 add nothing
  // to it.
  EXPECT_NE(Lines[1].find("\"counts\":{\"shown\":2,\"hidden\":0,\"accepted\":0,\"errors\":0}"), std::string::npos)
      << Lines[1];
}
