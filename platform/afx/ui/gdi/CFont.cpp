/*
 * Turns font descriptions into registered font objects and hands them back as Qt fonts. CreateFont
 * and CreatePointFont only fill a LOGFONT; CreateFontIndirect then realises it and passes the
 * result to adopt. The description is kept beside the realised font, so GetLogFont returns what
 * was asked for, not what Qt matched.
 */
#include "platform/afx/ui/gdi/CFont.h"

#include "platform/afx/ui/gdi/CDC.h"
#include "platform/afx/ui/gdi/internal/GdiObjectData.h"
#include "platform/afx/ui/gdi/internal/HandleWrappers.h"

#include <cstring>

using namespace lumora::afxgdi;

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont)
{
    if (!logFont)
        return FALSE;
    auto data = std::make_shared<FontData>();
    data->logFont = *logFont;
    // Ends the name even if the caller filled the whole array, before fontFromLogFont reads it.
    data->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    data->font = fontFromLogFont(data->logFont);
    return adopt(std::move(data));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
    BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName)
{
    LOGFONT logFont {};
    logFont.lfHeight = height;
    logFont.lfWidth = width;
    logFont.lfEscapement = escapement;
    logFont.lfOrientation = orientation;
    logFont.lfWeight = weight;
    logFont.lfItalic = italic;
    logFont.lfUnderline = underline;
    logFont.lfStrikeOut = strikeOut;
    logFont.lfCharSet = charSet;
    logFont.lfOutPrecision = outPrecision;
    logFont.lfClipPrecision = clipPrecision;
    logFont.lfQuality = quality;
    logFont.lfPitchAndFamily = pitchAndFamily;
    // The structure starts zeroed and the last byte is never copied over, so a long name is cut
    // but stays terminated.
    if (faceName)
        std::strncpy(logFont.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&logFont);
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCSTR faceName, CDC* dc)
{
    int dpi = dc && dc->GetSafeHdc() ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    if (dpi <= 0)
        dpi = 96;
    LOGFONT logFont {};
    // 720 is 72 points per inch times ten, and 360 is half of it, for rounding. 12 points at 96
    // dpi: (120 * 96 + 360) / 720 = 16, stored as -16.
    logFont.lfHeight = -((pointSizeTenths * dpi + 360) / 720);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    if (faceName)
        std::strncpy(logFont.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&logFont);
}

int CFont::GetLogFont(LOGFONT* logFont) const
{
    auto data = findObjectAs<FontData>(m_hObject, GdiObjectKind::Font);
    if (!data || !logFont)
        return 0;
    *logFont = data->logFont;
    return int(sizeof(LOGFONT));
}

QFont CFont::font() const
{
    auto data = findObjectAs<FontData>(m_hObject, GdiObjectKind::Font);
    return data ? data->font : defaultFont()->font;
}

CFont* CFont::FromHandle(HFONT handle)
{
    return wrapperFor<CFont>(handle, int(GdiObjectKind::Font));
}
