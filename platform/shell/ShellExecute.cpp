/*
 * Decides what a file argument means and starts the matching program. ShellExecute checks the file
 * and verb and passes the rest to open, which tries an address first, then an existing path, then
 * a bare name in PATH. Addresses and documents go to the desktop's opener, programs are started
 * directly, and both routes end in lumora::shell::startProgram. Results travel as plain int codes
 * and become an HINSTANCE at the very end, so no handle is ever opened or needs closing.
 */
#include "platform/shell/ShellExecute.h"

#include "platform/kernel/Processes.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/internal/ProgramRunner.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Callers test for a number above 32. The error codes end at 31, so 42 can't be mistaken for one
// of them.
constexpr int kStarted = 42;

HINSTANCE result(int code)
{
    return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(code));
}

// Turns the errno value of a failed start into a shell code: EACCES (13) gives SE_ERR_ACCESSDENIED
// (5), for example. Values without a case of their own count as file not found.
int failureOf(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return SE_ERR_FNF;
    case ENOTDIR:
        return SE_ERR_PNF;
    case EACCES:
    case EPERM:
        return SE_ERR_ACCESSDENIED;
    case ENOEXEC:
        return SE_ERR_BAD_FORMAT;
    case ENOMEM:
    case EAGAIN:
        return SE_ERR_OOM;
    default:
        return SE_ERR_FNF;
    }
}

// "http:", "mailto:", ...: letters, digits, '+', '-', '.' before a colon, at least two
// characters so that nothing like a drive letter counts.
bool isAddress(const std::string& file)
{
    // "mailto:a" has its colon at index 6 and passes; "C:\x" has it at index 1 and fails the
    // minimum of two. "./a:b" fails because the first character must be a letter.
    std::size_t colon = file.find(':');
    if (colon == std::string::npos || colon < 2
        || !std::isalpha(static_cast<unsigned char>(file[0])))
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        unsigned char ch = static_cast<unsigned char>(file[i]);
        if (!std::isalnum(ch) && ch != '+' && ch != '-' && ch != '.')
            return false;
    }
    return true;
}

bool isProgram(const fs::path& path)
{
    // Folders usually carry the execute bit too, so access alone would take them for programs; the
    // S_ISREG test leaves them to the desktop's opener.
    struct stat info { };
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
        && access(path.c_str(), X_OK) == 0;
}

int openWithDesktop(const std::string& target)
{
    // Tested before the start: a missing opener would otherwise come back as ENOENT and read as if
    // the target were not found.
    if (!lumora::shell::programExists("xdg-open"))
        return SE_ERR_NOASSOC;
    lumora::shell::ProgramRequest request;
    request.program = "xdg-open";
    request.searchPath = true;
    request.arguments = { target };
    auto started = lumora::shell::startProgram(request);
    return started ? kStarted : failureOf(started.error().code);
}

int startProgram(const std::string& program, bool searchPath, LPCSTR parameters,
    const std::string& directory, int showCommand)
{
    lumora::shell::ProgramRequest request;
    request.program = program;
    request.searchPath = searchPath;
    request.arguments = lumora::shell::splitCommandLine(parameters ? parameters : "");
    request.workingDirectory = directory;
    request.environment = { std::string(showStateVariable) + "=" + std::to_string(showCommand) };
    auto started = lumora::shell::startProgram(request);
    return started ? kStarted : failureOf(started.error().code);
}

int open(const std::string& file, LPCSTR parameters, const std::string& directory, int showCommand)
{
    if (isAddress(file))
        return openWithDesktop(file);
    std::error_code error;
    fs::path path(file);
    // "a.txt" with directory "/tmp" becomes "/tmp/a.txt"; without a directory it is taken from the
    // current one.
    if (path.is_relative())
        path = (directory.empty() ? fs::current_path(error) : fs::path(directory)) / path;
    // A given directory must exist even when the file is absolute, since a program would be
    // started in it.
    if (!directory.empty() && !fs::is_directory(directory, error))
        return SE_ERR_PNF;
    // An existing file wins over a program of the same name in PATH.
    if (fs::exists(path, error)) {
        // Absolute, as the program starts after the move into `directory`.
        if (isProgram(path))
            return startProgram(
                fs::absolute(path, error).string(), false, parameters, directory, showCommand);
        return openWithDesktop(fs::absolute(path, error).lexically_normal().string());
    }
    // A bare program name is looked up in PATH, as the shell does.
    if (file.find('/') == std::string::npos && lumora::shell::programExists(file))
        return startProgram(file, true, parameters, directory, showCommand);
    // Nothing matched, so the parent folder picks the code: if it exists just the file is missing,
    // otherwise the path is.
    return fs::exists(path.parent_path(), error) ? SE_ERR_FNF : SE_ERR_PNF;
}

} // namespace

HINSTANCE ShellExecute(
    HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand)
{
    (void)owner;
    if (!file || !*file)
        return result(SE_ERR_FNF);
    // Verbs are compared with their case, and "explore" takes the same route as "open". A null
    // directory becomes an empty text, which open reads as none given.
    std::string action = verb ? verb : "open";
    if (action != "open" && action != "explore")
        return result(SE_ERR_NOASSOC);
    return result(open(file, parameters, directory ? directory : "", showCommand));
}

namespace lumora::shell {

// Reverses result(): 42 stored as a pointer value comes back as 42.
int shellExecuteCode(HINSTANCE value)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(value));
}

} // namespace lumora::shell
