/*
 * Turns the command line into a TOptions or throws EUsageError, and holds the help text.
 * ParseCommandLine walks the arguments once, from left to right: Is recognises options that take a
 * value, ValueOf fetches the value and may consume the next argument, and what is not an option
 * becomes a project. Rules that involve several options are checked after the loop, so the order
 * in which options are given does not matter to them. When an option with a value is repeated, the
 * last one wins.
 */
#include "app/tavrin-cc/Options.h"

#include <cerrno>
#include <cstdlib>

// Nothing ties this text to the code, so a change to an option, a default or a warning name has to
// be made here too. The 10 seconds, for instance, repeat the initial value of
// TOptions::LockTimeout.
const char* const Usage =
    "Usage: tavrin-cc [OPTION]... [--] PROJECT...\n"
    "       tavrin-cc --check [--recursive] [--] PROJECT...\n"
    "Compiles the project PROJECT (its main file, \"hello.tpr\"; a name without an extension gets\n"
    "\".tpr\") with the Free Pascal compiler \"fpc\", using the switches in the project's .cfg file\n"
    "beside it (\"hello.cfg\"). A line \"-w-NAME\" there hides one warning; the names are\n"
    "SYMBOL_DEPRECATED, SYMBOL_LIBRARY, SYMBOL_PLATFORM, UNIT_LIBRARY, UNIT_PLATFORM and\n"
    "UNIT_DEPRECATED. Every other line is passed on to the compiler as one switch. The program\n"
    "and its units go to the folder \"out\" beside the main file. When warnings are hidden, the\n"
    "compiler's count of warnings is replaced by one that says how many each line hid. Where a\n"
    "source's {$WARN} or {$WARNINGS}, a -Sew in any configuration the compiler reads, or a -Fr\n"
    "could decide about them, the compiler hides them itself and a first line says why.\n"
    "\n"
    "Before compiling it compares the .cfg's \"-w-\" lines with the section [Warnings] of the\n"
    "project's .tof and warns when they disagree, as a save that was cut short leaves them.\n"
    "\n"
    "A baseline \"hello.wbl\" beside the project lists accepted warnings (by file, number and\n"
    "text, with a count): they are left out and counted as accepted.\n"
    "\n"
    "  -B, --build   recompile every unit, not only those that changed\n"
    "      --show-hidden  print the hidden and the accepted warnings too, marked\n"
    "      --check   only compare the .cfg with the .tof: exit 0 when they agree, 1 when not\n"
    "      --baseline-write  rebuild and write the warnings shown into the project's .wbl\n"
    "      --baseline-prune  rebuild and take out of the .wbl what matched nothing; never adds\n"
    "      --fail-on-new     exit 1 when a warning is shown that the baseline does not accept\n"
    "      --werror  make every shown warning an error for this run (-Sew)\n"
    "      --lock-timeout SECONDS  wait at most this long (default 10, 0: not at all) while\n"
    "                another process saves the project, then give up with exit status 1\n"
    "      --sarif FILE      also write the results as SARIF 2.1.0 into FILE\n"
    "      --format FORMAT   text (the default) or json: one JSON object per project a line\n"
    "  -j, --jobs N  compile N projects at once (default: one per processor)\n"
    "  -r, --recursive   a folder among the projects stands for the .tpr files under it\n"
    "  -h, --help    show this help and exit\n"
    "      --version show the version and exit\n"
    "\n"
    "With several projects each one's output is a block of its own, in the order given, and a\n"
    "table ends it. Projects that share an output or a source folder are compiled one after\n"
    "another.\n"
    "\n"
    "Exit status: the compiler's (0 when it succeeded; 1, naming the signal, when a signal ended\n"
    "it), 2 for a wrong command line, 1 for any other error; with --check 0 or 1 as above; with\n"
    "several projects the worst of them.\n";

namespace {

// The value of an option that takes one: the next argument, or after "=".
std::string ValueOf(const std::string& Arg, const std::string& Name, int& I, int Argc, char** Argv) {
  // Relies on Is having matched Arg already, so only the character after the name needs a look.
  // "--format=json" has "=" at index 8 and yields "json"; "--sarif=" yields an empty string, which
  // the caller has to judge.
  if (Arg.size() > Name.size() && Arg[Name.size()] == '=') return Arg.substr(Name.size() + 1);
  if (I + 1 >= Argc) throw EUsageError(Format("\"%s\" needs a value", {Name}));
  return Argv[++I];
}

// "--lock-timeout 2.5": seconds, a number from 0 to a day.
std::chrono::milliseconds LockTimeoutOf(const std::string& Value) {
  char* End = nullptr;
  errno = 0;
  const double Seconds = Value.empty() ? -1 : std::strtod(Value.c_str(), &End);
  // The order of the tests matters: for an empty Value, End is still null and must not be
  // followed. "10s" fails because strtod stops at the "s". The range is written as a negated
  // condition so that NaN, for which every comparison is false, is refused too.
  if (Value.empty() || errno != 0 || *End != '\0' || !(Seconds >= 0 && Seconds <= 86400))
    throw EUsageError(Format("--lock-timeout takes seconds from 0 to 86400, not \"%s\"", {Value}));
  // 2.5 becomes 2500 ms. Fractions of a millisecond are cut off, so 0.0004 becomes 0, which means
  // not waiting at all.
  return std::chrono::milliseconds(static_cast<long long>(Seconds * 1000));
}

bool Is(const std::string& Arg, const std::string& Name) {
  // Accepts the bare name or, for long options only, the name followed by "=". Requiring the "="
  // keeps "--formats" from passing as "--format".
  return Arg == Name || (Arg.rfind(Name + "=", 0) == 0 && Name.rfind("--", 0) == 0);
}

}  // namespace

TOptions ParseCommandLine(int Argc, char** Argv) {
  // Starts from the defaults in TOptions, so an option that is not given keeps its initial value.
  // KeepLines is not touched here.
  TOptions Options;
  bool OptionsEnded = false;
  for (int I = 1; I < Argc; ++I) {
    const std::string Arg = Argv[I];
    // A lone "-" is too short to be an option and is taken as a project name. After "--"
    // everything is a project, which is how a name starting with "-" can be given.
    if (!OptionsEnded && Arg.size() > 1 && Arg[0] == '-') {
      if (Arg == "--")
        OptionsEnded = true;
      else if (Arg == "--help" || Arg == "-h")
        Options.Help = true;
      else if (Arg == "--version")
        Options.Version = true;
      else if (Arg == "-B" || Arg == "--build")
        Options.Build = true;
      else if (Arg == "--show-hidden")
        Options.ShowHidden = true;
      else if (Arg == "--check")
        Options.Check = true;
      else if (Arg == "--baseline-write")
        Options.BaselineWrite = true;
      else if (Arg == "--baseline-prune")
        Options.BaselinePrune = true;
      else if (Arg == "--fail-on-new")
        Options.FailOnNew = true;
      else if (Arg == "--werror")
        Options.Werror = true;
      else if (Arg == "--recursive" || Arg == "-r")
        Options.Recursive = true;
      else if (Is(Arg, "--sarif")) {
        Options.Sarif = ValueOf(Arg, "--sarif", I, Argc, Argv);
        // An empty Sarif means that no file is wanted, so "--sarif=" would otherwise switch the
        // output off without a word.
        if (Options.Sarif.empty()) throw EUsageError("\"--sarif\" needs a file name");
      } else if (Is(Arg, "--lock-timeout")) {
        Options.LockTimeout = LockTimeoutOf(ValueOf(Arg, "--lock-timeout", I, Argc, Argv));
      } else if (Is(Arg, "--format")) {
        const std::string Value = ValueOf(Arg, "--format", I, Argc, Argv);
        if (Value == "text")
          Options.Format = ofText;
        else if (Value == "json")
          Options.Format = ofJson;
        else
          throw EUsageError(Format("\"--format\" is text or json, not \"%s\"", {Value}));
      } else if (Is(Arg, "--jobs") || Arg == "-j" || (Arg.rfind("-j", 0) == 0 && Arg.size() > 2)) {
        // Four spellings arrive here: "-j4", "-j 4", "--jobs 4" and "--jobs=4". Only the first
        // carries its number directly behind the letter; the others go through ValueOf.
        std::string Value;
        if (Arg.rfind("-j", 0) == 0 && Arg.size() > 2)
          Value = Arg.substr(2);
        else
          Value = ValueOf(Arg, Arg == "-j" ? "-j" : "--jobs", I, Argc, Argv);
        // 0 is refused because in TOptions it stands for "one per processor"; that default is had
        // by leaving the option out.
        if (!TryStrToInt(Value, Options.Jobs) || Options.Jobs < 1)
          throw EUsageError(Format("\"%s\" needs a number of jobs of 1 or more, not \"%s\"", {Arg, Value}));
      } else
        throw EUsageError(Format("Unknown option \"%s\"", {Arg}));
      // Keeps a handled option from falling through to the project list.
      continue;
    }
    if (Arg.empty()) throw EUsageError("A project name is empty");
    Options.Projects.push_back(Arg);
  }
  // Help and version need no project, so they leave before the checks below. A faulty argument
  // anywhere on the line has still been reported by then, as the loop reads all of them first.
  if (Options.Help || Options.Version) return Options;
  if (Options.Projects.empty()) throw EUsageError("No project given");
  // One writes the baseline anew from the warnings shown, the other only takes entries out of the
  // existing one, so a single run cannot do both.
  if (Options.BaselineWrite && Options.BaselinePrune)
    throw EUsageError("\"--baseline-write\" and \"--baseline-prune\" cannot be given together");
  // A check ends after comparing the settings, before any compile, so these options would have no
  // results to work on; refusing them is clearer than ignoring them.
  if (Options.Check && (Options.BaselineWrite || Options.BaselinePrune || !Options.Sarif.empty() || Options.Werror))
    throw EUsageError("\"--check\" compiles nothing: it takes no baseline, SARIF or --werror option");
  return Options;
}
