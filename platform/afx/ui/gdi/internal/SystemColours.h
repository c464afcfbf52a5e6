#pragma once

// The system colour indices that GetSysColor knows.

namespace lumora::afxgdi {

bool isSystemColourIndex(int index);

} // namespace lumora::afxgdi
