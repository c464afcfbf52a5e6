#pragma once

// The copying and renaming steps that CopyFile and MoveFileEx share.

#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"

#include <string>

namespace lumora::kernel {

// Copies the bytes, mode and modification time of the file `source` into a temporary
// file beside `target`, makes it durable, and renames it to `target` (replacing it when
// `replace`, else failing with `whenExists`). Nothing is left behind on failure. Errors
// carry Win32 numbers.
Status copyFileInto(
    const std::string& source, const std::string& target, bool replace, DWORD whenExists);

// rename() that never replaces an existing `to` (EEXIST), also on file systems without
// RENAME_NOREPLACE. Returns 0 or -1 with errno, like rename().
int renameWithoutReplacing(const std::string& from, const std::string& to, bool isFolder);

// Flushes the folder holding `path`, so that a rename in it survives a crash.
void syncFolderOf(const std::string& path);

} // namespace lumora::kernel
