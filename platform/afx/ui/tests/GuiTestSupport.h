#pragma once

// What the framework's tests share: one QApplication per test process (made on first
// use, on the offscreen platform the sandbox selects), and small helpers to let queued
// messages and Qt events run.

#include "platform/afx/ui/MessagePump.h"

#include <QApplication>

namespace lumora::afx::testing {

QApplication& application();

// Runs what is pending: Qt events, posted messages, deferred deletions.
inline void settle()
{
    pumpMessages(10);
}

} // namespace lumora::afx::testing
