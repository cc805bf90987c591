/*
 * Turns compiler messages into SARIF result objects and assembles them behind a head into one log.
 * Results are spooled as comma-separated JSON as the messages come, because the rules and base
 * folders that stand before them in the document are known only after the runs. WriteSarifLog
 * merges the runs' message numbers into one rules list, writes the head, then copies each spool
 * after it. Add must see a run's messages in their printed order, since equal ones are told apart
 * only by how many came before.
 */
#include "app/tavrin-cc/Sarif.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "app/tavrin-cc/Json.h"
#include "host/Compiler.h"
#include "rtl/AtomicFile.h"
#include "rtl/FileContext.h"

namespace {

// A URI's path: every byte but the unreserved ones and "/" percent-encoded.
std::string UriPath(const std::string& Path) {
  std::string Out;
  for (const char C : Path) {
    const auto B = static_cast<unsigned char>(C);
    // B rather than C goes to isalnum, which is undefined for a negative char. A space becomes
    // "%20", and a two-byte UTF-8 letter becomes two escapes.
    if (std::isalnum(B) || C == '-' || C == '.' || C == '_' || C == '~' || C == '/') {
      Out += C;
    } else {
      char Buffer[4];
      std::snprintf(Buffer, sizeof Buffer, "%%%02X", B);
      Out += Buffer;
    }
  }
  return Out;
}

// FNV-1a, 64 bits: a stable digest, not a secret.
std::uint64_t Fnv(const std::string& S) {
  std::uint64_t H = 14695981039346656037ull;
  for (const char C : S) {
    // The product wraps modulo 2^64 by design. Changing the constants or this order changes every
    // fingerprint, so known results would look new.
    H ^= static_cast<unsigned char>(C);
    H *= 1099511628211ull;
  }
  return H;
}

std::string Digest(const std::string& S) {
  // Sixteen hex digits, zero-padded, and the terminator.
  char Buffer[17];
  std::snprintf(Buffer, sizeof Buffer, "%016llx", static_cast<unsigned long long>(Fnv(S)));
  return Buffer;
}

std::string RuleId(int Number) { return "FPC" + std::to_string(Number); }

}  // namespace

TSarifResults::TSarifResults(const TProjectRun& Run, bool WithHidden)
    : FBase(Run.SarifBase),
      FFolder(Run.Folder),
      FSwitches(Run.Switches),
      FAcceptedBy("accepted by " + (Run.Baseline ? Run.Baseline->Name() : std::string("the baseline"))),
      FWithHidden(WithHidden) {}

void TSarifResults::Add(const TCompilerMessage& M) {
  const std::string Kind = LineKind(M.Text);
  if (Kind.empty() || M.Number == 0) return;
  if ((M.Hidden || M.Accepted) && !FWithHidden) return;
  // Noted only past the filters above, so a number whose messages were all left out gets no rule.
  FNumbers.insert(M.Number);
  std::string File;
  int Line = 0, Column = 0;
  const bool Placed = LinePlace(M.Text, File, Line, Column);
  std::string Key;
  // The key holds no line or column, so it survives moved lines. Its file also replaces the
  // printed one in the location below.
  if (const std::optional<TBaselineKey> K = BaselineKeyOf(M.Text, FFolder, FSwitches)) {
    Key = K->File + "\t" + std::to_string(K->Number) + "\t" + K->Text;
    File = K->File;
  } else {
    // The search starts at ": (" to skip the ")" of the place: "u.pas(12,3) Warning: (5023) Some
    // text" yields "Some text". With no such mark the whole line is used.
    const std::size_t Close = M.Text.find(") ", M.Text.find(": ("));
    Key = File + "\t" + std::to_string(M.Number) + "\t" +
          (Close == std::string::npos ? M.Text : M.Text.substr(Close + 2));
  }
  // A new key starts at 0, so the first of two equal messages is hashed with 0 and the second with
  // 1. Without this both would share a fingerprint.
  const int Occurrence = FSeen[Fnv(Key)]++;
  const std::size_t Close = M.Text.find(") ", M.Text.find(": ("));
  const std::string Text = Close == std::string::npos ? M.Text : M.Text.substr(Close + 2);
  // SARIF has no level "hint", so hints are reported as "note".
  std::string R = "{\"ruleId\":" + JsonString(RuleId(M.Number)) +
                  ",\"level\":" + JsonString(Kind == "hint" ? "note" : Kind) +
                  ",\"message\":{\"text\":" + JsonString(Text) + "}";
  if (Placed) {
    R += ",\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":" + JsonString(UriPath(File)) +
         ",\"uriBaseId\":" + JsonString(FBase) + "},\"region\":{\"startLine\":" + std::to_string(Line);
    // SARIF columns count from 1, so a line without a column leaves the property out.
    if (Column > 0) R += ",\"startColumn\":" + std::to_string(Column);
    R += "}}}]";
  }
  R += ",\"partialFingerprints\":{\"tavrinWarning/v1\":" + JsonString(Digest(Key + "\t" + std::to_string(Occurrence))) +
       "}";
  // For a message both accepted and hidden, the baseline's justification wins.
  if (M.Hidden || M.Accepted)
    R += ",\"suppressions\":[{\"kind\":\"external\",\"justification\":" +
         JsonString(M.Accepted ? FAcceptedBy : std::string("hidden by the project's settings")) + "}]";
  R += "}";
  // The comma goes before each result but the first, so the spool can be pasted between "[" and
  // "]" as it is. FFirst also answers Empty().
  if (!FFirst) FSpool.Write(",");
  FFirst = false;
  FSpool.Write(R);
}

void WriteSarifLog(const std::string& FileName, const std::vector<const TProjectRun*>& Runs, const TSarifTool& Tool,
                   bool WithHidden) {
  // A run that kept its lines has its results made here; the others made theirs as they came.
  std::vector<std::unique_ptr<TSarifResults>> Made;
  // Borrowed pointers, into the runs or into Made. Made holds unique_ptrs, so its objects stay put
  // while the vector grows.
  std::vector<TSarifResults*> Results;
  std::set<int> Numbers;
  std::string Bases;
  for (const TProjectRun* Run : Runs) {
    // Without a folder there is no base to name, so the run's results are left out as well.
    if (Run->Folder.empty()) continue;
    if (!Bases.empty()) Bases += ",";
    Bases += JsonString(Run->SarifBase) + ":{\"uri\":" + JsonString("file://" + UriPath(Run->Folder)) + "}";
    TSarifResults* R = Run->Sarif.get();
    if (R == nullptr && Run->Log.KeepsLines()) {
      Made.push_back(std::make_unique<TSarifResults>(*Run, WithHidden));
      R = Made.back().get();
      for (const TMessageView View : Run->Log.Messages()) R->Add(View.Copy());
    }
    if (R == nullptr || R->Empty()) continue;
    Numbers.insert(R->Numbers().begin(), R->Numbers().end());
    Results.push_back(R);
  }
  std::string Rules;
  // The set gives each number once, in ascending order, however many runs met it.
  for (const int N : Numbers) {
    if (!Rules.empty()) Rules += ",";
    const TMessageEntry* Entry = Tool.Messages ? Tool.Messages->Find(N) : nullptr;
    Rules += "{\"id\":" + JsonString(RuleId(N)) + ",\"shortDescription\":{\"text\":" +
             JsonString(Entry ? Entry->Text : "Free Pascal message " + std::to_string(N)) + "}}";
  }
  std::string S = "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\",\"runs\":[{";
  S += "\"tool\":{\"driver\":{\"name\":\"tavrin-cc\",\"version\":" + JsonString(Tool.Version) + ",\"rules\":[" + Rules +
       "]}";
  if (!Tool.CompilerVersion.empty())
    S += ",\"extensions\":[{\"name\":\"Free Pascal\",\"version\":" + JsonString(Tool.CompilerVersion) + "}]";
  S += "},\"originalUriBaseIds\":{" + Bases + "},\"results\":[";
  // Written to a temporary beside it and put in its place at the end, as every file is replaced.
  WithFileNamed(FileName, faWrite, [&] {
    TAtomicFile File(FileName);
    File.Write(S);
    for (std::size_t I = 0; I < Results.size(); ++I) {
      if (I > 0) File.Write(",");
      TSpool& Spool = Results[I]->Spool();
      // CopyFrom reads through the handle, so bytes still in the spool's buffer would be missing
      // without this.
      Spool.Flush();
      File.CopyFrom(Spool.Handle(), "a temporary file in \"" + Spool.Folder() + "\"", 0, Spool.Size());
    }
    File.Write("]}]}\n");
    File.Commit();
  });
}
