#pragma once

// What the plug-in tests share: a stand-in viewer window in this process (so that the
// scanner sees a running viewer), the live options, and readers for what a collection
// left behind: the queued image events and the transfer files they name.

#include "platform/browser/ScriptedHost.h"
#include "platform/kernel/WinTypes.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace plugintest {

// A frame with a viewer view inside, registered as the viewer's; closed when it goes.
class ViewerWindow {
public:
    ViewerWindow();
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;
    void close();

private:
    HWND m_frame = 0;
    HWND m_view = 0;
};

// Automatic collection on, visited pages collected again, size filter off.
void setCollectingOptions();

// The transfer folder with its trailing '/'.
std::string transferFolder();

std::vector<std::string> addressesInFile(const std::filesystem::path& path);

// One queued image event and the addresses of the file it names (empty when missing).
struct Collected {
    int collectorId;
    int documentSequence;
    std::vector<std::string> addresses;
    bool operator==(const Collected&) const = default;
};
void PrintTo(const Collected& collected, std::ostream* out);

// The image events still queued (no thumbnail view takes them here), oldest first.
std::vector<Collected> queuedCollections();

std::unique_ptr<lumora::browser::ScriptedHost> makeHost(const std::string& description);

// "img src=ADDRESS width=W height=H" lines.
std::string picture(const std::string& address, int width = 100, int height = 100);

} // namespace plugintest
