/*
 * Turns the command line, one word per call, into a start-up command, a file name and option
 * flags. Flag names ignore case, and unknown flags change nothing.
 */
#include "platform/afx/ui/CCommandLineInfo.h"

void CCommandLineInfo::ParseParam(LPCSTR text, BOOL flag, BOOL)
{
    const CString word(text);
    if (flag) {
        if (word.CompareNoCase("p") == 0) {
            m_printing = true;
            m_nShellCommand = FilePrint;
        } else if (word.CompareNoCase("dde") == 0) {
            m_nShellCommand = FileDDE;
        } else if (word.CompareNoCase("Automation") == 0) {
            m_bRunAutomated = TRUE;
            m_nShellCommand = FileNothing;
        } else if (word.CompareNoCase("Embedding") == 0) {
            m_bRunEmbedded = TRUE;
            m_nShellCommand = FileNothing;
        } else if (word.CompareNoCase("nologo") == 0) {
            m_bShowSplash = FALSE;
        } else if (word.CompareNoCase("Register") == 0 || word.CompareNoCase("Regserver") == 0) {
            m_nShellCommand = AppRegister;
        } else if (word.CompareNoCase("Unregister") == 0
            || word.CompareNoCase("Unregserver") == 0) {
            m_nShellCommand = AppUnregister;
        }
        return;
    }
    // The first parameter is kept as the file name; later ones do not replace it.
    if (m_strFileName.IsEmpty())
        m_strFileName = word;
    // Only the default command becomes FileOpen: "/dde a.txt" stores a.txt but keeps FileDDE, and
    // "a.txt /p" goes from FileOpen to FilePrint.
    if (!m_printing && m_nShellCommand == FileNew)
        m_nShellCommand = FileOpen;
}
