#pragma once

// Name patterns of file searches: '*' matches any run of characters, '?' exactly one
// (a whole UTF-8 character), everything else itself with ASCII letter case ignored. A
// pattern ending in ".*" also matches the names that its part before ".*" matches, so
// "*.*" matches every name and "readme.*" matches "readme".

#include <string_view>

namespace lumora::kernel {

bool matchesWildcard(std::string_view pattern, std::string_view name);

} // namespace lumora::kernel
