#pragma once

// A progress window without a window: it keeps what the runs set, counts steps, and
// lets its owner request Cancel, as the real dialog's button does. Its "messages" are
// a handler that pumpMessages calls (a terminal line, a test's cancel); a step handler
// sees every step.

#include "viewer/store/CompactProgress.h"

#include <functional>

class HeadlessCompactProgress : public CompactProgress {
public:
    void setCaption(const CString& caption) override { m_caption = caption; }
    void setRange(int lower, int upper) override;
    void setStep(int step) override { m_step = step; }
    int stepIt() override;
    int position() const override { return m_position; }
    void setPosition(int position) override;
    void show() override { m_visible = true; }
    void hide() override { m_visible = false; }

    void disableCancel() override { m_cancelDisabled = true; }
    bool cancelRequested() const override { return m_cancelRequested; }
    void clearCancel() override { m_cancelRequested = false; }
    void pumpMessages() override;

    // What the Cancel button does: ignored while cancelling is disabled.
    void requestCancel();

    void onPump(std::function<void()> handler) { m_pumpHandler = std::move(handler); }
    // Called after each step with the number of steps so far.
    void onStep(std::function<void(long long)> handler) { m_stepHandler = std::move(handler); }

    const CString& caption() const { return m_caption; }
    int lower() const { return m_lower; }
    int upper() const { return m_upper; }
    int step() const { return m_step; }
    bool visible() const { return m_visible; }
    bool cancelDisabled() const { return m_cancelDisabled; }
    long long steps() const { return m_steps; }
    // The highest position the bar ever showed.
    int highestPosition() const { return m_highest; }

private:
    CString m_caption = "Compact Process";
    int m_lower = 0;
    int m_upper = 100;
    int m_step = 10;
    int m_position = 0;
    int m_highest = 0;
    bool m_visible = false;
    bool m_cancelDisabled = false;
    bool m_cancelRequested = false;
    long long m_steps = 0;
    std::function<void()> m_pumpHandler;
    std::function<void(long long)> m_stepHandler;
};
