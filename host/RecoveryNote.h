// The unsaved option values of a project that the IDE had to leave without a person's word (a
// signal, the terminal or the display gone), kept beside the project as an editor keeps a swap
// file, so that the next open can offer them back. The project's own files are never touched.
#pragma once

#include <optional>
#include <string>

#include "host/host.h"

// ".hello.tpr.recovery" beside the main file: one note for each main file.
std::string RecoveryNoteFile(const std::string& MainFile);
// Replaces the note atomically, as every project file is written. Raises as TAtomicFile does.
void WriteRecoveryNote(const std::string& MainFile, const TOptionValues& Values);
// The values a note keeps, or nothing when there is none. EProjectError naming the note and the
// key when a value is not one the IDE writes.
std::optional<TOptionValues> ReadRecoveryNote(const std::string& MainFile);
// Removes the note, if any; false when it is there and cannot be removed.
bool RemoveRecoveryNote(const std::string& MainFile);
