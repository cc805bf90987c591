// --screenshots: pictures of the desktop window and the package's dialogs in it, for the guide.
#pragma once

#include <ostream>
#include <string>

class TIde;

// Draws the main window with Project open and the package's two dialogs as the user opens
// them (Project > Warnings..., then About) into Folder as MainWindow.png, WarnngForm.png and
// AboutWarnDlg.png, on Qt's offscreen platform. Returns the exit status.
int SaveGuiScreenshots(TIde& Ide, const std::string& Project, const std::string& Folder, std::ostream& Err);
