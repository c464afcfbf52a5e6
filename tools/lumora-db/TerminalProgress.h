#pragma once

// The maintenance runs' progress window for lumora-db: a line on standard error when it
// is a terminal (the run's caption, a turning mark and the steps so far), nothing
// otherwise. Ctrl-C, once `catchInterrupt` is on, asks for Cancel as the dialog's button
// does; while Cancel is disabled (compaction) Ctrl-C ends the program as usual, which a
// compaction survives.

#include "viewer/store/HeadlessCompactProgress.h"

namespace lumora::db {

class TerminalProgress final : public HeadlessCompactProgress {
public:
    TerminalProgress();
    ~TerminalProgress() override;

    // Turns Ctrl-C into a Cancel request until the object is destroyed.
    void catchInterrupt();
    // Whether Cancel was requested at any time (the runs clear the request at their end).
    bool wasCancelled() const { return m_wasCancelled; }

    void show() override;
    void hide() override;
    void disableCancel() override;
    void pumpMessages() override;

private:
    void draw();
    void clearLine();

    bool m_terminal;
    bool m_catching = false;
    bool m_wasCancelled = false;
    bool m_drawn = false;
    unsigned m_turns = 0;
};

} // namespace lumora::db
