#pragma once

// The system's file-type filter text ("Description|*.png;*.jpg|All|*.*|") as Qt's name
// filters ("Description (*.png *.jpg)", "All (*.*)"). A text without '|' is one list of
// patterns; an empty text gives no filter.

#include <QStringList>
#include <string>

namespace lumora::shell {

QStringList nameFilters(const std::string& filter);

} // namespace lumora::shell
