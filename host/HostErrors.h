// Failures of the IDE itself.
#pragma once

#include "rtl/SysUtils.h"

// These three types add no members; a handler for Exception catches them all.
class EProjectError : public Exception {
  using Exception::Exception;
};
class EPackageError : public Exception {
  using Exception::Exception;
};
class EHostError : public Exception {
  using Exception::Exception;
};
