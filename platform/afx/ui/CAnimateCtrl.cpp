/*
 * Plays a clip by showing its frames one after another in a label, driven by a timer. The public
 * calls only send ACM messages to the window; DefWindowProc does the work by loading the frames,
 * setting the range and starting or stopping the timer. Each tick then moves on by one frame or
 * starts the range again. Opening a clip discards the one before it, and playing needs at least
 * one loaded frame.
 */
#include "platform/afx/ui/CAnimateCtrl.h"

#include "platform/afx/ui/Resources.h"

#include <QImageReader>
#include <QLabel>

namespace {

constexpr UINT kToEnd = static_cast<UINT>(-1);
constexpr UINT kForever = static_cast<UINT>(-1);

std::vector<QPixmap> framesOfFile(const QString& path, int* frameMs)
{
    std::vector<QPixmap> frames;
    QImageReader reader(path);
    // The bound ends the loop for a file whose reader would go on delivering frames without end.
    for (int guard = 0; guard < 10000; ++guard) {
        const QImage frame = reader.read();
        if (frame.isNull())
            break;
        frames.push_back(QPixmap::fromImage(frame));
        // One delay serves the whole clip, and the last positive one wins: delays of 50 and 80
        // play every frame at 80 ms. If none is positive, the caller's value stays.
        if (reader.nextImageDelay() > 0)
            *frameMs = reader.nextImageDelay();
        if (!reader.canRead())
            break;
    }
    return frames;
}

} // namespace

CAnimateCtrl::CAnimateCtrl()
{
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { advance(); });
}

CAnimateCtrl::~CAnimateCtrl() = default;

BOOL CAnimateCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateEx(0, "SysAnimate32", "", style | WS_CHILD, rect, parent, id);
}

void CAnimateCtrl::OnCreatingWindow(const CREATESTRUCT& cs)
{
    auto* label = new QLabel(this);
    const DWORD style = static_cast<DWORD>(cs.style);
    label->setAlignment((style & ACS_CENTER) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
    if ((style & WS_BORDER) || (cs.dwExStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)))
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setFocusPolicy(Qt::NoFocus);
    setNativeControl(label);
}

BOOL CAnimateCtrl::Open(UINT resourceId)
{
    // The number travels in the pointer argument, where ACM_OPEN tells it from a file name with
    // IS_INTRESOURCE.
    return static_cast<BOOL>(
        SendMessage(ACM_OPEN, 0, reinterpret_cast<LPARAM>(MAKEINTRESOURCE(resourceId))));
}

BOOL CAnimateCtrl::Open(LPCSTR fileName)
{
    return static_cast<BOOL>(SendMessage(ACM_OPEN, 0, reinterpret_cast<LPARAM>(fileName)));
}

BOOL CAnimateCtrl::Play(UINT from, UINT to, UINT repeat)
{
    // Both frames share one parameter with 16 bits each, so (UINT)-1 arrives as 0xFFFF; the repeat
    // count travels whole.
    return static_cast<BOOL>(
        SendMessage(ACM_PLAY, repeat, MAKELPARAM(static_cast<int>(from), static_cast<int>(to))));
}

BOOL CAnimateCtrl::Stop()
{
    return static_cast<BOOL>(SendMessage(ACM_STOP));
}

BOOL CAnimateCtrl::Close()
{
    // A null name means close. The cast picks the overload that takes a file name.
    return Open(static_cast<LPCSTR>(nullptr));
}

BOOL CAnimateCtrl::Seek(UINT frame)
{
    return Play(frame, frame, 1);
}

void CAnimateCtrl::show(size_t frame)
{
    m_current = frame;
    // A frame beyond the list gives an empty picture, which is how the label is blanked once the
    // frames are cleared.
    if (auto* label = qobject_cast<QLabel*>(nativeControl()))
        label->setPixmap(frame < m_frames.size() ? m_frames[frame] : QPixmap());
}

void CAnimateCtrl::advance()
{
    if (m_frames.empty()) {
        m_timer.stop();
        return;
    }
    if (m_current < m_to) {
        show(m_current + 1);
        return;
    }
    // Reached at the end of the range. Frames 0 to 2 with a count of 2 show 0, 1, 2, 0, 1, 2 and
    // stop on the last. An endless count is tested first so that it is not counted down.
    if (m_repeatsLeft != kForever && --m_repeatsLeft == 0) {
        m_timer.stop();
        return;
    }
    show(m_from);
}

BOOL CAnimateCtrl::opened()
{
    if (m_frames.empty())
        return FALSE;
    show(0);
    if (GetStyle() & ACS_AUTOPLAY)
        Play(0, kToEnd, kForever);
    return TRUE;
}

LRESULT CAnimateCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case ACM_OPEN: {
        // The old clip ends before the new one is looked for, so a failed open leaves the control
        // empty.
        m_timer.stop();
        m_frames.clear();
        show(0);
        const auto name = reinterpret_cast<LPCSTR>(lParam);
        if (!name)
            return TRUE;
        // Resets the delay, so that the previous clip's does not carry over.
        m_frameMs = 100;
        if (IS_INTRESOURCE(name)) {
            const auto* resource
                = lumora::afx::findAnimation(static_cast<UINT>(reinterpret_cast<UINT_PTR>(name)));
            if (!resource)
                return FALSE;
            m_frameMs = resource->frameMs > 0 ? resource->frameMs : 100;
            for (const lumora::afx::ImageResource& frame : resource->frames)
                if (QImage image = frame.load(); !image.isNull())
                    m_frames.push_back(QPixmap::fromImage(image));
            // The movie file is used only when no single frame could be loaded.
            if (m_frames.empty() && !resource->movie.path.empty())
                m_frames = framesOfFile(QString::fromStdString(resource->movie.path), &m_frameMs);
        } else {
            m_frames = framesOfFile(QString::fromUtf8(name), &m_frameMs);
        }
        return opened();
    }
    case ACM_PLAY: {
        if (m_frames.empty())
            return FALSE;
        const UINT from = LOWORD(lParam);
        const UINT to = HIWORD(lParam);
        const size_t last = m_frames.size() - 1;
        m_from = std::min<size_t>(from, last);
        // Frames past the end are cut to the last one: with ten frames, 20 becomes 9.
        m_to = to == 0xFFFF || to == kToEnd ? last : std::min<size_t>(to, last);
        // Zero has to become 1, because the countdown in advance() would wrap it round to the
        // value for endless.
        m_repeatsLeft = static_cast<UINT>(wParam) == 0 ? 1 : static_cast<UINT>(wParam);
        show(m_from);
        // A single frame shown once needs no ticks, but a timer from an earlier play may still be
        // running.
        if (m_from == m_to && m_repeatsLeft == 1)
            m_timer.stop();
        else
            m_timer.start(m_frameMs);
        return TRUE;
    }
    case ACM_STOP:
        m_timer.stop();
        return TRUE;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
