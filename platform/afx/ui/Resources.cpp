/*
 * Keeps the program's resources in one process-wide table, with a shelf per kind that maps ids to
 * immutable entries. The register functions store through put and the find functions read through
 * get, and both take the same lock. Replaced or cleared entries are parked rather than freed, so
 * the bare pointers that lookups hand out do not dangle. Strings alone have a second source, the
 * framework's built-in texts, and the Windows-style loaders at the end copy from the same string
 * lookup. Pictures are stored as descriptions and decoded at load time, when relative paths meet
 * the resource folder.
 */
#include "platform/afx/ui/Resources.h"

#include "platform/afx/ui/FrameworkIds.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace lumora::afx {

namespace {

// Entries are held by pointer so that a lookup's answer stays put while other ids are
// registered.
template <typename T> using Shelf = std::map<UINT, std::shared_ptr<const T>>;

// One mutex covers the shelves, the folder and the retired list. Retired entries of different
// types share a list because shared_ptr<const void> still runs the right destructor.
struct Registry {
    std::mutex lock;
    Shelf<std::string> strings;
    Shelf<MenuResource> menus;
    Shelf<AcceleratorResource> accelerators;
    Shelf<DialogResource> dialogs;
    Shelf<ToolBarResource> toolBars;
    Shelf<ImageResource> bitmaps;
    Shelf<ImageResource> icons;
    Shelf<CursorResource> cursors;
    Shelf<AnimationResource> animations;
    std::string folder;
    // Replaced entries are kept, since an earlier lookup may still point at them.
    std::vector<std::shared_ptr<const void>> retired;
};

// Built on first use, so a static initialiser in another source file can register resources before
// main without depending on initialisation order.
Registry& registry()
{
    static Registry instance;
    return instance;
}

// The shelf must be one of the registry's own, because the lock taken here is the registry's and
// protects nothing else.
template <typename T> void put(Shelf<T>& shelf, UINT id, T value)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto& slot = shelf[id];
    if (slot)
        r.retired.push_back(slot);
    // A new object is made instead of assigning into the old one, so a reader on another thread
    // never sees an entry change under its pointer.
    slot = std::make_shared<const T>(std::move(value));
}

// The bare pointer outlives the lock. That works because entries are const and leave a shelf only
// by moving to the retired list.
template <typename T> const T* get(const Shelf<T>& shelf, UINT id)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto found = shelf.find(id);
    return found == shelf.end() ? nullptr : found->second.get();
}

// The framework's own texts, used when the program has none of its own.
const char* frameworkString(UINT id)
{
    switch (id) {
    case AFX_IDS_IDLEMESSAGE:
        return "Ready";
    case AFX_IDS_UNTITLED:
        return "Untitled";
    case AFX_IDP_PARSE_INT:
        return "Please enter an integer.";
    case AFX_IDP_PARSE_REAL:
        return "Please enter a number.";
    case AFX_IDP_PARSE_INT_RANGE:
        return "Please enter an integer between %1 and %2.";
    case ID_VIEW_TOOLBAR:
        // By MFC convention the part before the line break is the status-bar prompt and the part
        // after it the tool tip.
        return "Show or hide the toolbar\nToggle ToolBar";
    case ID_VIEW_STATUS_BAR:
        return "Show or hide the status bar\nToggle StatusBar";
    case ID_APP_EXIT:
        return "Quit the application\nExit";
    }
    return nullptr;
}

// Tries the environment variable first and takes it as given, without checking that the folder
// exists.
std::string defaultFolder()
{
    if (const char* fromEnvironment = std::getenv("LUMORA_RESOURCE_DIR"))
        return fromEnvironment;
    // applicationDirPath needs an application object, so before one exists the answer is relative
    // to the current directory.
    if (!QCoreApplication::instance())
        return "resources";
    const QDir programDir(QCoreApplication::applicationDirPath());
    for (const char* candidate : { "resources", "../resources", "../share/lumora/resources" })
        if (QFileInfo(programDir.filePath(candidate)).isDir())
            return QDir::cleanPath(programDir.filePath(candidate)).toStdString();
    // With none of the candidates on disk, the path beside the program is still returned; a
    // picture load from it then gives a null image.
    return programDir.filePath("resources").toStdString();
}

} // namespace

// The sources are tried in a fixed order: XPM lines, then bytes, then the path. Only the first
// non-empty one counts, so a failed decode does not move on to the next.
QImage ImageResource::load() const
{
    QImage image;
    if (!xpm.empty()) {
        // These pointers borrow from the strings in xpm, which stay untouched while QImage parses
        // them.
        std::vector<const char*> lines;
        for (const std::string& line : xpm)
            lines.push_back(line.c_str());
        image = QImage(lines.data());
    } else if (!bytes.empty()) {
        // No format name is passed, so Qt recognises the format from the data's header.
        image.loadFromData(bytes.data(), static_cast<int>(bytes.size()));
    } else if (!path.empty()) {
        const QString name = QString::fromStdString(path);
        image.load(QFileInfo(name).isAbsolute()
                ? name
                : QDir(QString::fromStdString(resourceFolder())).filePath(name));
    }
    return image;
}

MenuItemResource menuItem(std::string text, UINT id, UINT flags)
{
    return { std::move(text), id, flags, {} };
}

MenuItemResource menuSeparator()
{
    return { {}, 0, 0x0800, {} }; // MF_SEPARATOR
}

MenuItemResource menuPopup(std::string text, std::vector<MenuItemResource> items)
{
    return { std::move(text), 0, 0x0010, std::move(items) }; // MF_POPUP
}

void registerString(UINT id, std::string text)
{
    put(registry().strings, id, std::move(text));
}

void registerStrings(std::initializer_list<std::pair<UINT, const char*>> strings)
{
    // A null text is stored as an empty string, so the id still counts as registered and hides a
    // built-in text.
    for (const auto& [id, text] : strings)
        registerString(id, text ? text : "");
}

void registerMenu(UINT id, MenuResource menu)
{
    put(registry().menus, id, std::move(menu));
}

void registerAccelerators(UINT id, AcceleratorResource table)
{
    put(registry().accelerators, id, std::move(table));
}

void registerDialog(UINT id, DialogResource dialog)
{
    put(registry().dialogs, id, std::move(dialog));
}

void registerToolBar(UINT id, ToolBarResource toolBar)
{
    put(registry().toolBars, id, std::move(toolBar));
}

void registerBitmap(UINT id, ImageResource bitmap)
{
    put(registry().bitmaps, id, std::move(bitmap));
}

void registerIcon(UINT id, ImageResource icon)
{
    put(registry().icons, id, std::move(icon));
}

void registerCursor(UINT id, CursorResource cursor)
{
    put(registry().cursors, id, std::move(cursor));
}

void registerAnimation(UINT id, AnimationResource animation)
{
    put(registry().animations, id, std::move(animation));
}

// The program's own text wins. A built-in text is copied into the shelf when first asked for, so
// callers get a pointer with the same lifetime as any other, and a later registerString for that
// id still replaces it.
const std::string* findString(UINT id)
{
    if (const std::string* text = get(registry().strings, id))
        return text;
    if (const char* builtIn = frameworkString(id)) {
        registerString(id, builtIn);
        return get(registry().strings, id);
    }
    return nullptr;
}

const MenuResource* findMenu(UINT id)
{
    return get(registry().menus, id);
}

const AcceleratorResource* findAccelerators(UINT id)
{
    return get(registry().accelerators, id);
}

const DialogResource* findDialog(UINT id)
{
    return get(registry().dialogs, id);
}

const ToolBarResource* findToolBar(UINT id)
{
    return get(registry().toolBars, id);
}

const ImageResource* findBitmap(UINT id)
{
    return get(registry().bitmaps, id);
}

const ImageResource* findIcon(UINT id)
{
    return get(registry().icons, id);
}

const CursorResource* findCursor(UINT id)
{
    return get(registry().cursors, id);
}

const AnimationResource* findAnimation(UINT id)
{
    return get(registry().animations, id);
}

// Pictures already registered are affected too, since their paths are resolved on load. An empty
// folder brings back the default search.
void setResourceFolder(std::string folder)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.folder = std::move(folder);
}

std::string resourceFolder()
{
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        if (!r.folder.empty())
            return r.folder;
    }
    // The default is worked out again on each call and not stored, so an answer given before the
    // application object exists does not stick.
    return defaultFolder();
}

// Entries move to the retired list, so pointers from earlier lookups stay usable. The resource
// folder is left as it was.
void clearResources()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // A generic lambda, because each shelf holds a different entry type. It relies on the lock
    // already held here and must not call put, which would lock the same mutex again.
    auto retire = [&r](auto& shelf) {
        for (auto& entry : shelf)
            r.retired.push_back(entry.second);
        shelf.clear();
    };
    retire(r.strings);
    retire(r.menus);
    retire(r.accelerators);
    retire(r.dialogs);
    retire(r.toolBars);
    retire(r.bitmaps);
    retire(r.icons);
    retire(r.cursors);
    retire(r.animations);
}

} // namespace lumora::afx

int LoadString(HINSTANCE, UINT id, LPSTR buffer, int bufferSize)
{
    const std::string* text = lumora::afx::findString(id);
    if (!text || !buffer || bufferSize <= 0) {
        if (buffer && bufferSize > 0)
            buffer[0] = '\0';
        return 0;
    }
    // One byte is reserved for the NUL. "Ready" into a buffer of 5 copies "Read" and returns 4.
    const int length = std::min<int>(static_cast<int>(text->size()), bufferSize - 1);
    std::memcpy(buffer, text->data(), static_cast<size_t>(length));
    buffer[length] = '\0';
    return length;
}

BOOL AfxLoadString(UINT id, CString& text)
{
    const std::string* found = lumora::afx::findString(id);
    text = found ? CString(found->c_str(), static_cast<int>(found->size())) : CString();
    return found ? TRUE : FALSE;
}

// The result can be ignored because AfxLoadString empties the text when the id is unknown.
CString AfxLoadStringOrEmpty(UINT id)
{
    CString text;
    AfxLoadString(id, text);
    return text;
}
