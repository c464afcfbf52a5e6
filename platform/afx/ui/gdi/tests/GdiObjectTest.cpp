// Handles of drawing objects and the system colours.

#include "GdiTestSupport.h"

#include "platform/afx/ui/gdi/CBrush.h"
#include "platform/afx/ui/gdi/CFont.h"
#include "platform/afx/ui/gdi/CPen.h"
#include "platform/afx/ui/gdi/CRgn.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

using namespace lumora::afxgdi::testing;

// The brush sits in a unique_ptr so that it can be destroyed while its handle value is still at
// hand. From then on FromHandle() has to answer null and DeleteObject() false; for a stock object
// DeleteObject() answers true yet leaves it usable.
TEST(GdiObjects, aDeletedHandleIsRecognisedAndStockObjectsStay)
{
    auto brush = std::make_unique<CBrush>(RGB(1, 2, 3));
    HBRUSH handle = *brush;
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(CBrush::FromHandle(handle), nullptr);
    EXPECT_EQ(CBrush::FromHandle(handle)->colour(), RGB(1, 2, 3));
    EXPECT_EQ(CPen::FromHandle(reinterpret_cast<HPEN>(handle)), nullptr)
        << "a brush passed as a pen";
    brush.reset();
    EXPECT_EQ(CBrush::FromHandle(handle), nullptr);
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(handle)));

    HGDIOBJ stock = GetStockObject(BLACK_BRUSH);
    EXPECT_TRUE(DeleteObject(stock));
    ASSERT_NE(CBrush::FromHandle(reinterpret_cast<HBRUSH>(stock)), nullptr);
    EXPECT_EQ(CBrush::FromHandle(reinterpret_cast<HBRUSH>(stock))->colour(), RGB(0, 0, 0));
    EXPECT_EQ(GetStockObject(99), nullptr);
}

// Detach() leaves `maker` without the handle, so its destructor cannot delete it later. `owner`
// refuses a second Attach() while it holds one, and the end of the inner block destroys `owner`
// and the handle with it, which the null from FromHandle() confirms.
TEST(GdiObjects, attachTakesOwnershipAndDetachGivesItBack)
{
    CPen maker(PS_DOT, 1, RGB(9, 9, 9));
    HGDIOBJ handle = maker.Detach();
    ASSERT_NE(handle, nullptr);
    {
        CPen owner;
        EXPECT_TRUE(owner.Attach(handle));
        EXPECT_FALSE(owner.Attach(handle));
    }
    EXPECT_EQ(CGdiObject::FromHandle(handle), nullptr);
    CPen invalid(99, 1, 0);
    EXPECT_EQ(invalid.GetSafeHandle(), nullptr);
}

TEST(SystemColours, comeFromTheApplicationsPalette)
{
    ensureApplication();
    QPalette palette = QApplication::palette();
    // Three colours with unequal channels: reading the wrong palette role, or swapping red and
    // blue on the way to a COLORREF, fails the checks below.
    palette.setColor(QPalette::Active, QPalette::Button, QColor(11, 22, 33));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(44, 55, 66));
    palette.setColor(QPalette::Active, QPalette::Dark, QColor(77, 88, 99));
    QApplication::setPalette(palette);

    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(11, 22, 33));
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), RGB(44, 55, 66));
    EXPECT_EQ(GetSysColor(COLOR_APPWORKSPACE), RGB(77, 88, 99));
    EXPECT_NE(GetSysColor(COLOR_ACTIVECAPTION), GetSysColor(COLOR_INACTIVECAPTION));
    // An unknown index gives 0, the same value as black; the null from GetSysColorBrush() is what
    // tells the two apart.
    EXPECT_EQ(GetSysColor(12345), 0u);

    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(CBrush::FromHandle(face)->colour(), RGB(11, 22, 33));
    EXPECT_EQ(GetSysColorBrush(12345), nullptr);

    QImage image(10, 10, QImage::Format_RGB32);
    CDC dc;
    dc.CreateForDevice(&image);
    CRect cell(0, 0, 10, 10);
    dc.DrawFrameControl(&cell, DFC_BUTTON, DFCS_BUTTONPUSH);
    // (5, 5) is in the middle of the 10 × 10 cell, away from the button's edges.
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(11, 22, 33)) << "a button face in the palette's colour";
}
