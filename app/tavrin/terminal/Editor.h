// The user's own editor, at the line a compiler message names: the IDE is no editor.
#pragma once

#include <string>
#include <vector>

#include "host/SourcePlace.h"

// The command that opens Place, as version-control tools run an editor: the variable's text is
// read by the shell (so "code --wait" and a quoted path work) and the line and the file are
// arguments of their own, never pasted into a command: sh -c 'EDITOR "$@"' EDITOR +LINE FILE.
// $VISUAL first, then $EDITOR, then sensible-editor where it is installed, then vi.
std::vector<std::string> EditorCommand(const TSourcePlace& Place);

// Runs Command and waits for it, the IDE deaf to Ctrl+C meanwhile (it is the editor's). The
// exit status; 127 when it could not be started. Raises when it cannot be forked.
int RunEditor(const std::vector<std::string>& Command);
