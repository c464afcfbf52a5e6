#pragma once

// The module state that the scripted host's objects count on. The host is a library
// linked into its process, never unloaded through the component runtime, so the count
// only keeps the object helpers' bookkeeping whole.

#include "platform/com/ComModule.h"

namespace lumora::browser::scripted {

lumora::com::ComModule& hostModule();

} // namespace lumora::browser::scripted
