// The settings store: the options record and the thumbnail rectangle under
// "Software\QELPlugin\QELInfo", the installation paths under "Software\QEL2Plugin\FilesPath",
// all in the current user's registry. Saving reports nothing; loading says whether the
// key (and, for the rectangle, all four values) could be read.

#include "qelcom1/QelCom1.h"

#include "platform/registry/Registry.h"
#include "platform/registry/ScopedKey.h"
#include "platform/user/Messages.h"
#include "platform/user/SystemMetrics.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

using lumora::registry::ScopedKey;

constexpr const char* InfoKey = "Software\\QELPlugin\\QELInfo";
constexpr const char* FilesPathKey = "Software\\QEL2Plugin\\FilesPath";

struct OptionValue {
    const char* name;
    LONG TAG_SAVETHUMBOPTIONS::*field;
};

// The order in which the options are written and read.
constexpr OptionValue OptionValues[] = {
    { "DontSaveValue", &TAG_SAVETHUMBOPTIONS::DontSaveValue },
    { "OrAndImages", &TAG_SAVETHUMBOPTIONS::OrAndImages },
    { "HeightValue", &TAG_SAVETHUMBOPTIONS::HeightValue },
    { "WidthValue", &TAG_SAVETHUMBOPTIONS::WidthValue },
    { "StopSavingValue", &TAG_SAVETHUMBOPTIONS::StopSavingValue },
    { "IgnoreValue", &TAG_SAVETHUMBOPTIONS::IgnoreValue },
    { "FormatValue", &TAG_SAVETHUMBOPTIONS::FormatValue },
    { "FormatIndexValue", &TAG_SAVETHUMBOPTIONS::FormatIndexValue },
    { "BitPerPixel", &TAG_SAVETHUMBOPTIONS::BitPerPixel },
    { "AlwaysOntop", &TAG_SAVETHUMBOPTIONS::AlwaysOntop },
    { "ShowBandOnce", &TAG_SAVETHUMBOPTIONS::ShowBandOnce },
};

struct RectValue {
    const char* name;
    LONG tagRECT::*field;
};

// Left, top, bottom, right: the order the values are written and read in.
constexpr RectValue RectValues[] = {
    { "ThumbLeftRect", &tagRECT::left },
    { "ThumbTopRect", &tagRECT::top },
    { "ThumbBottomRect", &tagRECT::bottom },
    { "ThumbRightRect", &tagRECT::right },
};

// A stored 75 stands for BMP.
constexpr LONG LegacyBmpFormat = 75;
constexpr LONG BmpFormat = 6;

void writeDword(HKEY key, const char* name, LONG value)
{
    RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Reads a value that must be exactly 4 bytes; leaves `value` alone otherwise.
bool readDword(HKEY key, const char* name, LONG& value)
{
    BYTE data[sizeof(LONG)];
    DWORD size = sizeof data;
    if (RegQueryValueEx(key, name, nullptr, nullptr, data, &size) != ERROR_SUCCESS
        || size != sizeof data)
        return false;
    std::memcpy(&value, data, sizeof value);
    return true;
}

bool openForReading(ScopedKey& key)
{
    return RegOpenKeyEx(HKEY_CURRENT_USER, InfoKey, 0, KEY_READ, key.receive()) == ERROR_SUCCESS;
}

bool loadOptions(TAG_SAVETHUMBOPTIONS& options)
{
    ScopedKey key;
    if (!openForReading(key))
        return false;
    for (const auto& value : OptionValues)
        readDword(key.get(), value.name, options.*value.field);
    if (options.FormatValue == LegacyBmpFormat)
        options.FormatValue = BmpFormat;
    return true;
}

bool meetsPrimaryScreen(const tagRECT& rect)
{
    const LONG screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const LONG screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const LONG left = std::max<LONG>(rect.left, 0);
    const LONG top = std::max<LONG>(rect.top, 0);
    const LONG right = std::min<LONG>(rect.right, screenWidth);
    const LONG bottom = std::min<LONG>(rect.bottom, screenHeight);
    return left < right && top < bottom;
}

bool loadRect(tagRECT& rect)
{
    ScopedKey key;
    if (!openForReading(key))
        return false;
    for (const auto& value : RectValues) {
        if (!readDword(key.get(), value.name, rect.*value.field))
            return false;
    }
    if (!meetsPrimaryScreen(rect))
        rect = DefaultThumbRect;
    return true;
}

struct FilesPathField {
    const char* name;
    char (tag_FILES_PATH::*field)[MAX_PATH];
};

// The order in which empty paths are looked up.
constexpr FilesPathField FilesPathFields[] = {
    { "DatabasePath", &tag_FILES_PATH::DatabasePath },
    { "ViewrePath", &tag_FILES_PATH::ViewrePath },
    { "WebPath", &tag_FILES_PATH::WebPath },
    { "CompactPath", &tag_FILES_PATH::CompactPath },
    { "HelpPath", &tag_FILES_PATH::HelpPath },
    { "GettingStartPath", &tag_FILES_PATH::GettingStartPath },
};

void fillPath(char (&field)[MAX_PATH], const char* name)
{
    std::memset(field, 0, sizeof field);
    ScopedKey key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, FilesPathKey, 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
        return;
    DWORD size = sizeof field;
    if (RegQueryValueEx(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(field), &size)
        != ERROR_SUCCESS)
        std::memset(field, 0, sizeof field);
    // A value of 260 bytes or more has no room for its terminator: keep the path bounded.
    field[MAX_PATH - 1] = '\0';
}

} // namespace

void ComRegSaveUserInfo(tagRECT* rect, TAG_SAVETHUMBOPTIONS* options)
{
    ScopedKey key;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, InfoKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
            nullptr, key.receive(), nullptr)
        != ERROR_SUCCESS)
        return;
    if (rect) {
        writeDword(key.get(), "ThumbLeftRect", rect->left);
        writeDword(key.get(), "ThumbTopRect", rect->top);
        writeDword(key.get(), "ThumbBottomRect", rect->bottom);
        writeDword(key.get(), "ThumbRightRect", rect->right);
    }
    if (options) {
        for (const auto& value : OptionValues)
            writeDword(key.get(), value.name, options->*value.field);
    }
}

bool ComRegLoadUserInfo(tagRECT* rect, TAG_SAVETHUMBOPTIONS* options)
{
    bool result = false;
    if (options)
        result = loadOptions(*options);
    if (rect)
        result = loadRect(*rect);
    return result;
}

tag_FILES_PATH* ComGetFilesPath()
{
    static tag_FILES_PATH paths {};
    // Threads of one process may ask at once; a field only ever goes from empty to filled.
    static std::mutex filling;
    std::lock_guard<std::mutex> lock(filling);
    for (const auto& field : FilesPathFields) {
        if ((paths.*field.field)[0] == '\0')
            fillPath(paths.*field.field, field.name);
    }
    return &paths;
}
