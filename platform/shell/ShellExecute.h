#pragma once

// Opening programs, documents and addresses, as the shell's "open" does — but never
// through a shell.
//
// What "open" does with `file`:
//   - a program (an executable regular file; a name without '/' is also looked up in
//     PATH) is started with `parameters` split into arguments (CommandLine.h), in
//     `directory` when one is given, by posix_spawn. Each argument arrives as the caller
//     quoted it; nothing is ever run by a shell, so no parameter can start a command.
//   - a document or folder (any other existing file, relative to `directory`) and an
//     address with a scheme ("http:", "mailto:", ...) are handed to the desktop's opener,
//     xdg-open, as one argument (documents by absolute path, so that none can pass for an
//     option). Parameters do not apply to documents and are ignored.
// The verbs are null and "open" (and "explore" for folders); others give SE_ERR_NOASSOC.
// The show state travels to a started program in LUMORA_SHOW_STATE, as WinExec does.
//
// The result is a number above 32 on success, otherwise SE_ERR_FNF, SE_ERR_PNF,
// SE_ERR_ACCESSDENIED, SE_ERR_OOM, ERROR_BAD_FORMAT or SE_ERR_NOASSOC (no opener on this
// desktop). Started programs are reaped in the background. Any thread may call.

#include "platform/kernel/WinTypes.h"

constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_BAD_FORMAT = 11;
constexpr int SE_ERR_NOASSOC = 31;

HINSTANCE ShellExecute(
    HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand);

namespace lumora::shell {

// ShellExecute's result as a number.
int shellExecuteCode(HINSTANCE result);

} // namespace lumora::shell
