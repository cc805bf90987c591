/*
 * Runs one compile as a child process and passes each line it prints through the messages log to
 * the front end's handler. The caller alternates Wait and Poll until Poll returns false. That last
 * Poll, or Stop, finishes the log and freezes the elapsed time.
 */
#include "host/CompileJob.h"

namespace {
// The compiler's messages that say which step it is at.
constexpr int CompilingNumber = 3104;
constexpr int LinkingNumber = 9015;
}  // namespace

std::string CompilerActivity(const std::string& Line) {
  const int Number = CompilerMessageNumber(Line);
  if (Number != CompilingNumber && Number != LinkingNumber) return {};
  // In "(3104) Compiling audience.pas" the match is at 5, so the text from 7 on is returned.
  const std::size_t Close = Line.find(") ");
  return Close == std::string::npos ? std::string() : Line.substr(Close + 2);
}

TCompileJob::TCompileJob(const TCompileRequest& Request, TCompilerMessageLog& Log, THiddenNote Note,
                         std::function<void(const TShownMessage&)> OnShown)
    : FLog(Log), FNote(std::move(Note)), FOnShown(std::move(OnShown)), FStart(std::chrono::steady_clock::now()) {
  // The arguments below must come from the request returned here, not from Request itself.
  const TCompileRequest Asked = StartLoggedCompile(Request, Log, false, FOnShown);
  const std::string Folder = PrepareCompile(Asked);
  // The log keeps the lines: the process need not keep them too.
  FChild = std::make_unique<TCompilerProcess>(CompilerArguments(Asked), Folder, Asked.Output, false);
}

bool TCompileJob::Poll() {
  if (FEnded) return false;
  const bool More = FChild->Poll([this](const std::string& Line) {
    if (std::string Activity = CompilerActivity(Line); !Activity.empty()) FDoing = std::move(Activity);
    FLog.Add(Line);
    // The line just added is the log's last, hence size - 1.
    if (std::optional<TShownMessage> Shown = FLog.Present(FLog.Messages().size() - 1, false, FNote))
      if (FOnShown) FOnShown(*Shown);
  });
  if (!More) Finish();
  return More;
}

void TCompileJob::Wait(int TimeoutMs) {
  if (!FEnded) FChild->Wait(TimeoutMs);
}

void TCompileJob::Stop() {
  if (FEnded) return;
  FStopped = true;
  FChild->Stop();
  // Later Polls return false at once, so Finish never runs and no trailing count line is shown
  // after a stop.
  FEnded = true;
  FEnd = std::chrono::steady_clock::now();
  FLog.Finish();
}

void TCompileJob::Finish() {
  FEnded = true;
  FEnd = std::chrono::steady_clock::now();
  FLog.Finish();
  if (std::optional<TShownMessage> Count = FLog.TrailingCountLine(FNote))
    if (FOnShown) FOnShown(*Count);
}

double TCompileJob::Seconds() const {
  return std::chrono::duration<double>((FEnded ? FEnd : std::chrono::steady_clock::now()) - FStart).count();
}
