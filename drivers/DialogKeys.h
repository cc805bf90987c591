// The keys a dialog takes now, in the words of the status line:
// "Space Tick  Tab Next  Enter OK  Esc Cancel  Alt+W Warnings  Alt+A About".
#pragma once

#include <string>

class TCustomForm;

std::string DialogKeyHints(const TCustomForm& Form);
