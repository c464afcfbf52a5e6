/*
 * Replaces the image database with a compacted copy of itself. CompactImageDatabase derives the
 * file names, has the engine write the copy, then swaps it in, while the progress dialog is shown
 * with Cancel disabled. Each step returns a Status, and the swap is only reached when the copy
 * succeeded. The two bool functions expose the same steps one at a time and drop the error text.
 */
#include "viewer/store/Compaction.h"

#include "platform/dao/CDaoException.h"
#include "platform/dao/CDaoWorkspace.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/LastError.h"
#include "viewer/store/CompactProgress.h"
#include "viewer/store/StoreContext.h"

#include <cstring>
#include <exception>
#include <string>

using lumora::Error;
using lumora::Status;

namespace {

constexpr char CompactCaption[] = "Compact Repeated Images";

bool exists(const CString& path)
{
    return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

// SQLite's rollback journal of a database file.
CString journalOf(const CString& path)
{
    return path + "-journal";
}

Status failure(const std::string& message)
{
    // Reads the thread's last error, so it must be called before another system call can overwrite
    // that value.
    return Error { static_cast<int>(GetLastError()), message };
}

std::string daoMessage(CDaoException* error)
{
    char text[512] = {};
    // The text is copied out before Delete, because the exception object is gone afterwards.
    // Messages longer than the buffer are cut off.
    error->GetErrorMessage(text, sizeof text);
    error->Delete();
    return text;
}

Status compactInto(const CString& source, const CString& destination)
{
    // What an earlier run left: the copy and, when it was killed while writing, its
    // journal, which must not be applied to the new copy.
    DeleteFile(destination);
    DeleteFile(journalOf(destination));
    try {
        CDaoWorkspace workspace;
        workspace.Create("Kestra", "Admin", "");
        CDaoWorkspace::CompactDatabase(source, destination, dbLangGeneral, 0);
        workspace.Close();
        return lumora::success();
    } catch (CDaoException* error) {
        return Error { 0, daoMessage(error) };
    } catch (const std::exception& error) {
        return Error { 0, error.what() };
    }
}

Status swapDatabaseFiles(const CString& database, const CString& compacted, const CString& backup)
{
    // A journal beside the database belongs to the old file; after the rename it would
    // be rolled back into the compacted copy and ruin it.
    if (exists(journalOf(database))) {
        DeleteFile(compacted);
        return Error { 0, "the database '" + database.str() + "' has a journal beside it" };
    }
    // A hard link cannot be made over an existing name, so a backup left by an earlier run has to
    // go first.
    DeleteFile(backup);
    if (!CreateHardLink(backup, database, nullptr)) {
        // The error is captured before the cleanup, since DeleteFile may change the last error
        // that failure() reports.
        Status failed = failure("cannot keep the old database as '" + backup.str() + "'");
        DeleteFile(compacted);
        return failed;
    }
    if (!MoveFileEx(compacted, database, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Status failed = failure("cannot put the compacted copy in place of '" + database.str()
            + "' (is it open in another program?)");
        // Only the second name goes: the database keeps its own at P.
        DeleteFile(backup);
        DeleteFile(compacted);
        return failed;
    }
    // After the move this is the last name this code gave the old database, so deleting it gives
    // up the old contents. It must not happen before the move has succeeded.
    DeleteFile(backup);
    return lumora::success();
}

CString replaced(CString text, LPCSTR from, LPCSTR to)
{
    // Works on its own copy of the text, so the caller's path stays unchanged.
    text.Replace(from, to);
    return text;
}

} // namespace

CompactionNames MakeCompactionNames(const CString& databasePath)
{
    return { databasePath, replaced(databasePath, ".mdb", "3.mdb"),
        replaced(databasePath, ".mdb", ".md1") };
}

bool CompactInto(LPCSTR source, LPCSTR destination)
{
    return compactInto(CString(source), CString(destination)).ok();
}

bool SwapDatabaseFiles(LPCSTR database, LPCSTR compacted, LPCSTR backup)
{
    return swapDatabaseFiles(CString(database), CString(compacted), CString(backup)).ok();
}

Status CompactImageDatabase(CompactProgress& dialog)
{
    dialog.setRange(0, 1000);
    dialog.setStep(1);
    dialog.setCaption(CompactCaption);
    dialog.show();
    dialog.clearCancel();
    dialog.disableCancel();

    const CompactionNames names = MakeCompactionNames(StoreContext::program().databasePath());
    Status result = lumora::success();
    // The empty path is tested first because it would also pass the next test: replacing in an
    // empty string gives an empty string, and the user would get the message about a missing
    // ".mdb".
    if (names.database.IsEmpty())
        result = Error { 0, "no image database is set up (DatabasePath is empty)" };
    else if (names.compacted == names.database)
        result = Error { 0,
            "the database path '" + names.database.str()
                + "' has no \".mdb\" to form the names of the copy from; not compacted" };
    else if (Status compacted = compactInto(names.database, names.compacted); !compacted)
        result = compacted;
    else
        result = swapDatabaseFiles(names.database, names.compacted, names.backup);
    // Failures are carried in result instead of returned early, so the dialog is hidden on each of
    // these outcomes.
    dialog.hide();
    return result;
}
