#pragma once

// Compacting the image database: the engine writes a copy of the database without its
// free space, and the copy takes the database's place.
//
// Names, from the database path P by replacing every ".mdb" (letter case as written):
//   C  ".mdb" -> "3.mdb"   the compacted copy     (Images.mdb: Images3.mdb)
//   B  ".mdb" -> ".md1"    the old database while the copy moves in (Images.md1)
// A path without ".mdb" gives C = B = P; such a database is not compacted at all, since
// writing the copy would destroy the database.
//
// The swap never leaves a moment in which a crash leaves no database at P: B is made as
// a second name of the database (a hard link), then C is renamed over P in one step, then
// B is deleted. Afterwards P is the compacted copy and neither B nor C is left; after any
// failure P is the old database and neither is left either. A database that another
// program holds open is neither compacted nor replaced.
//
// Main thread, before the image recordset is opened.

#include "platform/afx/core/CString.h"
#include "platform/kernel/Result.h"
#include "platform/kernel/WinTypes.h"

class CompactProgress;

struct CompactionNames {
    CString database;
    CString compacted;
    CString backup;
};

CompactionNames MakeCompactionNames(const CString& databasePath);

// Shows the dialog ("Compact Repeated Images", Cancel disabled) while the database of
// StoreContext::databasePath() is compacted into C and swapped in. An error says why the
// database was left as it was.
lumora::Status CompactImageDatabase(CompactProgress& dialog);

// Writes the compacted copy of `source` to `destination`, replacing a file left there
// by an earlier run. True when the copy is complete and on disk; after a failure no
// destination is left.
bool CompactInto(LPCSTR source, LPCSTR destination);

// Puts `compacted` in the place of `database`, with `backup` as the old database's
// second name during the move. True when the compacted copy is the database now.
bool SwapDatabaseFiles(LPCSTR database, LPCSTR compacted, LPCSTR backup);
