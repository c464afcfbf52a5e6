/*
 * Derives the spare copy's name from the database path and, when the spare exists without its
 * database, moves it into the database's place.
 */
#include "viewer/store/SpareDatabase.h"

#include "platform/kernel/Files.h"

CString SpareDatabaseName(const CString& databasePath)
{
    if (databasePath.GetLength() < 3 || databasePath.Right(3) != "mdb")
        return CString();
    return databasePath.Left(databasePath.GetLength() - 3) + "111";
}

void RestoreSpareDatabase(const CString& databasePath)
{
    const CString spare = SpareDatabaseName(databasePath);
    // Without a spare name there is nothing to move or delete.
    if (spare.IsEmpty())
        return;
    if (GetFileAttributes(databasePath) == INVALID_FILE_ATTRIBUTES
        && GetFileAttributes(spare) != INVALID_FILE_ATTRIBUTES) {
        DeleteFile(databasePath + "-journal");
        MoveFile(spare, databasePath);
    }
    DeleteFile(spare);
}
