#pragma once

// What the framework keeps for one window besides its widget: the link registered with
// platform/user, the window procedure (replaceable), style and id, text, properties,
// class attributes, the pending creation record, painting state and the scroll bars.

#include "platform/afx/core/CString.h"
#include "platform/afx/ui/WindowStructs.h"
#include "platform/user/Messages.h"

#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QSize>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CMenu;
class CWnd;
class QWidget;

namespace lumora::afx {

class WindowLink;
class NonClientArea;

struct ScrollBarState {
    int minimum = 0;
    int maximum = 0;
    UINT page = 0;
    int position = 0;
    int trackPosition = 0;
    bool shown = false;
    bool disableNoScroll = false;
};

// What a control keeps beyond its widget (a list box's items), so that it moves with the
// window when a program's object takes the control over.
struct ControlData {
    virtual ~ControlData() = default;
};

struct WindowState {
    WindowState();
    ~WindowState();

    std::unique_ptr<WindowLink> link;
    // Links of earlier lives of this object: platform/user may still hold them while the
    // destruction that ended them unwinds.
    std::vector<std::unique_ptr<WindowLink>> retiredLinks;
    WNDPROC procedure;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    CString text;
    std::map<std::string, HANDLE> properties;
    LONG_PTR userData = 0;
    const CREATESTRUCT* pendingCreate = nullptr;
    // A parent given after creation (SetParent): the framework's answer to GetParent.
    HWND parentOverride = 0;

    // A window of another process or a plain window, seen through FromHandle.
    bool foreign = false;
    // Made by the framework (a dialog template's control): deleted with its window.
    bool frameworkControl = false;
    // Frames and views delete themselves once their window ends.
    bool autoDelete = false;

    UINT classStyle = 0;
    HCURSOR classCursor = nullptr;
    LONG_PTR background = 0;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;

    CMenu* menu = nullptr;
    std::unique_ptr<CMenu> systemMenu;

    QPointer<NonClientArea> nonClient;
    QPointer<QWidget> nativeControl;

    QRegion invalidRegion;
    QRegion eraseRegion;
    bool updatesSuspended = false;

    QSize reportedSize { -1, -1 };
    QPoint reportedPosition { -1000000, -1000000 };
    UINT reportedSizeType = 0;

    ScrollBarState horizontal;
    ScrollBarState vertical;

    std::unique_ptr<ControlData> control;
};

} // namespace lumora::afx
