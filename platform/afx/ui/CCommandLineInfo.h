#pragma once

// What the program's command line asks the application to do at start-up, as
// CWinApp::ParseCommandLine reads it: by default a new document; a file name opens that
// file; "/p" or "-p" with a file prints it; "/dde", "/Automation" and "/Embedding" start
// without a document. Words starting with '/' or '-' are flags, others parameters; each
// is passed to ParseParam, which a program may override to take words of its own.

#include "platform/afx/core/CString.h"
#include "platform/afx/ui/CObject.h"

class CCommandLineInfo : public CObject {
public:
    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1
    };

    CCommandLineInfo() = default;

    // One word of the command line; `flag` when it began with '/' or '-' (the text then
    // is without it); `last` for the final word.
    virtual void ParseParam(LPCSTR text, BOOL flag, BOOL last);

    int m_nShellCommand = FileNew;
    CString m_strFileName;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;

private:
    bool m_printing = false;
};
