// The messages of a compile, kept with their numbers so that the project warnings it hides can
// be counted, shown in place and hidden again, or filtered anew, without compiling again. Every
// front end (terminal, script, window, tavrin-cc) presents them through this one model.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Compiler.h"
#include "host/host.h"

// Marks a hidden message where it is shown all the same; plain text, so it survives NO_COLOR.
constexpr std::string_view HiddenMarker = "[hidden] ";
// Marks a warning that the project's baseline accepts, where it is shown all the same.
constexpr std::string_view AcceptedMarker = "[accepted] ";

// The compiler's message number of an output line: "hello.tpr(8,3) Warning: (5075) ..." and
// "(3104) Compiling ..."; 0 for a line without one.
int CompilerMessageNumber(std::string_view Line);

// Names who hid how many of each warning, for the count line: "the project's settings (Library
// symbol 1, Platform unit 1)". Counts are by catalogue index; only those above 0 are named.
using THiddenNote = std::function<std::string(const std::array<int, CompilerWarningCount>& Counts)>;
std::string ProjectSettingsNote(const std::array<int, CompilerWarningCount>& Counts);
// "hello.cfg: SYMBOL_LIBRARY 1, UNIT_PLATFORM 1".
THiddenNote ConfigFileNote(const std::string& ConfigFileName);

// One line as a front end shows it.
struct TShownMessage {
  std::string Text;       // with HiddenMarker in front of a hidden message
  bool Hidden = false;    // shown only in the peek: hidden, or accepted
  int Index = -1;         // in Messages(); -1 for the count line added after the last message
  bool Accepted = false;  // with AcceptedMarker in front
};

// Decides which of a compile's shown warnings are accepted, in the order they come, so that it
// can count them off: Restart comes before the first of a compile and of each filtering anew.
class IMessageAcceptor {
public:
  virtual ~IMessageAcceptor() = default;
  virtual void Restart() = 0;
  virtual bool Accept(const TCompilerMessage& Message) = 0;
  // Who accepts, for the count line: "hello.wbl".
  virtual std::string Name() const = 0;
};

// Says once why the compiler hid the switched-off warnings itself: "hidden warnings not counted:
// " + the reason.
constexpr std::string_view NotCountedLead = "hidden warnings not counted: ";

// The rows a view shows are, in order: the not-counted line (when the compiler hid the warnings
// itself), the kept messages (the hidden ones only in the peek, WithHidden), and the count line
// that comes after the last message (once finished, when the compiler printed none to replace).
// The counts and the index of the shown messages are kept as lines arrive, so that a view asks
// for its row count and for the rows in sight without the log visiting every message:
// ShownCount and ShownAt cost O(1), RowOf O(log n); only SetSwitches goes over all of them.
// Between a Start and the next Start or SetSwitches rows are only ever added at the end; the
// text of a count line can change until Finish.
class TCompilerMessageLog {
public:
  // Forgets the last compile's messages; Switches false hide their warnings from now on. A
  // NotCounted reason says that the compiler hid them itself: then nothing is hidden here, since
  // what it printed all the same (a source switched one back on) is its own result.
  void Start(const std::array<bool, CompilerWarningCount>& Switches, const std::string& NotCounted = {});
  // Keeps the compiler's next line.
  const TCompilerMessage& Add(const std::string& Line);
  // The compile is over: a count line that had no compiler line to stand in for comes last.
  void Finish() { FFinished = true; }
  // Filters the kept messages anew.
  void SetSwitches(const std::array<bool, CompilerWarningCount>& Switches);
  // Accepts warnings from now on, after the switches have hidden theirs; kept across Start.
  // Empty: none are. Never asked about a line whose kind is not Warning.
  void SetAcceptor(std::shared_ptr<IMessageAcceptor> Acceptor) { FAcceptor = std::move(Acceptor); }
  const std::shared_ptr<IMessageAcceptor>& Acceptor() const noexcept { return FAcceptor; }

  const std::vector<TCompilerMessage>& Messages() const noexcept { return FMessages; }
  const std::array<bool, CompilerWarningCount>& Switches() const noexcept { return FSwitches; }
  // Why the compiler hid the switched-off warnings itself; empty when this log hides and counts.
  const std::string& NotCounted() const noexcept { return FNotCounted; }
  // The line that says so, first of all; WithHidden adds that none are kept to show.
  std::optional<TShownMessage> NotCountedLine(bool WithHidden) const;
  const std::array<int, CompilerWarningCount>& HiddenCounts() const noexcept { return FHiddenCounts; }
  int HiddenCount() const noexcept { return FHidden; }
  // The compiler's warnings that are neither hidden nor accepted.
  int ShownWarnings() const noexcept { return FShownWarnings; }
  int AcceptedCount() const noexcept { return FAccepted; }

  // "4 warnings; 2 hidden by " + Note + "; 3 accepted by hello.wbl"; empty when nothing is hidden
  // or accepted.
  std::string CountLine(const THiddenNote& Note) const;
  // How Message shows: nothing when hidden (unless WithHidden), the count line in place of the
  // compiler's own when something is hidden. For printing lines as they arrive.
  std::optional<TShownMessage> Present(std::size_t Index, bool WithHidden, const THiddenNote& Note) const;
  // The count line that comes after the last message, once finished, when the compiler printed
  // none to replace.
  std::optional<TShownMessage> TrailingCountLine(const THiddenNote& Note) const;

  // The view's rows, one at a time (see above). Row must be below ShownCount(WithHidden).
  std::size_t ShownCount(bool WithHidden) const noexcept;
  TShownMessage ShownAt(std::size_t Row, bool WithHidden, const THiddenNote& Note) const;
  // The row that kept message Index shows on, or -1 where it does not show (hidden, not peeking).
  int RowOf(std::size_t Index, bool WithHidden) const;
  // Every row as shown, for printing them all.
  std::vector<TShownMessage> Shown(bool WithHidden, const THiddenNote& Note) const;

private:
  std::vector<TCompilerMessage> FMessages;
  std::array<bool, CompilerWarningCount> FSwitches{true, true, true, true, true, true};
  std::string FNotCounted;
  bool FFinished = false;
  // Kept as the lines arrive.
  std::vector<std::size_t> FShownIndex;  // the messages not hidden, in order
  std::array<int, CompilerWarningCount> FHiddenCounts{};
  int FHidden = 0;
  int FShownWarnings = 0;
  int FAccepted = 0;
  std::shared_ptr<IMessageAcceptor> FAcceptor;
  bool FHasCompilerCount = false;  // the compiler printed its own count line

  bool HidesMessage(const TCompilerMessage& M) const;
  // Takes message Index, just kept or filtered anew, into the counts and the index.
  void Count(std::size_t Index);
  std::size_t Leading() const noexcept { return FNotCounted.empty() ? 0 : 1; }
  bool HasTrailingCount() const noexcept { return FFinished && !FHasCompilerCount && FHidden + FAccepted > 0; }
  bool Accepts(const TCompilerMessage& M) const;
};

// Runs the compiler with Request, keeping its messages in Log (started with the request's
// switches and finished at the end) and handing OnShown each line as it is to be shown. Where
// AssessCompile finds that hiding them here might not give the compiler's own result, the
// compiler hides the switched-off warnings and the log says why it counts none.
TCompileResult RunCompilerLogged(const TCompileRequest& Request, TCompilerMessageLog& Log, bool WithHidden,
                                 const THiddenNote& Note, const std::function<void(const TShownMessage&)>& OnShown);
