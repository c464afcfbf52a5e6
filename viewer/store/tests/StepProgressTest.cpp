/*
 * Drives StepProgress with a headless dialog and checks the bar position, how often messages are
 * dispatched, and how a cancel comes back. The dialog's onPump callback stands for the message
 * dispatch, so the tests count dispatches there or cancel from inside one.
 */
#include "viewer/store/CompactProgress.h"

#include "viewer/store/HeadlessCompactProgress.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

HeadlessCompactProgress runDialog()
{
    HeadlessCompactProgress dialog;
    dialog.setRange(0, 1000);
    dialog.setStep(1);
    return dialog;
}

TEST(StoreStepProgress, fillsTheBarTo900AndStartsAgainAt1)
{
    // The bar wraps after 900 steps and skips 0 on the way: step 901 gives 1, and step 1801 = 2 *
    // 900 + 1 gives 1 again.
    const struct {
        int steps;
        int position;
    } rows[] = { { 1, 1 }, { 900, 900 }, { 901, 1 }, { 902, 2 }, { 1800, 900 }, { 1801, 1 } };
    for (const auto& row : rows) {
        HeadlessCompactProgress dialog = runDialog();
        for (int i = 0; i < row.steps; ++i)
            StepProgress(dialog);
        EXPECT_EQ(dialog.position(), row.position) << row.steps << " steps";
    }
}

TEST(StoreStepProgress, dispatchesMessagesAtIntervalsNotOnEveryStep)
{
    HeadlessCompactProgress dialog = runDialog();
    int pumps = 0;
    dialog.onPump([&] { ++pumps; });
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200000; ++i)
        StepProgress(dialog);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_GE(pumps, 1) << "the first step dispatches at once";
    // One dispatch for the first step plus one for each interval that passed. The bound uses
    // measured time, so it does not depend on the machine's speed.
    EXPECT_LE(pumps, 1 + elapsed.count() / PumpIntervalMs);
}

TEST(StoreStepProgress, reportsACancelAndStopsDispatching)
{
    HeadlessCompactProgress dialog = runDialog();
    int pumps = 0;
    dialog.onPump([&] {
        ++pumps;
        dialog.requestCancel();
    });
    // The first step dispatches at once, the callback cancels, and that same call already returns
    // true.
    EXPECT_TRUE(StepProgress(dialog));
    EXPECT_TRUE(StepProgress(dialog));
    EXPECT_EQ(pumps, 1);
}

TEST(StoreHeadlessProgress, ignoresCancelWhileItIsDisabled)
{
    HeadlessCompactProgress dialog = runDialog();
    // Must come before the request, which is then dropped rather than kept for later.
    dialog.disableCancel();
    dialog.requestCancel();
    EXPECT_FALSE(dialog.cancelRequested());
    EXPECT_FALSE(StepProgress(dialog));
}

} // namespace
