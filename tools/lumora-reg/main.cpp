// lumora-reg: looks at and changes the Lumora registry of the current user.

#include "tools/lumora-reg/Commands.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// A raw string, so the backslashes in key names print as written. It repeats the command table and
// the type names parseTypeName accepts, and has to change along with them.
constexpr const char* usage = R"(usage: lumora-reg [--json] COMMAND ARGUMENTS

Looks at and changes the Lumora registry of the current user ($LUMORA_HOME/registry.db).

  query KEY [VALUE]            show a key's values and subkeys, or one value
  set KEY VALUE TYPE DATA...   store a value, creating the key when missing
                               TYPE: sz, expand_sz, multi_sz (one DATA per string),
                               dword, qword (decimal or 0x-hex), binary (hex digits)
  delete KEY [VALUE]           delete a key with everything below it, or one value
  mark-readonly KEY on|off     refuse (or allow again) writes to a key and below it
  export KEY FILE              write a key and its subtree as a .reg file (- : stdout)
  import FILE                  apply a .reg file (- : stdin); [-KEY] and "name"=-
                               delete; nothing is written when the file has a mistake

KEY is HKEY_CURRENT_USER\Software\..., also HKCU, HKLM (HKEY_LOCAL_MACHINE) and
HKCR (HKEY_CLASSES_ROOT). An empty VALUE ("") is the key's default value.

Options:
  --json   query output as one JSON document
  --help   this text

Exit status: 0 on success, 1 when the command failed, 2 for a wrong command line.
)";

using Handler = lumora::Status (*)(const lumora::reg::Invocation&);
using Command = lumora::tools::Command<Handler>;

// The numbers are the fewest and most arguments of a command. set asks for 3, not 4, because a
// multi_sz value may have no DATA and is then the empty list; for other types parseData refuses
// the missing argument.
constexpr Command commands[] = {
    { "query", 1, 2, lumora::reg::queryCommand, "query KEY [VALUE]" },
    { "set", 3, SIZE_MAX, lumora::reg::setCommand, "set KEY VALUE TYPE DATA" },
    { "delete", 1, 2, lumora::reg::deleteCommand, "delete KEY [VALUE]" },
    { "mark-readonly", 2, 2, lumora::reg::markReadOnlyCommand, "mark-readonly KEY on|off" },
    { "export", 2, 2, lumora::reg::exportCommand, "export KEY FILE" },
    { "import", 1, 1, lumora::reg::importCommand, "import FILE" },
};

} // namespace

int main(int argc, char** argv)
{
    auto parsed
        = lumora::tools::parseCommandLine<Handler>("lumora-reg", usage, commands, argc, argv);
    // An int means there is no command to run, as after --help or a wrong command line, and it is
    // already the exit status.
    if (auto* exitCode = std::get_if<int>(&parsed))
        return *exitCode;
    auto& [command, invocation] = std::get<lumora::tools::ParsedCommand<Handler>>(parsed);
    // The option is accepted by the parser for every command, so it is checked here by comparing
    // handlers. This happens before the handler runs, so a refused command line has changed
    // nothing.
    if (invocation.json && command->handler != lumora::reg::queryCommand)
        return lumora::tools::usageError("lumora-reg", "--json is for query only");
    return lumora::tools::exitCodeFor("lumora-reg", command->handler(invocation));
}
