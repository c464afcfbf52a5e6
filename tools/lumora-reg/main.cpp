// lumora-reg: looks at and changes the Lumora registry of the current user.

#include "tools/lumora-reg/Commands.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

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

struct Command {
    const char* name;
    size_t fewestArguments;
    size_t mostArguments; // SIZE_MAX: any number
    Handler handler;
    const char* synopsis;
};

constexpr Command commands[] = {
    { "query", 1, 2, lumora::reg::queryCommand, "query KEY [VALUE]" },
    { "set", 3, SIZE_MAX, lumora::reg::setCommand, "set KEY VALUE TYPE DATA" },
    { "delete", 1, 2, lumora::reg::deleteCommand, "delete KEY [VALUE]" },
    { "mark-readonly", 2, 2, lumora::reg::markReadOnlyCommand, "mark-readonly KEY on|off" },
    { "export", 2, 2, lumora::reg::exportCommand, "export KEY FILE" },
    { "import", 1, 1, lumora::reg::importCommand, "import FILE" },
};

int usageError(const std::string& message)
{
    std::fprintf(stderr, "lumora-reg: %s (see lumora-reg --help)\n", message.c_str());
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

} // namespace

int main(int argc, char** argv)
{
    lumora::reg::Invocation invocation;
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (!optionsEnded && argument == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (!optionsEnded && argument == "--json")
            invocation.json = true;
        else if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else if (!optionsEnded && argument.size() > 2 && argument.substr(0, 2) == "--")
            return usageError("unknown option " + std::string(argument));
        else
            words.emplace_back(argument);
    }
    if (words.empty())
        return usageError("no command given");
    const Command* command = findCommand(words.front());
    if (!command)
        return usageError("unknown command " + words.front());
    invocation.arguments.assign(words.begin() + 1, words.end());
    const size_t count = invocation.arguments.size();
    if (count < command->fewestArguments || count > command->mostArguments)
        return usageError(std::string("usage: lumora-reg ") + command->synopsis);
    if (invocation.json && command->handler != lumora::reg::queryCommand)
        return usageError("--json is for query only");
    if (auto status = command->handler(invocation); !status) {
        std::string message = status.error().message;
        for (char& c : message) {
            if (c == '\n' || c == '\r')
                c = ' ';
        }
        std::fprintf(stderr, "lumora-reg: %s\n", message.c_str());
        return 1;
    }
    return 0;
}
