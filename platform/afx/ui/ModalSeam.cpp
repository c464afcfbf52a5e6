/*
 * Decides whether a modal interaction is answered by an installed function or shown for real. One
 * mutex-guarded slot holds the answerer for the whole process; runModal copies it out and calls
 * the copy, and the scoped class swaps the slot and later restores it.
 */
#include "platform/afx/ui/ModalSeam.h"

#include <mutex>

namespace lumora::afx {

namespace {

std::mutex answererLock;
ModalAnswerer installedAnswerer;

ModalAnswerer currentAnswerer()
{
    // The lock covers only the copy. Held during the call, it would deadlock an answerer that
    // calls setModalAnswerer or runModal, as std::mutex is not recursive.
    std::lock_guard<std::mutex> guard(answererLock);
    return installedAnswerer;
}

} // namespace

const char* modalKindName(ModalKind kind)
{
    switch (kind) {
    case ModalKind::MessageBox:
        return "message box";
    case ModalKind::Dialog:
        return "dialog";
    case ModalKind::PropertySheet:
        return "property sheet";
    case ModalKind::FileDialog:
        return "file dialog";
    case ModalKind::FolderDialog:
        return "folder dialog";
    case ModalKind::PrintDialog:
        return "print dialog";
    case ModalKind::PrintSetupDialog:
        return "print set-up dialog";
    case ModalKind::PopupMenu:
        return "pop-up menu";
    }
    return "modal interaction";
}

ModalAnswerer setModalAnswerer(ModalAnswerer answerer)
{
    std::lock_guard<std::mutex> guard(answererLock);
    ModalAnswerer previous = std::move(installedAnswerer);
    installedAnswerer = std::move(answerer);
    return previous;
}

bool hasModalAnswerer()
{
    std::lock_guard<std::mutex> guard(answererLock);
    return static_cast<bool>(installedAnswerer);
}

int runModal(ModalPrompt& prompt, const std::function<int(ModalPrompt&)>& showReal)
{
    // A copy, so that an answerer may replace itself while it runs.
    if (ModalAnswerer answerer = currentAnswerer())
        return answerer(prompt);
    // With neither an answerer nor a real dialog the result is 0.
    return showReal ? showReal(prompt) : 0;
}

ScopedModalAnswerer::ScopedModalAnswerer(ModalAnswerer answerer)
    : m_previous(setModalAnswerer(std::move(answerer)))
{ }

ScopedModalAnswerer::~ScopedModalAnswerer()
{
    // Nested scopes must end in reverse order for the right answerer to return.
    setModalAnswerer(std::move(m_previous));
}

} // namespace lumora::afx
