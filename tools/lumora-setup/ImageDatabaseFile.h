#pragma once

// The image database: an SQLite file with the one table "Images List" that the viewer
// reads and writes through its recordsets but never creates. Created when there is no
// file at DatabasePath; an existing file is never opened, changed or replaced, whatever
// it holds.
//
// The file appears whole or not at all: the table is written into a new file beside the
// database, made durable, and only then given the database's name (without replacing
// anything that appeared there meanwhile). Mode 0600: the pictures are the user's own.

#include "platform/kernel/Result.h"

#include <string>

namespace lumora::setup {

struct SetupOptions;

// Creates the database at `path` unless a file is there; says which happened.
Result<std::string> createImageDatabase(const std::string& path);

Result<std::string> createDatabaseStep(const SetupOptions& options);
Result<std::string> removeDatabaseStep(const SetupOptions& options);

} // namespace lumora::setup
