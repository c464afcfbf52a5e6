/*
 * Translates Qt key and mouse input into virtual-key codes and packed message parameters, and
 * keeps a snapshot of the keys, buttons and modifiers last noted. The translating functions are
 * stateless; the note functions write the snapshot and keyState() reads it for the global
 * GetKeyState and GetAsyncKeyState. Input therefore has to be noted before its message is handled,
 * or a handler that asks for a key gets the state of the input before.
 */
#include "platform/afx/ui/internal/InputTranslation.h"

#include "platform/afx/ui/VirtualKeys.h"
#include "platform/afx/ui/WindowMessages.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>
#include <bitset>

namespace lumora::afx {

namespace {

struct KeyMapping {
    int qtKey;
    UINT virtualKey;
};

// Keys whose code is not their upper-case character.
constexpr KeyMapping kKeyTable[] = {
    { Qt::Key_Backspace, VK_BACK },
    { Qt::Key_Tab, VK_TAB },
    { Qt::Key_Backtab, VK_TAB },
    { Qt::Key_Return, VK_RETURN },
    { Qt::Key_Enter, VK_RETURN },
    { Qt::Key_Shift, VK_SHIFT },
    { Qt::Key_Control, VK_CONTROL },
    { Qt::Key_Alt, VK_MENU },
    { Qt::Key_Pause, VK_PAUSE },
    { Qt::Key_CapsLock, VK_CAPITAL },
    { Qt::Key_Escape, VK_ESCAPE },
    { Qt::Key_Space, VK_SPACE },
    { Qt::Key_PageUp, VK_PRIOR },
    { Qt::Key_PageDown, VK_NEXT },
    { Qt::Key_End, VK_END },
    { Qt::Key_Home, VK_HOME },
    { Qt::Key_Left, VK_LEFT },
    { Qt::Key_Up, VK_UP },
    { Qt::Key_Right, VK_RIGHT },
    { Qt::Key_Down, VK_DOWN },
    { Qt::Key_Print, VK_SNAPSHOT },
    { Qt::Key_Insert, VK_INSERT },
    { Qt::Key_Delete, VK_DELETE },
    { Qt::Key_Help, VK_HELP },
    { Qt::Key_Menu, VK_APPS },
    { Qt::Key_NumLock, VK_NUMLOCK },
    { Qt::Key_ScrollLock, VK_SCROLL },
    { Qt::Key_Plus, VK_OEM_PLUS },
    { Qt::Key_Equal, VK_OEM_PLUS },
    { Qt::Key_Minus, VK_OEM_MINUS },
    { Qt::Key_Comma, VK_OEM_COMMA },
    { Qt::Key_Period, VK_OEM_PERIOD },
    { Qt::Key_Slash, VK_OEM_2 },
    { Qt::Key_Semicolon, VK_OEM_1 },
};

// The numeric pad has codes of its own (VK_ADD is not VK_OEM_PLUS).
constexpr KeyMapping kKeypadTable[] = {
    { Qt::Key_Plus, VK_ADD },
    { Qt::Key_Minus, VK_SUBTRACT },
    { Qt::Key_Asterisk, VK_MULTIPLY },
    { Qt::Key_Slash, VK_DIVIDE },
    { Qt::Key_Period, VK_DECIMAL },
    { Qt::Key_Comma, VK_DECIMAL },
    { Qt::Key_Enter, VK_RETURN },
};

// Each thread has a snapshot of its own, so input noted on one thread is not seen by a key query
// made on another.
thread_local Qt::KeyboardModifiers lastModifiers;
thread_local Qt::MouseButtons lastButtons;
thread_local std::bitset<256> keysDown;

// The first matching row wins. A result of 0 means that the table has no row for the key, which
// callers can rely on because no row maps to 0.
UINT lookup(const KeyMapping* begin, const KeyMapping* end, int key)
{
    auto found
        = std::find_if(begin, end, [key](const KeyMapping& row) { return row.qtKey == key; });
    return found == end ? 0 : found->virtualKey;
}

bool isExtendedKey(UINT virtualKey)
{
    switch (virtualKey) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_DIVIDE:
        return true;
    }
    return false;
}

} // namespace

UINT virtualKeyOf(const QKeyEvent& event)
{
    const int key = event.key();
    // The pad shares its Qt key codes with the main keys, so it must be tried first: Key_5 gives
    // VK_NUMPAD0 + 5 with the keypad modifier and '5' without it. A pad key with no row of its
    // own, such as Home, falls through to the general tables.
    if (event.modifiers() & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return VK_NUMPAD0 + static_cast<UINT>(key - Qt::Key_0);
        if (UINT code = lookup(std::begin(kKeypadTable), std::end(kKeypadTable), key))
            return code;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + static_cast<UINT>(key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + static_cast<UINT>(key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    return lookup(std::begin(kKeyTable), std::end(kKeyTable), key);
}

// Builds the value bit by bit: releasing a plain letter key with scan code 0x1E gives 1, 0x1E <<
// 16 and bits 30 and 31, together 0xC01E0001.
LPARAM keyMessageLParam(const QKeyEvent& event, bool release)
{
    const UINT virtualKey = virtualKeyOf(event);
    DWORD value = 1;
    value |= (event.nativeScanCode() & 0xFF) << 16;
    // Home, End, the arrows and others exist twice on a keyboard under one virtual-key code. The
    // keypad modifier tells them apart: with it bit 24 stays clear.
    if (isExtendedKey(virtualKey) && !(event.modifiers() & Qt::KeypadModifier))
        value |= 1u << 24;
    if (event.modifiers() & Qt::AltModifier)
        value |= 1u << 29;
    // Bit 30 says that the key was down before this message, which holds for a release as much as
    // for a repeat.
    if (event.isAutoRepeat() || release)
        value |= 1u << 30;
    if (release)
        value |= 1u << 31;
    // The step through LONG extends the sign where LPARAM is wider than 32 bits, so a release is
    // negative there too.
    return static_cast<LPARAM>(static_cast<LONG>(value));
}

UINT mouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// Each coordinate gets 16 bits. Without the clamp an x of 40000 would wrap to -25536 and land on
// the other side of the window; with it the value stops at 32767.
LPARAM packPoint(QPoint point)
{
    auto clamp16 = [](int value) { return std::clamp(value, -32768, 32767); };
    return MAKELPARAM(clamp16(point.x()), clamp16(point.y()));
}

void noteModifiers(Qt::KeyboardModifiers modifiers)
{
    lastModifiers = modifiers;
}

void noteButtons(Qt::MouseButtons buttons)
{
    lastButtons = buttons;
}

void noteKey(UINT virtualKey, bool down)
{
    // The bitset's index operator does not check its range, so codes from 256 up are dropped here.
    if (virtualKey < keysDown.size())
        keysDown[virtualKey] = down;
}

// Modifiers and mouse buttons come from the Qt flags last noted, other keys from noteKey(). The
// flags do not tell left from right, so VK_LSHIFT, VK_RSHIFT and VK_SHIFT give the same answer.
SHORT keyState(int virtualKey)
{
    constexpr SHORT kDown = static_cast<SHORT>(0x8000);
    bool down = false;
    switch (virtualKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        down = lastModifiers & Qt::ShiftModifier;
        break;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        down = lastModifiers & Qt::ControlModifier;
        break;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        down = lastModifiers & Qt::AltModifier;
        break;
    case VK_LBUTTON:
        down = lastButtons & Qt::LeftButton;
        break;
    case VK_RBUTTON:
        down = lastButtons & Qt::RightButton;
        break;
    case VK_MBUTTON:
        down = lastButtons & Qt::MiddleButton;
        break;
    default:
        down = virtualKey >= 0 && virtualKey < 256 && keysDown[static_cast<size_t>(virtualKey)];
    }
    return down ? kDown : 0;
}

} // namespace lumora::afx

SHORT GetKeyState(int virtualKey)
{
    return lumora::afx::keyState(virtualKey);
}

// The modifiers queried here replace the noted ones, so a GetKeyState that follows on this thread
// sees them as well.
SHORT GetAsyncKeyState(int virtualKey)
{
    // The toolkit knows the modifiers of this moment; the rest is the last input seen.
    if (qGuiApp && (virtualKey == VK_SHIFT || virtualKey == VK_CONTROL || virtualKey == VK_MENU))
        lumora::afx::noteModifiers(QGuiApplication::queryKeyboardModifiers());
    return lumora::afx::keyState(virtualKey);
}
