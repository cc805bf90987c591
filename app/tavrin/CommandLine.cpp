/*
 * Reads the arguments from left to right into a TTavrinOptions, then checks which options exclude
 * or need each other. Those checks wait until all arguments are read, so the order of options does
 * not matter to them. Args must not include the program's own name, which would be taken for the
 * project. A repeated option keeps its last value, while a second project is an error.
 */
#include "app/tavrin/CommandLine.h"

TTavrinOptions ParseCommandLine(const std::vector<std::string>& Args) {
  TTavrinOptions O;
  auto Value = [&](size_t& I, const std::string& Flag) -> std::string {
    if (I + 1 >= Args.size()) throw ECommandLine("Option " + Flag + " needs a value");
    return Args[++I];
  };
  for (size_t I = 0; I < Args.size(); ++I) {
    const std::string& A = Args[I];
    if (A == "--script") {
      O.Script = Value(I, A);
    } else if (A == "--hex-prefix") {
      O.HexPrefix = Value(I, A);
    } else if (A == "--package") {
      O.Package = Value(I, A);
    } else if (A == "--no-package") {
      O.NoPackage = true;
    } else if (A == "--no-options-item") {
      O.NoOptionsItem = true;
    } else if (A == "--snapshot") {
      O.Snapshot = Value(I, A);
      O.SnapshotFile = Value(I, A);
    } else if (A == "--pictures") {
      O.Pictures = Value(I, A);
    } else if (A == "--gui") {
      O.Gui = true;
    } else if (A == "--screenshots") {
      O.Screenshots = Value(I, A);
    } else if (A == "--help" || A == "-h") {
      // Reading goes on after this, so a faulty argument further along still throws.
      O.Help = true;
    } else if (A == "--version") {
      O.Version = true;
    } else if (!A.empty() && A[0] == '-' && A != "-") {
      // A lone "-" and an empty argument are not options; they fall through and count as the
      // project.
      throw ECommandLine("Unknown option \"" + A + "\"");
    } else if (O.Project) {
      throw ECommandLine("Unexpected argument \"" + A + "\": only one project can be opened");
    } else {
      O.Project = A;
    }
  }
  if (O.Package && O.NoPackage) throw ECommandLine("--package and --no-package exclude each other");
  if (O.Pictures && !O.Script) throw ECommandLine("--pictures draws the dialogs of a script: it needs --script");
  if (O.Gui && O.Script) throw ECommandLine("--gui and --script exclude each other");
  if (O.Screenshots && !O.Project) throw ECommandLine("--screenshots needs a project to show");
  return O;
}

// The parser does not use this text, so a new option must be added in both places.
std::string UsageText() {
  return "Usage: tavrin [OPTIONS] [PROJECT]\n"
         "The Tavrin 6 IDE. Without --script or --gui it runs on the terminal.\n"
         "\n"
         "  --gui                run in a desktop window\n"
         "  --script FILE        run a session script (\"-\" reads standard input)\n"
         "  --hex-prefix TEXT    prefix for hexadecimal numbers (default \"$\")\n"
         "  --package PATH       load this package instead of the warnings package\n"
         "  --no-package         load no package\n"
         "  --no-options-item    build the Project menu without \"Options...\"\n"
         "  --snapshot CLASS FILE.svg\n"
         "                       draw a form of a loaded package (or of the IDE) as SVG\n"
         "  --pictures FOLDER    with --script: draw each dialog the script opens, as it is\n"
         "                       first shown, into FOLDER/NAME.svg\n"
         "  --screenshots FOLDER draw the window with PROJECT and the package's dialogs\n"
         "                       into FOLDER as PNG pictures\n"
         "  --help, --version\n";
}
