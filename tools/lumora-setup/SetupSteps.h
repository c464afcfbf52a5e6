#pragma once

// What lumora-setup installs for the current user, as a list of steps. Each step has an
// install and an uninstall half; install runs the steps in order, uninstall runs them
// backwards. Later parts of the system (the plug-in, the imaging component, file types)
// join with one entry each in the table in SetupSteps.cpp.
//
// Every half is safe to run again: install on an installed system rewrites the paths
// and keeps the database; uninstall on a clean system finds nothing to remove.

#include "platform/kernel/Result.h"

#include <string>
#include <vector>

namespace lumora::setup {

struct SetupOptions {
    std::string viewerPath; // the viewer program written as ViewrePath
    bool deleteDatabase = false; // uninstall: remove the database too
};

// What one half did, for the report: the step's name and one line about it.
struct StepOutcome {
    std::string step;
    std::string outcome;
};

// Runs every install half, stopping at the first failure; what ran is in `outcomes`.
Status install(const SetupOptions& options, std::vector<StepOutcome>& outcomes);
// Runs every uninstall half; a failing half does not stop the others.
Status uninstall(const SetupOptions& options, std::vector<StepOutcome>& outcomes);

} // namespace lumora::setup
