/*
 * Writes the result of a project as a single line of JSON, with the compiler's messages as objects
 * inside it. While a compile runs, TJsonMessages::Add turns messages into objects through
 * MessageJson and spools them, because the status and exit code that precede them in the document
 * are known only at the end. WriteProjectJson then sends the head, the spooled or kept messages
 * and the counts to Sink, in that order. Text taken from the run goes through JsonString, which
 * escapes line breaks and so keeps the document on one line.
 */
#include "app/tavrin-cc/Json.h"

#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at S[I], or 0.
std::size_t Utf8Length(std::string_view S, std::size_t I) {
  const auto B = static_cast<unsigned char>(S[I]);
  // The high bits of the lead byte give the length: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is 14,
  // so 3. A continuation byte in lead position, such as 0xA9, gives 0, as does a sequence cut off
  // by the end of S.
  std::size_t N = B < 0x80 ? 1 : (B >> 5) == 6 ? 2 : (B >> 4) == 14 ? 3 : (B >> 3) == 30 ? 4 : 0;
  if (N == 0 || I + N > S.size()) return 0;
  for (std::size_t K = 1; K < N; ++K)
    if ((static_cast<unsigned char>(S[I + K]) >> 6) != 2) return 0;
  return N;
}

}  // namespace

std::string JsonString(std::string_view S) {
  std::string Out = "\"";
  for (std::size_t I = 0; I < S.size();) {
    const char C = S[I];
    const std::size_t N = Utf8Length(S, I);
    if (N == 0) {
      Out += "\\ufffd";
      ++I;
      continue;
    }
    if (N > 1) {
      Out.append(S.substr(I, N));
      I += N;
      continue;
    }
    ++I;
    switch (C) {
      case '"':
        Out += "\\\"";
        break;
      case '\\':
        Out += "\\\\";
        break;
      case '\n':
        Out += "\\n";
        break;
      case '\t':
        Out += "\\t";
        break;
      case '\r':
        Out += "\\r";
        break;
      default:
        if (static_cast<unsigned char>(C) < 0x20) {
          char Buffer[8];
          std::snprintf(Buffer, sizeof Buffer, "\\u%04x", static_cast<unsigned>(C));
          Out += Buffer;
        } else {
          Out += C;
        }
    }
  }
  return Out + "\"";
}

namespace {

// One message's object; empty for a line that is none (the compiler's banner and the like).
std::string MessageJson(const TCompilerMessage& M) {
  const std::string Kind = LineKind(M.Text);
  if (Kind.empty() && M.Number == 0) return {};
  std::string File;
  int Line = 0, Column = 0;
  // LinePlace may have filled File before it returns false, so the fields below go by Placed and
  // not by the values. A place without a column, as in "a.pas(12) Error:", leaves Column at 0,
  // which is written as null.
  const bool Placed = LinePlace(M.Text, File, Line, Column);
  std::string J = "{\"file\":" + (Placed ? JsonString(File) : std::string("null"));
  J += ",\"line\":" + (Placed ? std::to_string(Line) : std::string("null"));
  J += ",\"column\":" + (Placed && Column > 0 ? std::to_string(Column) : std::string("null"));
  J += ",\"number\":" + (M.Number > 0 ? std::to_string(M.Number) : std::string("null"));
  J += ",\"kind\":" + JsonString(Kind.empty() ? "info" : Kind);
  J += std::string(",\"hidden\":") + (M.Hidden ? "true" : "false");
  J += std::string(",\"accepted\":") + (M.Accepted ? "true" : "false");
  return J + ",\"text\":" + JsonString(M.Text) + "}";
}

}  // namespace

void TJsonMessages::Add(const TCompilerMessage& M) {
  const std::string J = MessageJson(M);
  // Leaving before FFirst is touched keeps a skipped line from producing a stray comma.
  if (J.empty()) return;
  if (!FFirst) FSpool.Write(",");
  FFirst = false;
  FSpool.Write(J);
}

void WriteProjectJson(const TProjectRun& Run, const std::function<void(std::string_view)>& Sink) {
  std::string J = "{\"format\":\"tavrin-cc-messages\",\"version\":" + std::to_string(MessagesJsonVersion);
  // MainFile is still empty when the given name could not be resolved to a path.
  J += ",\"project\":" + JsonString(Run.MainFile.empty() ? Run.Given : Run.MainFile);
  J += ",\"status\":" + JsonString(Run.Status) + ",\"exitCode\":" + std::to_string(Run.ExitCode);
  J += ",\"messages\":[";
  if (Run.Json) {
    Sink(J);
    J.clear();
    Run.Json->CopyTo(Sink);
  } else if (Run.Log.KeepsLines()) {
    bool First = true;
    for (const TMessageView View : Run.Log.Messages()) {
      const std::string M = MessageJson(View.Copy());
      if (M.empty()) continue;
      if (!First) J += ",";
      First = false;
      J += M;
    }
  }
  J += "],\"counts\":{\"shown\":" + std::to_string(Run.Log.ShownWarnings()) +
       ",\"hidden\":" + std::to_string(Run.Log.HiddenCount()) +
       ",\"accepted\":" + std::to_string(Run.Log.AcceptedCount()) + ",\"errors\":" + std::to_string(Run.Errors) + "}";
  J += ",\"hiddenByCompiler\":" +
       (Run.Log.NotCounted().empty() ? std::string("null") : JsonString(Run.Log.NotCounted()));
  Sink(J + "}\n");
}
