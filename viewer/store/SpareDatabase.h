#pragma once

// The spare copy of the image database: for a database P ending in "mdb", the file P
// with those three letters replaced by "111" (Images.mdb: Images.111) beside it. When P
// is missing at start-up the spare copy takes its place; a spare copy is never kept
// beyond that. A journal left beside the missing P belongs to the lost file and is
// deleted first, since it would otherwise be rolled back into the spare copy.
//
// Called by the application before anything opens the database. Failures are ignored:
// start-up then finds the database, or reports that it cannot open it.

#include "platform/afx/core/CString.h"

// The spare copy's name, or an empty text when `databasePath` does not end in "mdb".
CString SpareDatabaseName(const CString& databasePath);

void RestoreSpareDatabase(const CString& databasePath);
