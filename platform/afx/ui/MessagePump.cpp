/*
 * Joins the Win32-style message queue to Qt's event loop on the GUI thread. ensureGuiThread needs
 * a QApplication; it builds the shared wiring, which a post routine tears down when the
 * application ends. In between, a socket notifier on the queue's descriptor calls pumpQueue, the
 * dispatcher's about-to-block signal drives the idle step, and an application-wide event filter
 * turns Qt key presses into messages for preTranslateMessage. A suspension count in the wiring
 * keeps the notifier quiet while a message-style loop reads the queue itself.
 */
#include "platform/afx/ui/MessagePump.h"

#include "platform/afx/ui/CFrameWnd.h"
#include "platform/afx/ui/CWinApp.h"
#include "platform/afx/ui/Resources.h"
#include "platform/afx/ui/gdi/CBitmap.h"
#include "platform/afx/ui/internal/InputTranslation.h"
#include "platform/afx/ui/internal/WindowAccess.h"
#include "platform/afx/ui/internal/WindowTable.h"
#include "platform/user/LoopIntegration.h"
#include "platform/user/SystemMetrics.h"
#include "platform/user/WindowQueries.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QKeyEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>

namespace lumora::afx {

namespace {

struct GuiWiring {
    QSocketNotifier* notifier = nullptr;
    int suspended = 0;
    bool inIdle = false;
    std::optional<int> quitBeforeLoop;
};

GuiWiring* wiring = nullptr;
std::atomic<int> screenWidth { 0 };
std::atomic<int> screenHeight { 0 };

// While a message-style loop on this thread reads the queue itself, our watcher must not
// take its messages.
class SuspendWatcher {
public:
    // Suspensions nest and only the outermost touches the notifier: with a wait inside
    // processForeignEvents the count goes 0, 1, 2, 1, 0, so the notifier is disabled at the first
    // step and enabled again at the last.
    SuspendWatcher()
    {
        if (wiring && wiring->suspended++ == 0 && wiring->notifier)
            wiring->notifier->setEnabled(false);
    }
    ~SuspendWatcher()
    {
        if (wiring && --wiring->suspended == 0 && wiring->notifier)
            wiring->notifier->setEnabled(true);
    }
    SuspendWatcher(const SuspendWatcher&) = delete;
    SuspendWatcher& operator=(const SuspendWatcher&) = delete;
};

void pumpQueue()
{
    const lumora::user::PumpResult pass = lumora::user::pumpPending(
        [](MSG& message) { return preTranslateMessage(message) != FALSE; });
    if (!pass.quit)
        return;
    // WM_QUIT ends every loop that runs; with none running yet, the next one ends at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(pass.exitCode);
    else if (wiring)
        wiring->quitBeforeLoop = pass.exitCode;
}

void processForeignEvents()
{
    SuspendWatcher suspend;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void waitForQueue(int queueFd, int timeoutMs)
{
    // Declared first so that it is destroyed last: the local notifier is gone before the shared
    // one is enabled again, and the two do not compete for the queue.
    SuspendWatcher suspend;
    QEventLoop loop;
    QSocketNotifier ready(queueFd, QSocketNotifier::Read);
    QObject::connect(&ready, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    // A negative timeout starts no timer; the loop then waits until the queue is readable or the
    // application is told to exit.
    if (timeoutMs >= 0) {
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(timeoutMs);
    }
    loop.exec();
}

void runIdle()
{
    // OnIdle may run a nested loop, which raises the same about-to-block signal; the flag makes
    // that inner call return at once.
    if (!wiring || wiring->inIdle)
        return;
    wiring->inIdle = true;
    if (CWinApp* app = AfxGetApp()) {
        // OnIdle gets counts 0 to 7 at most, fewer once it returns FALSE, so a handler that keeps
        // asking for more cannot stop the loop from blocking.
        for (LONG count = 0; count < 8 && app->OnIdle(count); ++count) { }
    } else {
        runIdleUpdates();
    }
    wiring->inIdle = false;
}

void noteScreen(QScreen* screen)
{
    if (!screen)
        return;
    screenWidth = screen->geometry().width();
    screenHeight = screen->geometry().height();
}

// Keys pass PreTranslateMessage before the widget with the focus sees them.
class KeyRouter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        // Qt offers a key to the window object before the widget; the cast drops that first
        // delivery. While a popup is open, keys go to it unfiltered.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || QApplication::activePopupWidget())
            return false;
        // Once for each key: at the widget it is delivered to, not again as it travels up.
        if (QWidget* focus = QApplication::focusWidget(); focus && focus != widget)
            return false;
        CWnd* window = windowOfWidget(widget);
        if (!window || !window->m_hWnd)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        noteModifiers(key->modifiers());
        const UINT virtualKey = virtualKeyOf(*key);
        if (virtualKey == 0)
            return false;
        const bool alt = key->modifiers() & Qt::AltModifier;
        MSG message { window->m_hWnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey,
            keyMessageLParam(*key, false), 0, { 0, 0 } };
        // Returning true swallows the event, so the widget does not also act on a key that was
        // already handled.
        return preTranslateMessage(message) != FALSE;
    }
};

void releaseWiring()
{
    lumora::user::setThreadLoopHooks({});
    setBitmapResourceLoader({});
    lumora::user::setScreenSizeProvider({});
    clearForeignWindows();
    // The notifier is a child of qApp and is freed with it, so only the struct goes here. The null
    // pointer lets ensureGuiThread wire a later application.
    delete wiring;
    wiring = nullptr;
}

} // namespace

void ensureGuiThread()
{
    if (wiring || !qApp)
        return;
    wiring = new GuiWiring;
    const int fd = lumora::user::messageQueueFd();
    if (fd >= 0) {
        wiring->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, qApp);
        QObject::connect(wiring->notifier, &QSocketNotifier::activated, qApp, [] { pumpQueue(); });
    }
    lumora::user::setThreadLoopHooks({ processForeignEvents, waitForQueue });
    qApp->installEventFilter(new KeyRouter(qApp));
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(
            dispatcher, &QAbstractEventDispatcher::aboutToBlock, qApp, [] { runIdle(); });
    noteScreen(QGuiApplication::primaryScreen());
    // The captured pointer cannot outlive its screen, because Qt drops the connection when the
    // sender is destroyed.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        QObject::connect(screen, &QScreen::geometryChanged, qApp, [screen] { noteScreen(screen); });
    lumora::user::setScreenSizeProvider([]() -> std::optional<SIZE> {
        if (screenWidth <= 0 || screenHeight <= 0)
            return std::nullopt;
        return SIZE { screenWidth.load(), screenHeight.load() };
    });
    // Dialog templates name the system's dialog fonts; the desktop's sans font stands in.
    const QString family = QApplication::font().family();
    for (const char* name : { "MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Tahoma" })
        QFont::insertSubstitution(name, family);
    // Bitmaps load from the program's resource table.
    setBitmapResourceLoader([](UINT id) {
        const ImageResource* resource = findBitmap(id);
        return resource ? resource->load() : QImage();
    });
    qAddPostRoutine(releaseWiring);
}

// Reads and clears the stored code, so one early WM_QUIT ends one loop: after a quit with code 3
// the first call returns 3, the next nothing.
std::optional<int> takeQuitBeforeLoop()
{
    if (!wiring || !wiring->quitBeforeLoop)
        return std::nullopt;
    std::optional<int> code = wiring->quitBeforeLoop;
    wiring->quitBeforeLoop.reset();
    return code;
}

void pumpMessages(int rounds)
{
    ensureGuiThread();
    for (int round = 0; round < rounds; ++round) {
        // Without a running event loop, processEvents leaves deleteLater objects alive, so their
        // deletion is requested explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // A non-zero count means a message-style loop further up the stack owns the queue.
        if (!wiring || wiring->suspended == 0)
            pumpQueue();
    }
}

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (true) {
        pumpMessages(1);
        // Tested after pumping and before the clock, so even a zero timeout gets one pass and one
        // check.
        if (condition())
            return true;
        if (clock.elapsed() >= timeout.count())
            return false;
        // Waits in the event loop for what comes next (idle work runs as it blocks),
        // never longer than a little, so the deadline holds.
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

void runIdleUpdates()
{
    for (CWnd* window : allWindows()) {
        auto* frame = dynamic_cast<CFrameWnd*>(window);
        // Child frames are skipped here because the deep send from their top-level frame reaches
        // them as descendants.
        if (!frame || !frame->m_hWnd || (frame->GetStyle() & WS_CHILD))
            continue;
        frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        // The handler may have destroyed the window, so the handle is checked again before the
        // descendants are visited.
        if (frame->m_hWnd)
            frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
}

BOOL preTranslateMessage(MSG& message)
{
    if (message.message < WM_KEYDOWN || message.message > 0x0109)
        return FALSE;
    if (CWinApp* app = AfxGetApp())
        return app->PreTranslateMessage(&message);
    return walkPreTranslateTree(message);
}

BOOL walkPreTranslateTree(MSG& message)
{
    for (CWnd* window = CWnd::FromHandlePermanent(message.hwnd); window;) {
        // Kept from before the call, since the handler may destroy the window; IsWindow must
        // confirm the handle before the object is touched again. For an edit control in a pop-up
        // dialog the walk asks the edit, then the dialog, and stops there without asking the
        // dialog's owner.
        const HWND hwnd = window->m_hWnd;
        if (window->PreTranslateMessage(&message))
            return TRUE;
        if (!::IsWindow(hwnd) || !(window->GetStyle() & WS_CHILD))
            break;
        window = window->GetParent();
    }
    return FALSE;
}

} // namespace lumora::afx
