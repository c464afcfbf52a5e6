#pragma once

// The busy cursor over the whole application (an override cursor): shown from the first
// begin to the matching end; calls nest, so inner pairs leave an outer one showing.
// GUI thread only.
//
//   { CWaitCursor wait; ... long work ... }

namespace lumora::afx {

void beginWaitCursor();
void endWaitCursor();
// Shows it again when something (a message box) replaced it meanwhile.
void restoreWaitCursor();
// How many begins wait for their end.
int waitCursorDepth();

} // namespace lumora::afx

class CWaitCursor {
public:
    CWaitCursor() { lumora::afx::beginWaitCursor(); }
    ~CWaitCursor() { lumora::afx::endWaitCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    void Restore() { lumora::afx::restoreWaitCursor(); }
};
