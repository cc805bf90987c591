// What the tests of components and dialogs share: the application's reports, components
// freed, the focus a dialog had at each input.
#pragma once

#include <string>
#include <vector>

#include "drivers/ScriptedDriver.h"
#include "rtl/Classes.h"

// What the application reports while it lives, as a message box would show it.
class TReportLog {
public:
  TReportLog();
  ~TReportLog();
  TReportLog(const TReportLog&) = delete;
  TReportLog& operator=(const TReportLog&) = delete;
  std::vector<std::string> Titles, Messages;
};

// The names of the components that were freed while it watched them (FreeNotification).
class TFreeWatch : public TComponent {
public:
  TFreeWatch() : TComponent(nullptr) {}
  std::vector<std::string> Freed;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
};

// Scripted input that also notes, before each input, which control had the focus ("-" for
// none), and which forms were hidden. With a class name, only forms of that class are noted.
class TFocusRecordingDriver : public TScriptedDriver {
public:
  explicit TFocusRecordingDriver(std::string OnlyClass = "") : FOnlyClass(std::move(OnlyClass)) {}
  std::vector<std::string> Focus;
  std::vector<std::string> HiddenForms;
  TInputEvent NextInput(TCustomForm& Form) override;
  void Hidden(TCustomForm& Form) override;

private:
  bool Notes(const TCustomForm& Form) const;
  std::string FOnlyClass;
};
