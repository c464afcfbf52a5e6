#pragma once

// The one road of every modal interaction: message boxes, dialogs and property sheets run
// modally, file, folder, print and printer set-up dialogs, and pop-up menus that wait for
// a choice. Each builds a ModalPrompt and calls runModal. Without an answerer the real
// Qt dialog shows; with one (tests, scripted runs) the answerer decides and no person is
// ever waited for.
//
// What an answerer returns, by kind:
//   MessageBox                      the button: IDOK, IDCANCEL, IDYES, IDNO, ...
//   FileDialog, FolderDialog,
//   PrintDialog, PrintSetupDialog   IDOK (with `path` set where a path is wanted) or IDCANCEL
//   PopupMenu                       the chosen command id, or 0 for none
//   Dialog, PropertySheet           the window is live (created, initialised, shown) and can
//                                   be driven through `window`. If the answerer ended it
//                                   (EndDialog, a pressed button), that result stands.
//                                   Otherwise the returned id is pressed as a command
//                                   (IDOK runs OK with its checks, IDCANCEL Cancel); if
//                                   the dialog still runs, the answerer is asked again with
//                                   `round` one higher, at most kMaxAnswerRounds times,
//                                   after which the dialog is ended with IDCANCEL.
//
// Answerers are per process and are called on the thread that runs the interaction (the
// GUI thread). An answerer may itself run modal interactions (a message box from a
// dialog's OK): it is then asked again, re-entrantly.

#include "platform/kernel/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

class CWnd;

namespace lumora::afx {

enum class ModalKind {
    MessageBox,
    Dialog,
    PropertySheet,
    FileDialog,
    FolderDialog,
    PrintDialog,
    PrintSetupDialog,
    PopupMenu,
};

// Readable name of a kind, for test messages.
const char* modalKindName(ModalKind kind);

struct MenuChoice {
    UINT id = 0;
    std::string text;
    bool enabled = true;
    bool checked = false;
};

struct ModalPrompt {
    ModalKind kind = ModalKind::MessageBox;
    HWND owner = 0;
    std::string caption;
    std::string text;
    // MB_ flags for message boxes, TPM_ flags for menus, the dialog's own option flags.
    UINT flags = 0;
    // The dialog template or menu resource when the interaction has one.
    UINT resourceId = 0;
    // Dialog and PropertySheet: the live window being run.
    CWnd* window = nullptr;
    // PopupMenu: every command item in menu order, after the update handlers ran.
    std::vector<MenuChoice> choices;
    // FileDialog and FolderDialog: the initial path in, the chosen path out.
    // PrintDialog: the answerer may name a PDF file to print into.
    std::string path;
    int round = 0;
};

constexpr int kMaxAnswerRounds = 16;

using ModalAnswerer = std::function<int(ModalPrompt& prompt)>;

// Installs the answerer (an empty function removes it); returns the one it replaces.
ModalAnswerer setModalAnswerer(ModalAnswerer answerer);
bool hasModalAnswerer();

// Asks the answerer when there is one, else runs `showReal` (the real dialog).
int runModal(ModalPrompt& prompt, const std::function<int(ModalPrompt&)>& showReal);

// Installs an answerer for the life of a scope and puts the previous one back.
class ScopedModalAnswerer {
public:
    explicit ScopedModalAnswerer(ModalAnswerer answerer);
    ~ScopedModalAnswerer();
    ScopedModalAnswerer(const ScopedModalAnswerer&) = delete;
    ScopedModalAnswerer& operator=(const ScopedModalAnswerer&) = delete;

private:
    ModalAnswerer m_previous;
};

} // namespace lumora::afx
