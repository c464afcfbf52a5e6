#pragma once

// The progress dialog of the two maintenance runs (dialog 1223, "Compact Process"): a
// bar (1224) that shows activity and a Cancel button (2). Each run creates one,
// modeless and without owner, before any window of the viewer exists; the run gives it
// its caption, range and step, shows it, steps it and destroys it (CompactProgress.h).
//
// Cancel: the button, Esc and the close box all set cancelRequested and hide the dialog,
// except while cancelDisabled is set, when they do nothing (the compaction cannot be
// stopped half way). The run notices the request at its next step.
//
// Messages reach the dialog only while the run pumps them (pumpMessages, from
// StepProgress), so it can be moved, repainted and cancelled between steps.
//
// Main thread only.

#include "platform/afx/ui/CDialog.h"
#include "viewer/store/CompactProgress.h"

class CCompactProcessDlg : public CDialog, public CompactProgress {
public:
    CCompactProcessDlg();
    ~CCompactProcessDlg() override;

    // Makes the (hidden) modeless dialog from its template; FALSE when it cannot.
    BOOL Create();

    void setCaption(const CString& caption) override;
    void setRange(int lower, int upper) override;
    void setStep(int step) override;
    int stepIt() override;
    int position() const override;
    void setPosition(int position) override;
    void show() override;
    void hide() override;
    void disableCancel() override;
    bool cancelRequested() const override { return m_cancelRequested != 0; }
    void clearCancel() override { m_cancelRequested = 0; }
    void pumpMessages() override;

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;

private:
    LRESULT sendToBar(UINT message, WPARAM wParam, LPARAM lParam) const;

    LONG m_cancelRequested = 0;
    LONG m_cancelDisabled = 0;
};
