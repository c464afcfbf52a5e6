#pragma once

// TransferFile: the viewer's reading of a transfer file, the list of picture addresses
// that the browser plug-in collected from one document.
//
// The file sits in the transfer folder (the temporary folder's "QEL/") under the name
// "%d%d%s" built from the image event's two numbers and ".tmp" ("312.tmp", "3-5.tmp").
// Its content is an archived string array, all numbers little-endian:
//
//   count     2 bytes; 0xFFFF announces the count in the next 4 bytes
//   address   count times: a length prefix, then that many bytes of 8-bit (UTF-8) text
//               length < 255           1 byte
//               255 <= length < 65534  0xFF, then 2 bytes
//               length >= 65534        0xFF, 0xFFFF, then 4 bytes
//
// The 2-byte value 0xFFFE after 0xFF would announce 16-bit text, which no transfer file
// holds. The plug-in writes at least one address and nothing after the last one.
//
// Reading never trusts the file: counts and lengths that reach beyond its end, the
// 16-bit marker and bytes missing in the middle end the reading. Every address read whole
// before the fault is kept, because the viewer takes what it can from a damaged file;
// Problem() says what was wrong, for tools and messages.

#include "platform/afx/core/CString.h"
#include "platform/afx/core/CStringArray.h"
#include "platform/kernel/WinTypes.h"

#include <string>

class TransferFile {
public:
    // The bare file name of an event, from the two numbers as its message carries them.
    static CString NameFor(LONG collectorId, LONG documentSequence);
    // The transfer folder with its trailing '/'; empty when the temporary folder is refused.
    static CString Folder();

    static TransferFile Read(LPCSTR path);

    // Every address read whole, in file order.
    const CStringArray& Addresses() const { return m_addresses; }
    // The count the file declares (0 when it could not be read).
    DWORD DeclaredCount() const { return m_declaredCount; }
    bool IsWellFormed() const { return m_problem.empty(); }
    // Empty for a well-formed file; otherwise one line saying what is wrong.
    const std::string& Problem() const { return m_problem; }
    // The Win32 error when the file could not be opened; 0 otherwise.
    DWORD OpenError() const { return m_openError; }

private:
    void ReadFrom(LPCSTR path);

    CStringArray m_addresses;
    DWORD m_declaredCount = 0;
    DWORD m_openError = 0;
    std::string m_problem;
};
