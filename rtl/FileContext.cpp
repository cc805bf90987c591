#include "rtl/FileContext.h"

#include <cerrno>
#include <new>

#include "rtl/Application.h"

void RaiseUnexpectedFileFailure(const std::string& File, TFileAccess Access, std::exception_ptr Error) {
  int Code = 0;
  try {
    std::rethrow_exception(Error);
  } catch (const std::bad_alloc&) {
    Code = ENOMEM;
  } catch (...) {
  }
  throw EInOutError(std::string(Access == faRead ? "Cannot read file \"" : "Cannot write file \"") + File + "\". " +
                        DescribeException(Error),
                    Code);
}
