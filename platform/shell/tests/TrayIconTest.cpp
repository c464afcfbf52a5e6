// The tray icon: on a desktop without a notification area (the offscreen platform is
// one) it stands in a small window of its own, which sends the owner the same messages.

#include "ShellTestSupport.h"

#include "platform/shell/TrayIcon.h"
#include "platform/shell/internal/TrayMessages.h"
#include "platform/user/MessageLoop.h"
#include "platform/user/WindowCreation.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using namespace lumora::shell;
using namespace lumora::shell::testing;

namespace {

constexpr UINT kTrayNotify = 0x403;
constexpr UINT kIconId = 244;

// One notification: the icon's id comes in wParam and the mouse message in lParam. The comparison
// lets whole sequences be checked and searched.
struct Received {
    WPARAM id;
    LPARAM mouse;
    bool operator==(const Received&) const = default;
};

// A window of the message stand-in that keeps the tray notifications it receives.
class Owner : public lumora::user::WindowHandler {
public:
    Owner() { hwnd = lumora::user::createWindow(this, 0, 0); }
    // The window refers to this object as its handler, so it must be gone before the object is.
    ~Owner() override
    {
        if (hwnd)
            DestroyWindow(hwnd);
    }
    LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kTrayNotify)
            received.push_back({ wParam, lParam });
        return DefWindowProc(window, message, wParam, lParam);
    }
    // Dispatches what was posted until `count` notifications came.
    bool waitFor(std::size_t count)
    {
        // Notifications are posted, so they reach windowProc only while this loop dispatches them.
        // Each try empties the queue before counting; a count of 0 is met at once, which makes
        // waitFor(0) a way to dispatch what is pending.
        return lumora::testing::waitFor([&] {
            MSG message;
            while (PeekMessage(&message, 0, 0, 0, PM_REMOVE))
                DispatchMessage(&message);
            return received.size() >= count;
        });
    }
    HWND hwnd = 0;
    std::vector<Received> received;
};

NOTIFYICONDATA iconData(HWND owner, const char* tip)
{
    NOTIFYICONDATA data {};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayNotify;
    // The record was zeroed and at most size - 1 bytes are copied, so a long tip is cut and still
    // ends in NUL.
    std::strncpy(data.szTip, tip, sizeof data.szTip - 1);
    return data;
}

} // namespace

TEST(TrayIcon, withoutANotificationAreaAWindowStandsInAndSendsTheSameMessages)
{
    ensureApplication();
    Owner owner;
    ASSERT_NE(owner.hwnd, 0u);
    NOTIFYICONDATA data = iconData(owner.hwnd, "Lumora");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
    ASSERT_EQ(trayPlace(owner.hwnd, kIconId), TrayPlace::OwnWindow);
    QWidget* standIn = trayStandInWindow(owner.hwnd, kIconId);
    ASSERT_NE(standIn, nullptr);
    EXPECT_TRUE(standIn->isVisible());
    EXPECT_EQ(standIn->toolTip(), "Lumora");

    QTest::mouseClick(standIn, Qt::LeftButton);
    QTest::mouseClick(standIn, Qt::RightButton);
    QTest::mouseDClick(standIn, Qt::LeftButton);
    // The two single clicks give four messages and the double click at least one more. Waiting for
    // five also makes the begin() + 4 below valid.
    ASSERT_TRUE(owner.waitFor(5));
    std::vector<Received> clicks { { kIconId, WM_LBUTTONDOWN }, { kIconId, WM_LBUTTONUP },
        { kIconId, WM_RBUTTONDOWN }, { kIconId, WM_RBUTTONUP } };
    EXPECT_EQ(std::vector<Received>(owner.received.begin(), owner.received.begin() + 4), clicks);
    // A double click also ends its first click, as the system's does.
    EXPECT_TRUE(lumora::testing::waitFor([&] {
        owner.waitFor(0);
        return std::find(owner.received.begin() + 4, owner.received.end(),
                   Received { kIconId, WM_LBUTTONDBLCLK })
            != owner.received.end();
    }));
}

TEST(TrayIcon, addModifyAndDeleteFollowTheIconsLife)
{
    ensureApplication();
    Owner owner;
    NOTIFYICONDATA data = iconData(owner.hwnd, "Lumora");
    // Changing an icon that was not added fails and does not add it, as the NIM_ADD that follows
    // succeeds.
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &data));
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &data)) << "the same icon twice";

    // The window and id together name the icon, so a fresh record reaches the one added above.
    // NIF_TIP alone marks the tip as the only field to change.
    NOTIFYICONDATA tip = iconData(owner.hwnd, "");
    tip.uFlags = NIF_TIP;
    std::memset(tip.szTip, 'x', sizeof tip.szTip); // no terminating NUL: 64 characters at most
    ASSERT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &tip));
    // The tip fills its whole array, so reading it must stop at the array's end and not look for a
    // NUL.
    EXPECT_EQ(trayStandInWindow(owner.hwnd, kIconId)->toolTip(), QString(64, QLatin1Char('x')));

    ASSERT_TRUE(Shell_NotifyIcon(NIM_DELETE, &data));
    EXPECT_EQ(trayPlace(owner.hwnd, kIconId), TrayPlace::None);
    EXPECT_EQ(trayStandInWindow(owner.hwnd, kIconId), nullptr);
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &data));
}

TEST(TrayIcon, anIconGoesWithItsWindowAndNeedsAWindow)
{
    ensureApplication();
    // Held by pointer so that the owner can be destroyed in the middle of the test; the handle is
    // copied first because it is still needed to ask about the icon.
    auto owner = std::make_unique<Owner>();
    HWND hwnd = owner->hwnd;
    NOTIFYICONDATA data = iconData(hwnd, "Lumora");
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
    // This destroys the window without a NIM_DELETE, and the icon must disappear all the same.
    owner.reset();
    NOTIFYICONDATA other = iconData(0, "none");
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &other)) << "an icon without a window";
    EXPECT_EQ(trayPlace(hwnd, kIconId), TrayPlace::None);
}

TEST(TrayIcon, eachActionOfTheNotificationAreaMapsToTheOwnersMessages)
{
    struct Row {
        QSystemTrayIcon::ActivationReason reason;
        std::vector<UINT> messages;
    };
    // A plain click is reported by the notification area as one action but owners expect a press
    // and a release, so it becomes two messages. A double click and a middle click give one each,
    // and an unknown action gives none.
    const Row rows[] = {
        { QSystemTrayIcon::Trigger, { WM_LBUTTONDOWN, WM_LBUTTONUP } },
        { QSystemTrayIcon::Context, { WM_RBUTTONDOWN, WM_RBUTTONUP } },
        { QSystemTrayIcon::DoubleClick, { WM_LBUTTONDBLCLK } },
        { QSystemTrayIcon::MiddleClick, { WM_MBUTTONDOWN } },
        { QSystemTrayIcon::Unknown, {} },
    };
    for (const Row& row : rows)
        EXPECT_EQ(trayMessagesFor(row.reason), row.messages) << row.reason;
}
