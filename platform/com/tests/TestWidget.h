#pragma once

// The interface and identifiers of the test component module (TestComponent.cpp), shared
// by the module and the tests that load it.

#include "platform/com/Unknown.h"

struct ITestWidget : public IUnknown {
    virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
    // The module's own count of live widgets, to tell its state was reset by a reload.
    virtual HRESULT CreatedSinceLoad(LONG* count) = 0;
};

// {5B0E4F1A-7C2D-4E3F-8A9B-0C1D2E3F4A50}
inline constexpr IID IID_ITestWidget
    = { 0x5B0E4F1A, 0x7C2D, 0x4E3F, { 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x50 } };
LUMORA_COM_INTERFACE_ID(ITestWidget, IID_ITestWidget);
// {5B0E4F1A-7C2D-4E3F-8A9B-0C1D2E3F4A51}
inline constexpr CLSID CLSID_TestWidget
    = { 0x5B0E4F1A, 0x7C2D, 0x4E3F, { 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x51 } };
// {5B0E4F1A-7C2D-4E3F-8A9B-0C1D2E3F4A52}: registered to the module, which does not serve it.
inline constexpr CLSID CLSID_TestUnserved
    = { 0x5B0E4F1A, 0x7C2D, 0x4E3F, { 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x52 } };
// {5B0E4F1A-7C2D-4E3F-8A9B-0C1D2E3F4A53}
inline constexpr GUID LIBID_TestWidgetLib
    = { 0x5B0E4F1A, 0x7C2D, 0x4E3F, { 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x53 } };

inline constexpr const char* testWidgetProgId = "Lumora.TestWidget.1";
inline constexpr const char* testComponentFile = "lumora-com-test-component.so";
