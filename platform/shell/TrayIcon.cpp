#include "platform/shell/TrayIcon.h"

#include "platform/afx/ui/Cursors.h"
#include "platform/shell/internal/TrayMessages.h"
#include "platform/user/Messaging.h"
#include "platform/user/WindowQueries.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>
#include <cstring>
#include <map>
#include <memory>

namespace lumora::shell {

// The order in each list is the order of posting, so a button's down message reaches the queue
// before its up. Other reasons give an empty list, and nothing is posted.
std::vector<UINT> trayMessagesFor(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return { WM_LBUTTONDOWN, WM_LBUTTONUP };
    case QSystemTrayIcon::Context:
        return { WM_RBUTTONDOWN, WM_RBUTTONUP };
    case QSystemTrayIcon::DoubleClick:
        return { WM_LBUTTONDBLCLK };
    case QSystemTrayIcon::MiddleClick:
        return { WM_MBUTTONDOWN };
    default:
        return {};
    }
}

namespace {

// Orders by owner and then by id, so two windows may use the same id without clashing.
struct TrayKey {
    HWND owner;
    UINT id;
    bool operator<(const TrayKey& other) const
    {
        return owner != other.owner ? owner < other.owner : id < other.id;
    }
};

QIcon iconOrDefault(HICON handle)
{
    // Tries the caller's icon, then the application's, then a drawn mark, so the result is not
    // null.
    QIcon icon = lumora::afx::qiconOf(handle);
    if (!icon.isNull())
        return icon;
    icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon;
    // An icon is needed to be shown at all: a plain mark stands in.
    QPixmap mark(32, 32);
    // A new pixmap holds undefined pixels; without this fill, the corners around the circle could
    // show noise.
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(230, 120, 20));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 28, 28);
    return QIcon(mark);
}

QString tipOf(const NOTIFYICONDATA& data)
{
    // strnlen stops at the array's 64 bytes, so a tip that fills it without a NUL is not read past
    // its end.
    return QString::fromUtf8(data.szTip, int(strnlen(data.szTip, sizeof data.szTip)));
}

// The stand-in for the notification area: a small window that takes the mouse actions.
class StandInWindow : public QWidget {
public:
    // Must be set before the window is shown: the mouse handlers call it unchecked, and an empty
    // std::function throws when called.
    std::function<void(QSystemTrayIcon::ActivationReason)> activated;
    QIcon icon;

    StandInWindow()
        : QWidget(nullptr,
            Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("lumora-tray-stand-in"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFixedSize(32, 32);
        // With a work area of 1920 by 1080 at the origin, right() is 1919 and bottom() 1079, so
        // the window goes to (1879, 1039), 8 pixels from both edges. Without a screen it stays at
        // its default position.
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            move(area.right() - width() - 8, area.bottom() - height() - 8);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        icon.paint(&painter, rect().adjusted(2, 2, -2, -2));
    }
    // Acts on release, which then yields both the down and the up message of the button.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            activated(QSystemTrayIcon::Trigger);
        else if (event->button() == Qt::RightButton)
            activated(QSystemTrayIcon::Context);
        else if (event->button() == Qt::MiddleButton)
            activated(QSystemTrayIcon::MiddleClick);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            activated(QSystemTrayIcon::DoubleClick);
    }
};

// Exactly one of trayIcon and standIn is set once addIcon has filled the entry, so code that
// touches them tests each for null.
struct TrayEntry {
    TrayKey key {};
    UINT callbackMessage = 0;
    std::unique_ptr<QSystemTrayIcon> trayIcon;
    std::unique_ptr<StandInWindow> standIn;

    // Copies just the fields named in uFlags. A change with NIF_TIP alone keeps the icon and
    // callback message of earlier calls.
    void apply(const NOTIFYICONDATA& data)
    {
        if (data.uFlags & NIF_MESSAGE)
            callbackMessage = data.uCallbackMessage;
        if (data.uFlags & NIF_ICON) {
            QIcon icon = iconOrDefault(data.hIcon);
            if (trayIcon)
                trayIcon->setIcon(icon);
            if (standIn) {
                standIn->icon = icon;
                standIn->update();
            }
        }
        if (data.uFlags & NIF_TIP) {
            if (trayIcon)
                trayIcon->setToolTip(tipOf(data));
            if (standIn)
                standIn->setToolTip(tipOf(data));
        }
    }
};

// A function-local static, built on first use, so no icon or map exists before the first call.
std::map<TrayKey, std::unique_ptr<TrayEntry>>& entries()
{
    static std::map<TrayKey, std::unique_ptr<TrayEntry>> icons;
    return icons;
}

void dropIconsOfEndedWindows()
{
    // erase returns the next position; stepping on from the erased iterator would be invalid.
    for (auto it = entries().begin(); it != entries().end();) {
        if (IsWindow(it->first.owner))
            ++it;
        else
            it = entries().erase(it);
    }
}

void notifyOwner(const TrayEntry& entry, QSystemTrayIcon::ActivationReason reason)
{
    // Zero means that no NIF_MESSAGE has come for this icon yet, so there is nothing to post.
    if (!entry.callbackMessage)
        return;
    // Posted rather than sent, so the owner's handler doesn't run inside the widget's own event.
    // It may answer with NIM_DELETE, which destroys that widget.
    for (UINT message : trayMessagesFor(reason))
        PostMessage(entry.key.owner, entry.callbackMessage, entry.key.id, LPARAM(message));
}

BOOL addIcon(const NOTIFYICONDATA& data)
{
    // Widgets need a QApplication; with a plain QCoreApplication or none at all, the cast gives
    // null and the add fails.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !IsWindow(data.hWnd))
        return FALSE;
    TrayKey key { data.hWnd, data.uID };
    if (entries().count(key))
        return FALSE;
    auto entry = std::make_unique<TrayEntry>();
    entry->key = key;
    // This pointer stays valid after the move into the map, because the map holds the unique_ptr
    // and the entry itself doesn't move. The callback that captures it belongs to a widget owned
    // by the same entry, so both end together.
    TrayEntry* raw = entry.get();
    auto activated = [raw](QSystemTrayIcon::ActivationReason reason) { notifyOwner(*raw, reason); };
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        entry->trayIcon = std::make_unique<QSystemTrayIcon>();
        QObject::connect(entry->trayIcon.get(), &QSystemTrayIcon::activated, activated);
    } else {
        entry->standIn = std::make_unique<StandInWindow>();
        entry->standIn->activated = activated;
    }
    // Works on a copy, so the caller's flags stay as they were.
    NOTIFYICONDATA withIcon = data;
    withIcon.uFlags |= NIF_ICON; // shown with some icon even when none was given
    entry->apply(withIcon);
    if (entry->trayIcon)
        entry->trayIcon->show();
    else
        entry->standIn->show();
    entries()[key] = std::move(entry);
    return TRUE;
}

} // namespace

TrayPlace trayPlace(HWND owner, UINT id)
{
    auto found = entries().find({ owner, id });
    if (found == entries().end())
        return TrayPlace::None;
    return found->second->trayIcon ? TrayPlace::NotificationArea : TrayPlace::OwnWindow;
}

// The entry keeps ownership: the pointer dangles once the icon is deleted or dropped. It is null
// as well for an icon in the real notification area.
QWidget* trayStandInWindow(HWND owner, UINT id)
{
    auto found = entries().find({ owner, id });
    return found == entries().end() ? nullptr : found->second->standIn.get();
}

} // namespace lumora::shell

BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data)
{
    using namespace lumora::shell;
    if (!data)
        return FALSE;
    // Comes before the lookup, because it may erase the very entry that found would point to.
    dropIconsOfEndedWindows();
    auto found = entries().find({ data->hWnd, data->uID });
    switch (message) {
    case NIM_ADD:
        return addIcon(*data);
    case NIM_MODIFY:
        if (found == entries().end())
            return FALSE;
        found->second->apply(*data);
        return TRUE;
    case NIM_DELETE:
        if (found == entries().end())
            return FALSE;
        entries().erase(found);
        return TRUE;
    default:
        return FALSE;
    }
}
