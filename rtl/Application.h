// The application object: owner of long-lived components, idle processing, error reports.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "rtl/Classes.h"

class TApplication : public TComponent {
public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // Raised each time the application has handled its input and waits for more; action
  // lists refresh their actions' states from it.
  TEventOf<TObject*> OnIdle;
  void Idle();

  // Reports an exception that reached the application (a handler's, an event's). The
  // reporter the host installs shows it; without one it goes to standard error.
  using TReporter = std::function<void(const std::string& Title, const std::string& Message)>;
  void SetReporter(TReporter Reporter) { FReporter = std::move(Reporter); }
  void ShowException(const std::string& Context, std::exception_ptr Error);
  void ShowError(const std::string& Title, const std::string& Message);

  // The application ends: every component it owns is freed.
  void Terminate();

private:
  TReporter FReporter;
};

// Describes an exception as a person reads it: its message ("Cannot open file ..."), without
// the class, which means nothing to them.
std::string DescribeException(std::exception_ptr Error);

extern TApplication* Application;
