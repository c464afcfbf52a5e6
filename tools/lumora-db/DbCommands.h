#pragma once

#include "tools/common/ToolCommandLine.h"

// The commands of lumora-db, each on the image database that StoreContext names (the
// installed DatabasePath, or --database). Every command works as the viewer does, through
// CImageRecordset and the maintenance runs, so what lumora-db stores the viewer shows.
//
// While a viewer runs it holds the database open: compaction then refuses to start, and
// pictures that lumora-db adds meanwhile take IDs the viewer does not know of, so its
// next stores fail until it is restarted. Use lumora-db while no viewer runs.

#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"

#include <string>
#include <vector>

namespace lumora::db {

// The error code of a Status that means a wrong command line (exit status 2).
using lumora::tools::WrongCommandLine;

using Invocation = lumora::tools::Invocation;

Status listCommand(const Invocation& invocation);
Status addCommand(const Invocation& invocation);
Status getCommand(const Invocation& invocation);
Status removeCommand(const Invocation& invocation);
Status dedupeCommand(const Invocation& invocation);
Status compactCommand(const Invocation& invocation);

// A picture ID as a user writes it (decimal, 1 and up), or 0 for anything else.
LONG parseId(const std::string& text);

} // namespace lumora::db
