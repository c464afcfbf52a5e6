#pragma once

// The progress window of the two maintenance runs, as the runs see it: a caption, a bar
// with a range, a step and a position, a Cancel button that can be disabled, and the
// message pump of the thread that shows it. The viewer's dialog ("Compact Process",
// 295 x 111 dialog units, Cancel id 2, bar id 1224) implements it on the framework;
// HeadlessCompactProgress implements it without a window, for tests and lumora-db.
//
// Cancel: a request made while cancelling is disabled is ignored; once made, it stays
// until clearCancel.
//
// StepProgress is the runs' one call per unit of work. The bar only shows activity: it
// fills to 900 and starts again at 1. Messages are dispatched at most every
// PumpIntervalMs, not on every step: the runs make millions of steps, and each dispatch
// costs far more than the work of one step.
//
// Main thread only, like the runs.

#include "platform/afx/core/CString.h"

#include <chrono>

class CompactProgress {
public:
    virtual ~CompactProgress() = default;

    virtual void setCaption(const CString& caption) = 0;
    virtual void setRange(int lower, int upper) = 0;
    virtual void setStep(int step) = 0;
    // Advances the bar by its step; the new position.
    virtual int stepIt() = 0;
    virtual int position() const = 0;
    virtual void setPosition(int position) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;

    // From now on Cancel does nothing (the button is disabled as well).
    virtual void disableCancel() = 0;
    virtual bool cancelRequested() const = 0;
    virtual void clearCancel() = 0;

    // Dispatches the messages waiting for this thread, until none waits or Cancel was
    // requested. Returns at once when nothing waits.
    virtual void pumpMessages() = 0;

private:
    friend bool StepProgress(CompactProgress& dialog);
    std::chrono::steady_clock::time_point m_lastPump {};
};

constexpr int ProgressRestartAbove = 900;
constexpr int PumpIntervalMs = 15;

// Advances the bar (above 900 it starts again at 1), dispatches waiting messages when
// the last dispatch is PumpIntervalMs old, and tells whether Cancel was requested.
bool StepProgress(CompactProgress& dialog);
