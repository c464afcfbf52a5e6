#pragma once

// Running a dialog or a property sheet modally through the modal seam: without an
// answerer a nested event loop runs until the window ends itself; with one the answerer
// is asked, and what it returns is pressed as a command, round after round, until the
// window ends (at most kMaxAnswerRounds rounds, then it is ended with IDCANCEL).

#include "platform/afx/ui/ModalSeam.h"

#include <QEventLoop>
#include <QPointer>

#include <functional>

namespace lumora::afx {

struct ModalRunHooks {
    std::function<bool()> ended;
    std::function<void(int answer)> press;
    std::function<void()> abandon; // end with IDCANCEL
};

// Runs the nested loop of a modal window until `ended` holds; the window quits the loop
// named in `loop` when it ends. A WM_QUIT that ends every loop calls `onQuit`.
void waitUntilEnded(const std::function<bool()>& ended, const std::function<void()>& onQuit,
    QPointer<QEventLoop>& loop);

void runModalWindow(
    ModalPrompt& prompt, const ModalRunHooks& hooks, const std::function<void()>& waitForEnd);

} // namespace lumora::afx
