// The IDE in its window on Qt's offscreen platform, driven as a person would: keys and clicks
// sent to the widgets, each step once the window it needs is on the screen.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tavrin/window/GuiIde.h"
#include "host/Ide.h"

// Steps that each wait for their moment: a step runs once its condition holds, also while an
// earlier step's dialog runs its own event loop, which is where most of them run.
class TGuiSteps {
public:
  // What to wait for, and what to do then.
  void Add(std::string What, std::function<bool()> When, std::function<void()> Do);
  // Runs from the first step on; fails the test, naming the step, when one waits longer than
  // a few seconds. True when all ran.
  bool Run();

private:
  struct TStep {
    std::string What;
    std::function<bool()> When;
    std::function<void()> Do;
  };
  void Poll();
  std::vector<TStep> FSteps;
  std::size_t FNext = 0;
  int FWaited = 0;
  bool FFailed = false;
  QObject FTimers;  // polls still waiting end with the steps
};

// The IDE with the package, in its window.
class TGuiTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // The window waiting for input on top of everything, or null.
  static QWidget* TopModal();
  // The message box on top, or null.
  static QMessageBox* MessageBox();
  // The form window on top, if it shows the form of that name.
  static QWidget* Dialog(const std::string& FormName);
  static void Key(QWidget* Target, Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);
  // Opens a menu of the bar with its accelerator and chooses the entry of that caption with
  // the arrow keys and Enter.
  void ChooseByKeys(char MenuLetter, const QString& Entry);
  // Steps that choose File > Entry and answer its file dialog with Path, accepting or cancelling;
  // the dialog must be one that opens (or, with Saving, saves) a file.
  void AddFileDialogSteps(TGuiSteps& Steps, const QString& Entry, const std::string& Path, bool Accept = true,
                          bool Saving = false);

  // What the status bar showed while the last entry chosen was current: its hint.
  QString LastHint;

  std::unique_ptr<TIde> Ide;
  std::unique_ptr<TGuiIde> Window;
};
