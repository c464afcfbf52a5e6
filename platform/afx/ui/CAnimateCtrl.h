#pragma once

// An animation: the frames of an animation resource (Resources.h) shown one after the
// other. ACS_AUTOPLAY plays a clip as soon as it is opened, repeating without end;
// ACS_CENTER centres the frames in the control. Frames are counted from 0; playing to
// frame (UINT)-1 means to the last one, a repeat count of (UINT)-1 without end.

#include "platform/afx/ui/CWnd.h"

#include <QPixmap>
#include <QTimer>

#include <vector>

class CAnimateCtrl : public CWnd {
public:
    CAnimateCtrl();
    ~CAnimateCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    BOOL Open(UINT resourceId);
    BOOL Open(LPCSTR fileName);
    BOOL Play(UINT from, UINT to, UINT repeat);
    BOOL Stop();
    BOOL Close();
    BOOL Seek(UINT frame);

    // For tests and captures: the frame shown now, -1 when nothing is open.
    int currentFrame() const { return m_frames.empty() ? -1 : static_cast<int>(m_current); }
    int frameCount() const { return static_cast<int>(m_frames.size()); }
    bool playing() const { return m_timer.isActive(); }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCreatingWindow(const CREATESTRUCT& cs) override;

private:
    void show(size_t frame);
    void advance();
    BOOL opened();

    std::vector<QPixmap> m_frames;
    int m_frameMs = 100;
    size_t m_current = 0;
    size_t m_from = 0;
    size_t m_to = 0;
    UINT m_repeatsLeft = 0;
    QTimer m_timer;
};
