/*
 * Records what happens to an application under test by hooking its reporter, component
 * notifications and scripted input. Each hook appends to a public list in order of occurrence, and
 * the overrides still pass the call on to their base class.
 */
#include "testsupport/ComponentTestSupport.h"

#include "rtl/Application.h"
#include "rtl/Forms.h"

TReportLog::TReportLog() {
  Application->SetReporter([this](const std::string& Title, const std::string& Message) {
    Titles.push_back(Title);
    Messages.push_back(Message);
  });
}

// The reporter captured this object, so it must be unset before the lists go.
TReportLog::~TReportLog() { Application->SetReporter(nullptr); }

void TFreeWatch::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove) Freed.push_back(AComponent->Name());
}

bool TFocusRecordingDriver::Notes(const TCustomForm& Form) const {
  return FOnlyClass.empty() || ShortClassName(Form) == FOnlyClass;
}

TInputEvent TFocusRecordingDriver::NextInput(TCustomForm& Form) {
  if (Notes(Form)) Focus.push_back(Form.ActiveControl() ? Form.ActiveControl()->Name() : std::string("-"));
  return TScriptedDriver::NextInput(Form);
}

void TFocusRecordingDriver::Hidden(TCustomForm& Form) {
  if (Notes(Form)) HiddenForms.push_back(Form.Name());
  TScriptedDriver::Hidden(Form);
}
