/*
 * Runs the setup steps from one table, forwards to install and backwards to uninstall. Both
 * directions go through runHalf, which calls one half, appends its outcome to the caller's list
 * and turns a failure into a status that names the step. They differ in what they do with that
 * status: install stops there, uninstall carries on and returns it at the end.
 */
#include "tools/lumora-setup/SetupSteps.h"

#include "tools/lumora-setup/ImageDatabaseFile.h"
#include "tools/lumora-setup/InstallPaths.h"

#include <iterator>

namespace lumora::setup {

namespace {

using StepHalf = Result<std::string> (*)(const SetupOptions&);

struct SetupStep {
    const char* name;
    StepHalf install;
    StepHalf uninstall;
};

// In the order they build on each other: the paths say where the database goes.
constexpr SetupStep steps[] = {
    { "paths", writeInstallPaths, removeInstallPaths },
    { "database", createDatabaseStep, removeDatabaseStep },
};

Status runHalf(const SetupStep& step, StepHalf half, const SetupOptions& options,
    std::vector<StepOutcome>& outcomes)
{
    Result<std::string> outcome = half(options);
    if (!outcome) {
        // The text report in main.cpp recognises failures by this "failed: " prefix, so the two
        // must change together.
        outcomes.push_back({ step.name, "failed: " + outcome.error().message });
        return Error { outcome.error().code,
            std::string(step.name) + ": " + outcome.error().message };
    }
    outcomes.push_back({ step.name, *outcome });
    return success();
}

} // namespace

Status install(const SetupOptions& options, std::vector<StepOutcome>& outcomes)
{
    for (const SetupStep& step : steps) {
        if (Status status = runHalf(step, step.install, options, outcomes); !status)
            return status;
    }
    return success();
}

Status uninstall(const SetupOptions& options, std::vector<StepOutcome>& outcomes)
{
    Status result = success();
    for (auto step = std::rbegin(steps); step != std::rend(steps); ++step) {
        Status status = runHalf(*step, step->uninstall, options, outcomes);
        // Only the first failure becomes the result; later ones are still listed in outcomes.
        if (!status && result)
            result = status;
    }
    return result;
}

} // namespace lumora::setup
