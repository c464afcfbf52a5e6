/*
 * Sets the stage for a collection test and reads back what the run left. A registered viewer
 * window, the live options and a scripted host come first; afterwards the queue in the shared
 * segment gives pairs of numbers, and each pair names a transfer file to read. A host that cannot
 * be built fails the test and comes back null, so the caller must check it.
 */
#include "plugin/tests/PluginTestSupport.h"

#include "qelcom1/QelCom1.h"
#include "qelcom1/SharedSegment.h"

#include "platform/afx/core/CArchive.h"
#include "platform/afx/core/CFile.h"
#include "platform/afx/core/CStringArray.h"
#include "platform/kernel/TempFiles.h"
#include "platform/user/WindowCreation.h"
#include "platform/user/WindowQueries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace plugintest {

ViewerWindow::ViewerWindow()
{
    m_frame = lumora::user::createWindow(DefWindowProc, 0, WS_VISIBLE);
    m_view = lumora::user::createWindow(DefWindowProc, m_frame, WS_VISIBLE);
    EXPECT_TRUE(m_frame && m_view);
    ComRegisterViewerWindow(m_view);
}

ViewerWindow::~ViewerWindow()
{
    close();
}

void ViewerWindow::close()
{
    // The window may already be gone, and the zeroed handles make the destructor's second call do
    // nothing.
    if (m_frame && IsWindow(m_frame))
        DestroyWindow(m_frame);
    m_frame = m_view = 0;
}

void setCollectingOptions()
{
    // This is the live record in the shared segment, so other attached processes see the change;
    // fields not set here keep their values.
    TAG_SAVETHUMBOPTIONS& options = *GetComSaveThumbOptions();
    options.StopSavingValue = 0;
    options.IgnoreValue = 0;
    options.DontSaveValue = 0;
    options.OrAndImages = 0;
    options.HeightValue = 0;
    options.WidthValue = 0;
}

std::string transferFolder()
{
    char folder[MAX_PATH];
    const DWORD length = GetTempPath(sizeof folder, folder);
    EXPECT_GT(length, 0u);
    return std::string(folder, length) + "QEL/";
}

std::vector<std::string> addressesInFile(const std::filesystem::path& path)
{
    std::vector<std::string> addresses;
    CFile file;
    // A file that cannot be opened gives an empty list without a failure; one that opens but does
    // not load fails the test.
    if (!file.Open(path.c_str(), CFile::modeRead))
        return addresses;
    CArchive archive(&file, CArchive::load);
    CStringArray list;
    EXPECT_TRUE(list.Serialize(archive)) << path;
    for (const CString& address : list)
        addresses.push_back(address.str());
    return addresses;
}

void PrintTo(const Collected& collected, std::ostream* out)
{
    *out << "(" << collected.collectorId << ", " << collected.documentSequence << ":";
    for (const std::string& address : collected.addresses)
        *out << " " << address;
    *out << ")";
}

std::vector<Collected> queuedCollections()
{
    const qelcom1::SharedSegment& shared = qelcom1::segment();
    std::vector<Collected> queued;
    for (LONG i = 0; i < shared.queueCount; ++i) {
        const qelcom1::ImageEventEntry& entry = shared.queue[i];
        char name[32];
        // The numbers are joined without a separator: collector 12 at sequence 3 gives "123.tmp",
        // and so does collector 1 at sequence 23.
        std::snprintf(name, sizeof name, "%d%d.tmp", entry.collectorId, entry.documentSequence);
        queued.push_back({ entry.collectorId, entry.documentSequence,
            addressesInFile(transferFolder() + name) });
    }
    return queued;
}

std::unique_ptr<lumora::browser::ScriptedHost> makeHost(const std::string& description)
{
    auto host = lumora::browser::ScriptedHost::create(description);
    EXPECT_TRUE(host.ok()) << (host.ok() ? "" : host.error().message);
    return host.ok() ? std::move(host.value()) : nullptr;
}

std::string picture(const std::string& address, int width, int height)
{
    return "img src=" + address + " width=" + std::to_string(width)
        + " height=" + std::to_string(height) + "\n";
}

} // namespace plugintest
