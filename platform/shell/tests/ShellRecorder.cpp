// A stand-in for the desktop's tools (xdg-open, gsettings, xfconf-query) and a program
// for ShellExecute to start: it appends one line per run to $SHELL_RECORDER_LOG — its
// name, working folder, LUMORA_SHOW_STATE and arguments, separated by 0x1F — prints
// $SHELL_RECORDER_OUTPUT, and exits with $SHELL_RECORDER_EXIT (0 by default).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* log = std::getenv("SHELL_RECORDER_LOG");
    if (log) {
        std::string name = argv[0];
        name = name.substr(name.rfind('/') + 1);
        char folder[4096] = {};
        if (!getcwd(folder, sizeof folder))
            folder[0] = '\0';
        const char* show = std::getenv("LUMORA_SHOW_STATE");
        std::string line = name + '\x1f' + folder + '\x1f' + (show ? show : "");
        for (int i = 1; i < argc; ++i)
            line += '\x1f' + std::string(argv[i]);
        line += '\n';
        // Written in one call, so that a reader never sees half a line.
        if (FILE* file = std::fopen(log, "a")) {
            std::fwrite(line.data(), 1, line.size(), file);
            std::fclose(file);
        }
    }
    if (const char* output = std::getenv("SHELL_RECORDER_OUTPUT"))
        std::fputs(output, stdout);
    const char* exitCode = std::getenv("SHELL_RECORDER_EXIT");
    return exitCode ? std::atoi(exitCode) : 0;
}
