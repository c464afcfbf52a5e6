#include "platform/afx/ui/internal/ModalRun.h"

#include "platform/afx/ui/MessagePump.h"

namespace lumora::afx {

void waitUntilEnded(const std::function<bool()>& ended, const std::function<void()>& onQuit,
    QPointer<QEventLoop>& loop)
{
    QEventLoop nested;
    loop = &nested;
    while (!ended()) {
        nested.exec();
        // Only a WM_QUIT, which ends every loop, leaves the loop with the window running.
        if (!ended()) {
            onQuit();
            break;
        }
    }
    loop = nullptr;
}

void runModalWindow(
    ModalPrompt& prompt, const ModalRunHooks& hooks, const std::function<void()>& waitForEnd)
{
    if (!hasModalAnswerer()) {
        runModal(prompt, [&waitForEnd](ModalPrompt&) {
            waitForEnd();
            return 0;
        });
        return;
    }
    for (int round = 0; round < kMaxAnswerRounds && !hooks.ended(); ++round) {
        prompt.round = round;
        const int answer = runModal(prompt, nullptr);
        if (hooks.ended())
            break;
        hooks.press(answer);
        // What the press posted (a command, a close) runs before the next look.
        pumpMessages(3);
    }
    if (!hooks.ended())
        hooks.abandon();
}

} // namespace lumora::afx
