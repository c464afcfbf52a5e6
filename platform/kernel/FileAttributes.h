#pragma once

// The attribute word of a directory entry, from its mode and name (see Files.h).

#include "platform/kernel/WinTypes.h"

#include <string_view>
#include <sys/stat.h>

namespace lumora::kernel {

// `path` may be a full path or a bare name; only its last component is looked at.
DWORD attributesOf(std::string_view path, const struct stat& info);

} // namespace lumora::kernel
