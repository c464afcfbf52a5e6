// Drawing on windows outside their paint event, as the magnifier and the caption strip
// do: it shows at once, and the window's next painting of that part covers it.

#include "GdiTestSupport.h"

#include "platform/afx/ui/gdi/CBrush.h"
#include "platform/afx/ui/gdi/internal/PainterDeviceContext.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

using namespace lumora::afxgdi;
using namespace lumora::afxgdi::testing;

namespace {

constexpr COLORREF kGrey = RGB(90, 90, 90);
constexpr COLORREF kRed = RGB(255, 0, 0);

class GreyWindow : public QWidget {
public:
    // Events are processed here so that showing the window and its pending painting are dealt with
    // before a test draws on it.
    GreyWindow()
    {
        resize(60, 40);
        show();
        QApplication::processEvents();
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), QColor(90, 90, 90));
    }
};

// Grabbing runs the window's paintEvent again. Colour that is drawn from outside and still found
// here has therefore outlasted a grey repainting.
COLORREF shown(QWidget& window, int x, int y)
{
    return colourAt(window.grab().toImage(), x, y);
}

} // namespace

TEST(WindowContext, drawingOutsidePaintingShowsUntilThatPartIsInvalidated)
{
    ensureApplication();
    GreyWindow window;
    {
        CClientDC dc(&window);
        ASSERT_NE(dc.GetSafeHdc(), 0u);
        dc.FillSolidRect(10, 10, 5, 5, kRed);
        dc.FillSolidRect(40, 10, 5, 5, kRed);
    }
    EXPECT_EQ(shown(window, 12, 12), kRed);
    EXPECT_EQ(shown(window, 42, 12), kRed);
    EXPECT_EQ(shown(window, 5, 5), kGrey);

    window.repaint();
    EXPECT_EQ(shown(window, 12, 12), kRed) << "painting alone keeps the drawing";
    // The region covers columns 0 to 29. It takes in the square at 10 to 14 but not the one at 40
    // to 44, which has to remain.
    invalidateWindow(&window, QRegion(0, 0, 30, 40));
    EXPECT_EQ(shown(window, 12, 12), kGrey);
    EXPECT_EQ(shown(window, 42, 12), kRed);
    // An empty region stands for the whole window, not for nothing.
    invalidateWindow(&window, QRegion());
    EXPECT_EQ(shown(window, 42, 12), kGrey);
}

TEST(WindowContext, invertingOnAWindowReadsWhatItShows)
{
    ensureApplication();
    GreyWindow window;
    CRect area(5, 5, 20, 20);
    {
        CClientDC dc(&window);
        dc.InvertRect(&area);
        // Each channel becomes 255 - 90 = 165, and the same context can read the result back at
        // once.
        EXPECT_EQ(dc.GetPixel(6, 6), RGB(165, 165, 165));
        EXPECT_EQ(dc.GetPixel(30, 30), kGrey);
    }
    EXPECT_EQ(shown(window, 6, 6), RGB(165, 165, 165));
    {
        CClientDC dc(&window);
        // A new context must start from the inverted pixels: 255 - 165 = 90 restores the grey.
        // Reading only what paintEvent paints would give 165 again.
        dc.InvertRect(&area);
    }
    EXPECT_EQ(shown(window, 6, 6), kGrey);
}

TEST(WindowContext, aPaintContextOutsidePaintingDrawsAsAClientContext)
{
    ensureApplication();
    GreyWindow window;
    {
        CPaintDC dc(&window);
        ASSERT_NE(dc.GetSafeHdc(), 0u);
        // With no painting under way there is no smaller part to report, so the rectangle spans
        // the full width of 60.
        EXPECT_EQ(dc.m_ps.rcPaint.right, 60);
        dc.FillSolidRect(0, 0, 3, 3, kRed);
    }
    EXPECT_EQ(shown(window, 1, 1), kRed);
}

TEST(WindowContext, theFrameworksWindowHandlesDrawAndRelease)
{
    ensureApplication();
    GreyWindow window;
    HDC hdc = acquireWindowDC(&window);
    ASSERT_NE(hdc, 0u);
    // The object found belongs to the handle. After the release the lookup gives null, so this
    // pointer must not be used beyond that point.
    CDC* dc = CDC::FromHandle(hdc);
    ASSERT_NE(dc, nullptr);
    CBrush red(kRed);
    CRect area(1, 1, 4, 4);
    dc->FillRect(&area, &red);
    EXPECT_TRUE(releaseWindowDC(hdc));
    EXPECT_FALSE(releaseWindowDC(hdc));
    EXPECT_EQ(CDC::FromHandle(hdc), nullptr);
    EXPECT_EQ(shown(window, 2, 2), kRed);
}

TEST(WindowContext, aPaintContextKnowsThePartBeingRepainted)
{
    ensureApplication();
    struct Window : QWidget {
        bool toldByScope = false;
        RECT painted {};
        void paintEvent(QPaintEvent* event) override
        {
            // The optional enters the scope in one of the two runs only. Being declared before the
            // paint context, it is in force when that is constructed and outlives it.
            std::optional<PaintRegionScope> scope;
            if (toldByScope)
                scope.emplace(this, event->region());
            CPaintDC dc(this);
            painted = dc.m_ps.rcPaint;
        }
    };
    for (bool toldByScope : { false, true }) {
        SCOPED_TRACE(toldByScope ? "told by the framework" : "found from the painter");
        QWidget parent;
        parent.resize(80, 80);
        // Declared after its parent, the child is destroyed first and detaches itself; otherwise
        // the parent would try to delete an object on the stack.
        Window window;
        window.setParent(&parent);
        window.toldByScope = toldByScope;
        // The child's offset exposes mixed-up coordinates: measured from the parent, the repainted
        // part would begin at (17, 29) and not at (10, 20).
        window.setGeometry(7, 9, 50, 50);
        parent.show();
        QApplication::processEvents();
        // repaint paints before it returns, so painted is already set for the next check.
        window.repaint(QRect(10, 20, 5, 6));
        EXPECT_EQ(CRect(window.painted), CRect(10, 20, 15, 26))
            << window.painted.left << "," << window.painted.top << "," << window.painted.right
            << "," << window.painted.bottom;
    }
}
