// The package tavrinwarnexpert: the units NoWarnCmd, NoWarnForm and NoWarnAbout, exporting
// IDERegister (declared in NoWarnCmd.h).
#include "expert/NoWarnAbout.h"
#include "expert/NoWarnCmd.h"
#include "expert/NoWarnForm.h"
