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
using Command = lumora::tools::Command<Handler>;

// Each row gives the command's name, the fewest and most arguments it takes, its handler, and the
// form shown when the count is wrong. SIZE_MAX means no upper limit. For example, "get 1" has one
// argument where the row asks for exactly two, so it ends with status 2 and the handler does not
// run.
constexpr Command commands[] = {
    { "ls", 0, 0, lumora::db::listCommand, "ls" },
    { "add", 1, SIZE_MAX, lumora::db::addCommand, "add FILE..." },
    { "get", 2, 2, lumora::db::getCommand, "get ID OUT" },
    { "rm", 1, SIZE_MAX, lumora::db::removeCommand, "rm ID..." },
    { "dedupe", 0, 0, lumora::db::dedupeCommand, "dedupe" },
    { "compact", 0, 0, lumora::db::compactCommand, "compact" },
};

} // namespace

int main(int argc, char** argv)
{
    std::string databasePath;
    const lumora::tools::ValueOption options[] = { { "--database", &databasePath, "a path" } };
    auto parsed = lumora::tools::parseCommandLine<Handler>(
        "lumora-db", usage, commands, argc, argv, options);
    // The parser returns either an exit status, when there is nothing to run, or the command with
    // its arguments. The references taken below point into parsed, which therefore has to live
    // until the handler returns.
    if (auto* exitCode = std::get_if<int>(&parsed))
        return *exitCode;
    auto& [command, invocation] = std::get<lumora::tools::ParsedCommand<Handler>>(parsed);
    // This has to come before the handler runs, since the handlers find their database through
    // StoreContext. Without --database the string stays empty and the installed path applies.
    if (!databasePath.empty())
        StoreContext::program().databasePathOverride = databasePath.c_str();
    return lumora::tools::exitCodeFor("lumora-db", command->handler(invocation));
}
