#pragma once

// Lets `lumora-db add` read picture files before the setup program registers the imaging
// component: when HKEY_CLASSES_ROOT names no in-process server for it (or a file that is
// gone), the module beside this program (or in ../lib/lumora/) registers itself. Needs a
// COM apartment on the calling thread.

#include "platform/kernel/Result.h"

namespace lumora::db {

Status ensureImagingComponent();

} // namespace lumora::db
