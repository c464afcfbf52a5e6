#pragma once

// Makes sure CoCreateInstance finds the imaging component, so that lumora-img works on a
// machine where lumora-setup has not run: when HKEY_CLASSES_ROOT has no in-process server
// for the component, or names a file that is gone, the module beside this program (or in
// ../lib/lumora/) is registered through its own DllRegisterServer. Needs a COM apartment.

#include "platform/kernel/Result.h"

namespace lumora::img {

Status ensureImagingComponent();

} // namespace lumora::img
