// lumora-setup: installs Lumora for the current user, or removes what it installed.

#include "tools/lumora-setup/SetupSteps.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* usage = R"(usage: lumora-setup [--viewer PATH] [--json]
       lumora-setup --uninstall [--delete-database] [--json]

Sets Lumora up for the current user: writes the installation paths to the registry
(HKEY_CURRENT_USER\Software\QEL2Plugin\FilesPath) and creates the image database
$LUMORA_HOME/Images.mdb with its table when there is none. An existing database is
never touched. Running it again is harmless.

Options:
  --viewer PATH       the viewer program to record (default: viewer beside lumora-setup)
  --uninstall         remove the installation paths; the database is kept
  --delete-database   with --uninstall: delete the image database as well
  --json              report what was done as one JSON document
  --help              this text

Exit status: 0 on success, 1 when a step failed, 2 for a wrong command line.
)";

struct Invocation {
    lumora::setup::SetupOptions options;
    bool uninstall = false;
    bool json = false;
};

int usageError(const std::string& message)
{
    std::fprintf(stderr, "lumora-setup: %s (see lumora-setup --help)\n", message.c_str());
    return 2;
}

// Reads the link to the running executable, so the result depends neither on the working directory
// nor on how the program was called: /opt/x/lumora-setup gives /opt/x/viewer. When the link cannot
// be read, the bare name "viewer" is recorded.
std::string viewerBesideProgram()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "viewer";
    return (program.parent_path() / "viewer").string();
}

// Text mode prints the successful outcomes and leaves the failure to main, which writes it to
// stderr. JSON mode lists failed outcomes as well, with "ok" for the run as a whole.
void report(const Invocation& invocation, const std::vector<lumora::setup::StepOutcome>& outcomes,
    const lumora::Status& status)
{
    if (!invocation.json) {
        for (const auto& outcome : outcomes) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (outcome.outcome.rfind("failed: ", 0) != 0)
                std::printf("%s\n", outcome.outcome.c_str());
        }
        return;
    }
    nlohmann::json document;
    document["action"] = invocation.uninstall ? "uninstall" : "install";
    document["ok"] = status.ok();
    document["steps"] = nlohmann::json::array();
    for (const auto& outcome : outcomes)
        document["steps"].push_back({ { "step", outcome.step }, { "outcome", outcome.outcome } });
    std::printf("%s\n", document.dump(2).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    Invocation invocation;
    // Options may come in either order, so which ones were given is noted here and their
    // combination is judged after the loop.
    bool viewerGiven = false;
    bool deleteGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Help ends the run at once: later arguments are not read, but a wrong one before it has
        // already returned 2.
        if (argument == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argument == "--json") {
            invocation.json = true;
        } else if (argument == "--uninstall") {
            invocation.uninstall = true;
        } else if (argument == "--delete-database") {
            invocation.options.deleteDatabase = true;
            deleteGiven = true;
        } else if (argument == "--viewer") {
            // An empty path counts as missing. The ++i below consumes the path, so the loop does
            // not read it as an option.
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty())
                return usageError("--viewer needs a path");
            invocation.options.viewerPath = argv[++i];
            viewerGiven = true;
        } else {
            return usageError("unknown argument " + std::string(argument));
        }
    }
    // These checks come before the steps run, so a refused command line changes nothing.
    if (invocation.uninstall && viewerGiven)
        return usageError("--viewer is for installing");
    if (!invocation.uninstall && deleteGiven)
        return usageError("--delete-database goes with --uninstall");
    if (!viewerGiven) {
        invocation.options.viewerPath = viewerBesideProgram();
    } else {
        std::error_code error;
        // The recorded path must not depend on the directory setup was started in: from /home/u,
        // bin/../bin/viewer becomes /home/u/bin/viewer. The normalising works on the text alone,
        // so the file need not exist. If no absolute path can be formed, the argument is recorded
        // as given.
        const auto absolute = std::filesystem::absolute(invocation.options.viewerPath, error);
        if (!error)
            invocation.options.viewerPath = absolute.lexically_normal().string();
    }

    std::vector<lumora::setup::StepOutcome> outcomes;
    const lumora::Status status = invocation.uninstall
        ? lumora::setup::uninstall(invocation.options, outcomes)
        : lumora::setup::install(invocation.options, outcomes);
    // Reported before the status is checked, so the steps that succeeded ahead of a failure are
    // shown too.
    report(invocation, outcomes, status);
    if (!status) {
        std::fprintf(stderr, "lumora-setup: %s\n", status.error().message.c_str());
        return 1;
    }
    return 0;
}
