/*
 * Builds the name and folder of a transfer file and reads its addresses through a CArchive. Read
 * fills a fresh TransferFile by way of ReadFrom, which stops at the first fault and describes it
 * in m_problem, so an empty m_problem means that the file was well formed. Addresses added before
 * the fault stay available.
 */
#include "viewer/thumbs/TransferFile.h"

#include "platform/afx/core/CArchive.h"
#include "platform/afx/core/CFile.h"
#include "platform/kernel/TempFiles.h"

#include <cstdio>

namespace {

std::string openErrorText(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return "no such file";
    case ERROR_PATH_NOT_FOUND:
        return "no such folder";
    case ERROR_ACCESS_DENIED:
        return "access denied";
    case ERROR_SHARING_VIOLATION:
        return "the file is being deleted";
    default:
        return "error " + std::to_string(error);
    }
}

} // namespace

CString TransferFile::NameFor(LONG collectorId, LONG documentSequence)
{
    CString name;
    // The numbers are joined without a separator: 3 and 12 give "312.tmp", and so do 31 and 2, so
    // a name cannot be split back into them.
    name.Format("%d%d%s", collectorId, documentSequence, ".tmp");
    return name;
}

CString TransferFile::Folder()
{
    char folder[MAX_PATH];
    const DWORD length = GetTempPath(sizeof folder, folder);
    // GetTempPath returns 0 on failure and the size it needs when the buffer is too small; neither
    // leaves a usable path.
    if (length == 0 || length >= sizeof folder)
        return CString();
    return CString(folder, static_cast<int>(length)) + "QEL/";
}

TransferFile TransferFile::Read(LPCSTR path)
{
    TransferFile file;
    file.ReadFrom(path);
    return file;
}

void TransferFile::ReadFrom(LPCSTR path)
{
    CFile file;
    DWORD error = 0;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        // A null path never reaches Open, so it gets an error code of its own.
        m_openError = path ? error : ERROR_INVALID_PARAMETER;
        m_problem = "cannot be opened: " + openErrorText(m_openError);
        return;
    }
    CArchive archive(&file, CArchive::load);
    m_declaredCount = archive.ReadCount();
    if (archive.IsBroken()) {
        m_declaredCount = 0;
        m_problem = "the file ends before its address count";
        return;
    }
    // The count only bounds the loop; each address needs at least one byte of the file,
    // so a false count ends at the file's end.
    for (DWORD i = 0; i < m_declaredCount; ++i) {
        CString address;
        archive >> address;
        // Checked before Add, so a partly read address is never kept. If a file declaring 3
        // addresses ends inside the second, one is kept and the problem names "address 2 of 3".
        if (archive.IsBroken()) {
            m_problem = "address " + std::to_string(i + 1) + " of "
                + std::to_string(m_declaredCount) + " is cut short or not 8-bit text";
            return;
        }
        m_addresses.Add(address);
    }
    // The archive buffers ahead of what it hands out. It is closed before GetPosition, which must
    // give the first unread byte for the count of extra bytes to be right.
    archive.Close();
    if (m_declaredCount == 0) {
        m_problem = "the file holds no address";
        return;
    }
    const ULONGLONG extra = file.GetLength() - file.GetPosition();
    if (extra > 0)
        m_problem = std::to_string(extra) + " bytes follow the last address";
}
