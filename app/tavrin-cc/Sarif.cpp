#include "app/tavrin-cc/Sarif.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>

#include "app/tavrin-cc/Json.h"
#include "host/Compiler.h"

namespace {

// A URI's path: every byte but the unreserved ones and "/" percent-encoded.
std::string UriPath(const std::string& Path) {
  std::string Out;
  for (const char C : Path) {
    const auto B = static_cast<unsigned char>(C);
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

// FNV-1a, 64 bits, as hexadecimal: a stable digest, not a secret.
std::string Digest(const std::string& S) {
  std::uint64_t H = 14695981039346656037ull;
  for (const char C : S) {
    H ^= static_cast<unsigned char>(C);
    H *= 1099511628211ull;
  }
  char Buffer[17];
  std::snprintf(Buffer, sizeof Buffer, "%016llx", static_cast<unsigned long long>(H));
  return Buffer;
}

std::string RuleId(int Number) { return "FPC" + std::to_string(Number); }

}  // namespace

std::string SarifLog(const std::vector<const TProjectRun*>& Runs, const TSarifTool& Tool, bool WithHidden) {
  std::set<int> Numbers;
  std::string Results, Bases;
  bool FirstResult = true;
  for (std::size_t P = 0; P < Runs.size(); ++P) {
    const TProjectRun& Run = *Runs[P];
    if (Run.Folder.empty()) continue;
    const std::string Base = Runs.size() == 1 ? std::string("PROJECT") : "PROJECT" + std::to_string(P + 1);
    if (!Bases.empty()) Bases += ",";
    Bases += JsonString(Base) + ":{\"uri\":" + JsonString("file://" + UriPath(Run.Folder)) + "}";
    // The same key met again counts up, so that two equal warnings in one file differ and each
    // keeps its fingerprint when lines move.
    std::map<std::string, int> Seen;
    for (const TMessageView View : Run.Log.Messages()) {
      const TCompilerMessage M = View.Copy();
      const std::string Kind = LineKind(M.Text);
      if (Kind.empty() || M.Number == 0) continue;
      if ((M.Hidden || M.Accepted) && !WithHidden) continue;
      Numbers.insert(M.Number);
      std::string File;
      int Line = 0, Column = 0;
      const bool Placed = LinePlace(M.Text, File, Line, Column);
      std::string Key;
      if (const std::optional<TBaselineKey> K = BaselineKeyOf(M.Text, Run.Folder, Run.Switches)) {
        Key = K->File + "\t" + std::to_string(K->Number) + "\t" + K->Text;
        File = K->File;
      } else {
        const std::size_t Close = M.Text.find(") ", M.Text.find(": ("));
        Key = File + "\t" + std::to_string(M.Number) + "\t" +
              (Close == std::string::npos ? M.Text : M.Text.substr(Close + 2));
      }
      const int Occurrence = Seen[Key]++;
      const std::size_t Close = M.Text.find(") ", M.Text.find(": ("));
      const std::string Text = Close == std::string::npos ? M.Text : M.Text.substr(Close + 2);
      std::string R = "{\"ruleId\":" + JsonString(RuleId(M.Number)) +
                      ",\"level\":" + JsonString(Kind == "hint" ? "note" : Kind) +
                      ",\"message\":{\"text\":" + JsonString(Text) + "}";
      if (Placed) {
        R += ",\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":" + JsonString(UriPath(File)) +
             ",\"uriBaseId\":" + JsonString(Base) + "},\"region\":{\"startLine\":" + std::to_string(Line);
        if (Column > 0) R += ",\"startColumn\":" + std::to_string(Column);
        R += "}}}]";
      }
      R += ",\"partialFingerprints\":{\"tavrinWarning/v1\":" +
           JsonString(Digest(Key + "\t" + std::to_string(Occurrence))) + "}";
      if (M.Hidden || M.Accepted)
        R +=
            ",\"suppressions\":[{\"kind\":\"external\",\"justification\":" +
            JsonString(M.Accepted ? "accepted by " + (Run.Baseline ? Run.Baseline->Name() : std::string("the baseline"))
                                  : std::string("hidden by the project's settings")) +
            "}]";
      R += "}";
      if (!FirstResult) Results += ",";
      FirstResult = false;
      Results += R;
    }
  }
  std::string Rules;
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
  S += "},\"originalUriBaseIds\":{" + Bases + "},\"results\":[" + Results + "]}]}\n";
  return S;
}
