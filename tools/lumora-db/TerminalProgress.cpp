/*
 * Draws a compaction or dedupe run's state as one terminal line that is rewritten in place, and
 * turns Ctrl-C into a cancel request. The signal handler only sets a flag; pumpMessages picks it
 * up, so a cancel takes effect no sooner than the run's next pump.
 */
#include "tools/lumora-db/TerminalProgress.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace lumora::db {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int)
{
    interrupted = 1;
}

} // namespace

TerminalProgress::TerminalProgress()
    : m_terminal(isatty(STDERR_FILENO) == 1)
{ }

TerminalProgress::~TerminalProgress()
{
    if (m_catching)
        std::signal(SIGINT, SIG_DFL);
    clearLine();
}

void TerminalProgress::catchInterrupt()
{
    // Drops an interrupt left from earlier, which would otherwise cancel the new run at its first
    // pump.
    interrupted = 0;
    m_catching = true;
    std::signal(SIGINT, onInterrupt);
}

void TerminalProgress::show()
{
    HeadlessCompactProgress::show();
    draw();
}

void TerminalProgress::hide()
{
    HeadlessCompactProgress::hide();
    clearLine();
}

void TerminalProgress::disableCancel()
{
    HeadlessCompactProgress::disableCancel();
    if (m_catching) {
        std::signal(SIGINT, SIG_DFL);
        m_catching = false;
    }
}

void TerminalProgress::pumpMessages()
{
    HeadlessCompactProgress::pumpMessages();
    if (interrupted) {
        interrupted = 0;
        requestCancel();
        // Latched from what the base class reports, so it stays true after the request is cleared.
        m_wasCancelled = m_wasCancelled || cancelRequested();
    }
    draw();
}

void TerminalProgress::draw()
{
    if (!m_terminal || !visible())
        return;
    static const char marks[] = { '|', '/', '-', '\\' };
    // A run without steps (compaction) shows only that it is under way.
    if (steps() == 0)
        std::fprintf(stderr, "\r%s ...", caption().GetString());
    else
        std::fprintf(stderr, "\r%s %c %lld steps%s", caption().GetString(), marks[m_turns++ % 4],
            steps(), cancelRequested() ? " (cancelling)" : "");
    std::fflush(stderr);
    m_drawn = true;
}

void TerminalProgress::clearLine()
{
    // Only draw sets m_drawn, and only on a terminal, so redirected output gets no escape codes.
    if (m_drawn) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_drawn = false;
    }
}

} // namespace lumora::db
