/*
 * Holds the process-wide application component, which owns others, raises an idle event and
 * reports errors. ShowException turns the exception into text and passes it to ShowError, which
 * picks the installed reporter or standard error.
 */
#include "rtl/Application.h"

#include <cerrno>
#include <cstdio>
#include <new>

namespace {
TApplication TheApplication(nullptr);
}  // namespace

TApplication* Application = &TheApplication;

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) { SetName("Application"); }

// Owned components go while the idle event they may be subscribed to still exists.
TApplication::~TApplication() { DestroyComponents(); }

void TApplication::Idle() { OnIdle.Raise(this); }

std::string DescribeException(std::exception_ptr Error) {
  // Rethrowing lets the handlers sort the exception by type, so Error must not be null. They are
  // tried in order: bad_alloc has to stand before its base std::exception.
  try {
    std::rethrow_exception(Error);
  } catch (const Exception& E) {
    return E.Message();
  } catch (const std::bad_alloc&) {
    return SysErrorMessage(ENOMEM);
  } catch (const std::exception& E) {
    return "Unexpected failure: " + std::string(E.what());
  } catch (...) {
    return "Unexpected failure of an unknown kind";
  }
}

void TApplication::ShowException(const std::string& Context, std::exception_ptr Error) {
  ShowError(Context, DescribeException(Error));
}

void TApplication::ShowError(const std::string& Title, const std::string& Message) {
  if (FReporter) {
    FReporter(Title, Message);
  } else {
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), Message.c_str());
  }
}

void TApplication::Terminate() { DestroyComponents(); }
