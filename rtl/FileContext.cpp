/*
 * Turns a foreign exception into a runtime error that names the file, rethrowing it to learn its
 * type.
 */
#include "rtl/FileContext.h"

#include <cerrno>
#include <new>

#include "rtl/Application.h"

void RaiseUnexpectedFileFailure(const std::string& File, TFileAccess Access, std::exception_ptr Error) {
  const std::string Doing =
      std::string(Access == faRead ? "Cannot read file \"" : "Cannot write file \"") + File + "\". ";
  try {
    std::rethrow_exception(Error);
  } catch (const std::bad_alloc&) {
    if (Access == faRead) throw EReadError(Doing + SysErrorMessage(ENOMEM), ENOMEM);
    throw EWriteError(Doing + SysErrorMessage(ENOMEM), ENOMEM);
  } catch (...) {
  }
  // Reached for anything but bad_alloc: the empty handler above only ends the rethrow.
  throw EInOutError(Doing + DescribeException(Error), 0);
}
