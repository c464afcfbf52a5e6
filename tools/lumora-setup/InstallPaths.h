#pragma once

// The installation paths under HKEY_CURRENT_USER\Software\QEL2Plugin\FilesPath, which
// the system only reads (qelcom1's ComGetFilesPath). For a per-user installation:
//   DatabasePath      $LUMORA_HOME/Images.mdb
//   ViewrePath        the viewer program (--viewer, else "viewer" beside lumora-setup)
//   HelpPath, WebPath, CompactPath, GettingStartPath
//                     empty: there is no help file, web site, compaction program or
//                     start page yet; the steps that bring them fill these in.

#include "platform/kernel/Result.h"

#include <string>

namespace lumora::setup {

struct SetupOptions;

std::string defaultDatabasePath();

Result<std::string> writeInstallPaths(const SetupOptions& options);
Result<std::string> removeInstallPaths(const SetupOptions& options);

} // namespace lumora::setup
