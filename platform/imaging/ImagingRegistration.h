#pragma once

// Makes sure CoCreateInstance finds the imaging component where lumora-setup has not
// registered it (a build tree, a tool run before setup): when HKEY_CLASSES_ROOT names no
// in-process server for the component, or names a file that is gone, the module
// libLumoraImaging.so in `moduleDir` (where the build puts it, beside the programs) or in
// `moduleDir`/../lib/lumora (where an installation puts it) registers itself through its
// own DllRegisterServer. A registration that names an existing file is left as it is.
//
// For programs that load the component: pass the folder of the program. Needs a COM
// apartment on the calling thread.

#include "platform/kernel/Result.h"

#include <string>

namespace lumora::imaging {

// ENOENT when the component is not registered and no module is there to register, EIO
// when the module's registration fails.
Status ensureImagingComponentRegistered(const std::string& moduleDir);

} // namespace lumora::imaging
