#pragma once

// A stand-in for the imaging component, registered in this process under the component's
// class id, for the cases the real component never produces (format code 10, a
// suppressed drawing) and for seeing exactly what the image object passes.

#include "platform/imaging/ImgInterfaces.h"

#include <string>

namespace fake {

struct StretchDrawCall {
    HDC hdc = 0;
    bool infoWasCleared = false;
    LONG source[4] = {};
    LONG dest[4] = {};
    DWORD rop = 0;
    LONG reserved = -1;
};

// What the fake answers and what it was asked; reset by FakeEngineRegistration.
struct Script {
    LONG width = 640;
    LONG height = 480;
    LONG bitsPerPixel = 8;
    LONG format = 10;
    SHORT suppressDraw = 0;
    bool drawGivesInfo = true;

    int stretchDraws = 0;
    StretchDrawCall lastDraw;
    int saves = 0;
    std::string savedPath;
    LONG savedFormat = 0;
    LONG savedBits = 0;
    SHORT savedFlag = -1;
};

Script& script();

// Registers the fake for its lifetime; CoCreateInstance then makes fakes.
class FakeEngineRegistration {
public:
    FakeEngineRegistration();
    ~FakeEngineRegistration();
    FakeEngineRegistration(const FakeEngineRegistration&) = delete;
    FakeEngineRegistration& operator=(const FakeEngineRegistration&) = delete;

private:
    DWORD m_cookie = 0;
};

} // namespace fake
