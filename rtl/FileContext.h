// Failures while a file is read or written name the file, whatever went wrong.
#pragma once

#include <exception>
#include <string>

#include "rtl/SysUtils.h"

enum TFileAccess { faRead, faWrite };

// The error for a failure that is not one of the runtime's own errors while File was read or
// written: out of memory is an EReadError or EWriteError in the system's words ("Cannot write
// file "/p/hello.cfg". Cannot allocate memory"), anything else an EInOutError ("Cannot read
// file "/p/hello.tof". Unexpected failure: ...").
[[noreturn]] void RaiseUnexpectedFileFailure(const std::string& File, TFileAccess Access, std::exception_ptr Error);

// Runs Work, which reads or writes File. The runtime's errors name their file already and pass
// unchanged; any other failure becomes the error above.
template <class TWork>
decltype(auto) WithFileNamed(const std::string& File, TFileAccess Access, TWork&& Work) {
  try {
    return Work();
  } catch (const Exception&) {
    throw;
  } catch (...) {
    RaiseUnexpectedFileFailure(File, Access, std::current_exception());
  }
}
