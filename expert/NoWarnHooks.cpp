// The project hooks: reading the stored choice when a project opens, and storing it when the
// project is saved.
#include <array>
#include <cerrno>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "expert/NoWarnCmd.h"
#include "expert/WarningCatalogue.h"
#include "rtl/FileContext.h"
#include "rtl/FileStreams.h"
#include "rtl/IniFiles.h"

namespace {

const char* const WarningsSection = "Warnings";

std::string OptionsFileOf(IProject* Project) { return ChangeFileExt(ProjectFileName(Project), ".tof"); }

// Writes Text at the stream's position. A short or failed write is an error; the caller
// takes the file back to its old length, so no partial line stays behind.
void AppendText(TFileStream& Stream, const std::string& Text) {
  const auto Size = static_cast<std::int64_t>(Text.size());
  errno = 0;
  const std::int64_t Written = Stream.Write(Text.data(), Size);
  if (Written == Size) return;
  const int Code = errno;
  const std::string Reason = Code != 0 ? SysErrorMessage(Code)
                                       : "Only " + std::to_string(Written < 0 ? 0 : Written) + " of " +
                                             std::to_string(Size) + " bytes were written";
  throw EWriteError("Cannot write file \"" + Stream.FileName() + "\". " + Reason, Code);
}

// True when the file is not empty and its last byte ends no line.
bool EndsInsideALine(const std::string& FileName) {
  TFileStream Reader(FileName, fmOpenRead);
  if (Reader.Size() == 0) return false;
  Reader.Seek(-1, soEnd);
  char Last = 0;
  Reader.ReadBuffer(&Last, 1);
  return Last != '\n' && Last != '\r';
}

}  // namespace

void TProductStartup::ProjectCreatedHandler(TObject*, IProject* Project) {
  if (!Project) return;  // nothing to read into
  // The six in one pass over the section.
  std::array<std::string_view, WarningKindCount> Keys;
  for (size_t I = 0; I < Keys.size(); ++I) Keys[I] = WarningCatalogue[I].OptionKey;
  std::vector<bool> On;
  TIniFile(OptionsFileOf(Project)).ReadBools(WarningsSection, Keys, true, On);
  for (size_t I = 0; I < Keys.size(); ++I)
    if (On[I]) IncludeProjectWarning(Project, WarningCatalogue[I].Kind);
}

void WriteWarningsSection(const std::string& OptionsFileName, IProject* Project) {
  TIniFile Ini(OptionsFileName);
  std::exception_ptr Failure;
  try {
    for (const TWarningInfo& W : WarningCatalogue)
      Ini.WriteBool(WarningsSection, std::string(W.OptionKey), ProjectHasWarning(Project, W.Kind));
  } catch (...) {
    Failure = std::current_exception();
  }
  // Keys written before a failure are flushed all the same; the first failure is the one
  // reported.
  try {
    Ini.UpdateFile();
  } catch (...) {
    if (!Failure) throw;
  }
  if (Failure) std::rethrow_exception(Failure);
}

void TProductStartup::ProjectSavedHandler(TObject*, IProject* Project) {
  if (!Project) return;  // nothing to store
  const std::string OptionsFileName = OptionsFileOf(Project);
  WriteWarningsSection(OptionsFileName, Project);
  const std::string ConfigFileName = ChangeFileExt(OptionsFileName, ".cfg");

  auto Stream = std::make_unique<TFileStream>(ConfigFileName, fmOpenWrite);
  const std::int64_t OldSize = Stream->Seek(0, soEnd);
  bool First = true;
  try {
    // Out of memory, too, is an error naming the file, and cuts the file back.
    WithFileNamed(ConfigFileName, faWrite, [&] {
      for (const TWarningInfo& W : WarningCatalogue) {
        if (ProjectHasWarning(Project, W.Kind)) continue;
        std::string Line = Format("-w-%s\r\n", {W.Directive});
        // The IDE's last switch must stay whole: start a new line when the file ends inside one.
        if (First && OldSize > 0 && EndsInsideALine(ConfigFileName)) Line.insert(0, "\r\n");
        First = false;
        AppendText(*Stream, Line);
      }
    });
  } catch (const Exception& Failure) {
    // All of this save's lines or none. Should cutting back fail too, say both: the file
    // then holds part of a line.
    try {
      Stream->SetSize(OldSize);
    } catch (const Exception& CutBack) {
      throw EWriteError(Failure.Message() + " Its old length could not be restored either: " + CutBack.Message(), 0);
    }
    throw;
  }
}
