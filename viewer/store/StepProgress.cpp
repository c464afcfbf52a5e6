/*
 * Advances the dialog by one step, pumps its messages at limited intervals and reports a cancel.
 */
#include "viewer/store/CompactProgress.h"

bool StepProgress(CompactProgress& dialog)
{
    if (dialog.stepIt() > ProgressRestartAbove)
        dialog.setPosition(1);
    if (!dialog.cancelRequested()) {
        const auto now = std::chrono::steady_clock::now();
        if (now - dialog.m_lastPump >= std::chrono::milliseconds(PumpIntervalMs)) {
            dialog.m_lastPump = now;
            dialog.pumpMessages();
        }
    }
    // Asked again because the pump may have brought the cancel.
    return dialog.cancelRequested();
}
