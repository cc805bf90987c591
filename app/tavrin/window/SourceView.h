// The place a compiler message names, read-only in the window: the file at the line, the line
// highlighted and the column marked, and a way on to the user's own editor. The IDE is no editor.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "host/SourcePlace.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// How the window opens Place in the user's editor: $VISUAL where it is set, read by the shell as
// version-control tools read it (so "code --wait" works), with the line and the file as arguments
// of their own, never pasted into a command; else the desktop's default program, xdg-open FILE.
// The program first, then its arguments.
std::vector<std::string> WindowEditorCommand(const TSourcePlace& Place);

class TSourceView final : public QWidget {
public:
  explicit TSourceView(QWidget* Parent);

  // Shows Place's file (an error, when it cannot be read, says so in the view). Message is the
  // compiler's line, shown above the source.
  void Show(const TSourcePlace& Place, const std::string& Message);
  const TSourcePlace& Place() const noexcept { return FPlace; }
  // The line (from 1) the cursor is on, and the text the column mark covers.
  int CurrentLine() const;
  QString MarkedText() const;
  QString Title() const;
  QPlainTextEdit& Text() noexcept { return *FText; }

  // Runs WindowEditorCommand, without waiting; an error when it cannot be started.
  void OpenInEditor();
  // Called when the view asks to be closed (its Close button, Esc).
  std::function<void()> OnClose;
  // Where a failure to start the editor is told.
  std::function<void(const std::string&)> OnNotice;

protected:
  void keyPressEvent(class QKeyEvent* Event) override;

private:
  TSourcePlace FPlace;
  QLabel* FTitle = nullptr;
  QPlainTextEdit* FText = nullptr;
  QPushButton* FEdit = nullptr;
  QPushButton* FClose = nullptr;
};
