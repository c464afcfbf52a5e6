// lumora-db: looks at and changes the image database, as the viewer does.

#include "tools/lumora-db/DbCommands.h"
#include "viewer/store/StoreContext.h"

#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* usage = R"(usage: lumora-db [--database PATH] [--json] COMMAND ARGUMENTS

Looks at and changes the Lumora image database (the installed DatabasePath, see
lumora-setup), the way the viewer does. Use it while no viewer runs.

  ls               list the pictures: ID, type, size, width, height, bpp, format, pages
  add FILE...      store picture files as the viewer's import does (each file is read by
                   the imaging component, stored in its own format); prints the new IDs
  get ID OUT       write the picture of ID to the file OUT (- : standard output)
  rm ID...         delete pictures
  dedupe           delete repeated pictures: of equal pictures the first stays
                   (Ctrl-C cancels; nothing is deleted before the comparison ends)
  compact          rewrite the database without its free space

Options:
  --database PATH  work on this database file instead of the installed one
  --json           output as one JSON document
  --help           this text

Exit status: 0 on success, 1 when the command failed, 2 for a wrong command line.
)";

using Handler = lumora::Status (*)(const lumora::db::Invocation&);

struct Command {
    const char* name;
    size_t fewestArguments;
    size_t mostArguments; // SIZE_MAX: any number
    Handler handler;
    const char* synopsis;
};

constexpr Command commands[] = {
    { "ls", 0, 0, lumora::db::listCommand, "ls" },
    { "add", 1, SIZE_MAX, lumora::db::addCommand, "add FILE..." },
    { "get", 2, 2, lumora::db::getCommand, "get ID OUT" },
    { "rm", 1, SIZE_MAX, lumora::db::removeCommand, "rm ID..." },
    { "dedupe", 0, 0, lumora::db::dedupeCommand, "dedupe" },
    { "compact", 0, 0, lumora::db::compactCommand, "compact" },
};

int usageError(const std::string& message)
{
    std::fprintf(stderr, "lumora-db: %s (see lumora-db --help)\n", message.c_str());
    return 2;
}

const Command* findCommand(std::string_view name)
{
    for (const Command& command : commands) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

std::string oneLine(std::string message)
{
    for (char& c : message) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return message;
}

} // namespace

int main(int argc, char** argv)
{
    lumora::db::Invocation invocation;
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && argument == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (!optionsEnded && argument == "--json") {
            invocation.json = true;
        } else if (!optionsEnded && argument == "--database") {
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty())
                return usageError("--database needs a path");
            StoreContext::program().databasePathOverride = argv[++i];
        } else if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-' && argument != "-") {
            return usageError("unknown option " + std::string(argument));
        } else {
            words.emplace_back(argument);
        }
    }
    if (words.empty())
        return usageError("no command given");
    const Command* command = findCommand(words.front());
    if (!command)
        return usageError("unknown command " + words.front());
    invocation.arguments.assign(words.begin() + 1, words.end());
    const size_t count = invocation.arguments.size();
    if (count < command->fewestArguments || count > command->mostArguments)
        return usageError(std::string("usage: lumora-db ") + command->synopsis);
    const lumora::Status status = command->handler(invocation);
    if (!status) {
        if (status.error().code == lumora::db::WrongCommandLine)
            return usageError(oneLine(status.error().message));
        std::fprintf(stderr, "lumora-db: %s\n", oneLine(status.error().message).c_str());
        return 1;
    }
    return 0;
}
