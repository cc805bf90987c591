// The messages of a compile, kept with their numbers so that the project warnings it hides can
// be counted, shown in place and hidden again, or filtered anew, without compiling again. Every
// front end (terminal, script, window, tavrin-cc) presents them through this one model.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/BlockList.h"
#include "host/Compiler.h"
#include "host/MessageStore.h"
#include "host/host.h"

// Marks a hidden message where it is shown all the same; plain text, so it survives NO_COLOR.
constexpr std::string_view HiddenMarker = "[hidden] ";
// Marks a warning that the project's baseline accepts, where it is shown all the same.
constexpr std::string_view AcceptedMarker = "[accepted] ";

// The compiler's message number of an output line: "hello.tpr(8,3) Warning: (5075) ..." and
// "(3104) Compiling ..."; 0 for a line without one.
int CompilerMessageNumber(std::string_view Line);

// How many the project's settings hid: of each of the six warnings (by catalogue index), and of
// each message number the project hides beside them.
struct THiddenTally {
  std::array<int, CompilerWarningCount> Warnings{};
  std::map<int, int> Numbers;
  bool Empty() const noexcept;
};
// Names who hid how many of each, for the count line: "the project's settings (Library symbol
// 1, Parameter not used 1)"; only those above 0 are named, and an empty tally gives the name
// alone ("the project's settings", for "1 made an error by the project's settings").
using THiddenNote = std::function<std::string(const THiddenTally& Counts)>;
std::string ProjectSettingsNote(const THiddenTally& Counts);
// "hello.cfg: SYMBOL_LIBRARY 1, -vm5024 1".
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
  virtual bool Accept(const TMessageView& Message) = 0;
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
// text of a count line can change until Finish. The lines are kept once, compactly
// (TMessageStore); what a view is handed is made from them as it asks.
class TCompilerMessageLog {
public:
  // Forgets the last compile's messages; Switches false hide their warnings from now on. A
  // NotCounted reason says that the compiler hid them itself: then nothing is hidden here, since
  // what it printed all the same (a source switched one back on) is its own result.
  void Start(const std::array<bool, CompilerWarningCount>& Switches, const std::string& NotCounted = {});
  // Keeps the compiler's next line.
  TMessageView Add(std::string_view Line);
  // The compile is over: a count line that had no compiler line to stand in for comes last.
  void Finish() { FFinished = true; }
  // Filters the kept messages anew.
  void SetSwitches(const std::array<bool, CompilerWarningCount>& Switches);
  // The project's own numbers: Hidden are hidden as switched-off warnings are; Errors, which the
  // project's message file makes errors, are counted where the compiler reports them so. Kept
  // across Start; the kept messages are filtered anew.
  void SetNumbers(const std::vector<int>& Hidden, const std::vector<int>& Errors);
  // Accepts warnings from now on, after the switches have hidden theirs; kept across Start.
  // Empty: none are. Never asked about a line whose kind is not Warning.
  void SetAcceptor(std::shared_ptr<IMessageAcceptor> Acceptor) { FAcceptor = std::move(Acceptor); }
  const std::shared_ptr<IMessageAcceptor>& Acceptor() const noexcept { return FAcceptor; }
  // False: each line is kept only until the next arrives (taken into the counts, presented, then
  // forgotten), for a compile whose lines are only printed as they come: the log then holds
  // nothing a line, Messages() holds the latest line alone and the view's rows (ShownCount,
  // ShownAt, RowOf, Shown) are not kept. Set before Start; true unless told.
  void SetKeepLines(bool Keep) noexcept { FKeepLines = Keep; }
  bool KeepsLines() const noexcept { return FKeepLines; }

  // The kept lines; a view's text lasts until the next Start.
  const TMessageStore& Messages() const noexcept { return FMessages; }
  // What the log holds for its lines: the store, the index of the shown ones, recounted lines.
  std::size_t Bytes() const noexcept;
  const std::array<bool, CompilerWarningCount>& Switches() const noexcept { return FSwitches; }
  // Why the compiler hid the switched-off warnings itself; empty when this log hides and counts.
  const std::string& NotCounted() const noexcept { return FNotCounted; }
  // The line that says so, first of all; WithHidden adds that none are kept to show.
  std::optional<TShownMessage> NotCountedLine(bool WithHidden) const;
  const std::array<int, CompilerWarningCount>& HiddenCounts() const noexcept { return FTally.Warnings; }
  // How many of each project-hidden number the last compile hid.
  const std::map<int, int>& HiddenNumberCounts() const noexcept { return FTally.Numbers; }
  int HiddenCount() const noexcept { return FHidden; }
  // The compiler's errors that the project's message file made so.
  int MadeErrors() const noexcept { return FMadeErrors; }
  // The compiler's warnings that are neither hidden nor accepted.
  int ShownWarnings() const noexcept { return FShownWarnings; }
  int AcceptedCount() const noexcept { return FAccepted; }
  // The shown lines that are the compiler's own error verdict ("Error: (" or "Fatal: ("), other
  // than those that only report that it stops.
  int OwnErrors() const noexcept { return FOwnErrors; }

  // "4 warnings; 2 hidden by " + Note + "; 3 accepted by hello.wbl", then "; 1 made an error by "
  // + Note; empty when nothing is hidden, accepted or made an error.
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
  TMessageStore FMessages;
  std::array<bool, CompilerWarningCount> FSwitches{true, true, true, true, true, true};
  std::string FNotCounted;
  bool FFinished = false;
  // Kept as the lines arrive.
  TBlockList<std::uint32_t, 1024> FShownIndex;     // the messages not hidden, in order
  std::vector<int> FHiddenNumbers, FErrorNumbers;  // sorted
  THiddenTally FTally;
  int FHidden = 0;
  int FShownWarnings = 0;
  int FMadeErrors = 0;
  int FAccepted = 0;
  int FOwnErrors = 0;
  bool FKeepLines = true;
  std::shared_ptr<IMessageAcceptor> FAcceptor;
  bool FHasCompilerCount = false;  // the compiler printed its own count line
  // Hints and notes shown and hidden so far: the compiler's "(1022) 2 hint(s) issued" counts
  // those it printed, so one the IDE hid is taken out of it, as the compiler told -vm does.
  std::array<int, 2> FShownMinor{}, FHiddenMinor{};
  std::map<std::size_t, std::string> FRecounted;  // index: the compiler's count line as it shows

  bool HidesMessage(const TMessageView& M) const;
  // A hint or note count line that counts one the IDE hid: its text anew, or hidden when none
  // is left. False for any other line.
  bool Recount(std::size_t Index);
  // Forgets every count and the shown index, for a new start or a filtering anew.
  void ResetCounts();
  void Refilter();
  // Takes message Index, just kept or filtered anew, into the counts and the index.
  void Count(std::size_t Index);
  // Decides whether message Index is hidden and accepted, then counts it.
  void Verdict(std::size_t Index);
  std::size_t Leading() const noexcept { return FNotCounted.empty() ? 0 : 1; }
  bool HasTrailingCount() const noexcept {
    return FFinished && !FHasCompilerCount && FHidden + FAccepted + FMadeErrors > 0;
  }
  bool Accepts(const TMessageView& M) const;
};

// Starts Log for a compile of Request and returns the request the compiler is to be given:
// where AssessCompile finds that hiding here might not give the compiler's own result, the
// compiler hides the switched-off warnings and the log says why it counts none (that line goes
// to OnShown). The first half of RunCompilerLogged, for a compile that runs beside the IDE.
TCompileRequest StartLoggedCompile(const TCompileRequest& Request, TCompilerMessageLog& Log, bool WithHidden,
                                   const std::function<void(const TShownMessage&)>& OnShown);

// Runs the compiler with Request, keeping its messages in Log (started with the request's
// switches and finished at the end) and handing OnShown each line as it is to be shown. Where
// AssessCompile finds that hiding them here might not give the compiler's own result, the
// compiler hides the switched-off warnings and the log says why it counts none. OnAdded, when
// given, is handed each compiler line as the log keeps it, hidden or not, its verdict made.
TCompileResult RunCompilerLogged(const TCompileRequest& Request, TCompilerMessageLog& Log, bool WithHidden,
                                 const THiddenNote& Note, const std::function<void(const TShownMessage&)>& OnShown,
                                 const std::function<void(const TMessageView&)>& OnAdded = {});
