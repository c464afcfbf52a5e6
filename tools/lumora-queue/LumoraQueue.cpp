// lumora-queue: what the image-event queue and the windows around it look like right now,
// for users and support. It loads the shared library like the plug-in and the viewer do,
// so it sees the same queue; when no other process has the library loaded it sees a new,
// empty one.

#include "qelcom1/QelCom1.h"
#include "qelcom1/SharedSegment.h"
#include "viewer/thumbs/TransferFile.h"

#include "platform/kernel/Files.h"
#include "platform/user/WindowQueries.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const Usage = "usage: lumora-queue [--json] [status]\n"
                          "       lumora-queue push\n"
                          "       lumora-queue [--json] show FILE\n"
                          "\n"
                          "status  the queued image events, the viewer's windows and whether they are\n"
                          "        alive, the live browser toolbar windows, the compact-started flag\n"
                          "push    hands queued events to the viewer now, as its timer does\n"
                          "show    decodes a transfer file and lists its picture addresses; a bare\n"
                          "        name (\"312.tmp\") that is not in the current folder is looked up\n"
                          "        in the transfer folder. Exits with 1 when the file is unreadable\n"
                          "        or malformed, after listing what could be read.\n";

// The values of one status report, gathered before printing so that text and JSON show the same
// data. A window of 0 means none is recorded, and the alive flags tell a live window from a handle
// left behind.
struct Status {
    int queued = 0;
    HWND thumbView = 0;
    HWND viewerView = 0;
    bool thumbAlive = false;
    bool viewerAlive = false;
    std::vector<HWND> toolbars;
    bool compactStarted = false;
};

// Reads the shared values one after another, so in a busy system they can belong to slightly
// different moments.
Status readStatus()
{
    qelcom1::SharedSegment& shared = qelcom1::segment();
    Status status;
    status.queued = ComIsThereImages();
    status.thumbView = qelcom1::loadShared(shared.thumbViewWindow);
    status.viewerView = qelcom1::loadShared(shared.viewerViewWindow);
    // A recorded handle can outlast its window, so a nonzero value is not enough and IsWindow has
    // the last word.
    status.thumbAlive = status.thumbView && IsWindow(status.thumbView);
    status.viewerAlive = status.viewerView && IsWindow(status.viewerView);
    // Empty slots and slots whose window is gone are left out, so the size of the list is the
    // number of live toolbars and not the number of slots.
    for (HWND& slot : shared.toolbarWindows) {
        const HWND window = qelcom1::loadShared(slot);
        if (window && IsWindow(window))
            status.toolbars.push_back(window);
    }
    status.compactStarted = ComIsCompactStarted();
    return status;
}

// Tells three states apart: nothing recorded, recorded and live, and recorded but no longer a
// window.
const char* aliveText(HWND window, bool alive)
{
    return window == 0 ? "none" : alive ? "alive" : "gone";
}

void printText(const Status& status)
{
    std::printf("queued events:    %d\n", status.queued);
    std::printf("thumbnail view:   %u (%s)\n", status.thumbView, aliveText(status.thumbView, status.thumbAlive));
    std::printf("viewer view:      %u (%s)\n", status.viewerView, aliveText(status.viewerView, status.viewerAlive));
    std::printf("browser toolbars: %zu", status.toolbars.size());
    for (HWND window : status.toolbars)
        std::printf(" %u", window);
    std::printf("\ncompact started:  %s\n", status.compactStarted ? "yes" : "no");
}

// Written by hand, which holds up because the values are numbers and booleans that need no
// escaping. A text field added here would need it.
void printJson(const Status& status)
{
    std::string toolbars;
    // The separator goes before each item but the first: windows 5 and 7 give "5, 7", and no
    // windows give an empty array.
    for (HWND window : status.toolbars)
        toolbars += (toolbars.empty() ? "" : ", ") + std::to_string(window);
    std::printf("{\"queued\": %d, \"thumbView\": {\"window\": %u, \"alive\": %s}, "
                "\"viewerView\": {\"window\": %u, \"alive\": %s}, \"toolbars\": [%s], "
                "\"compactStarted\": %s}\n",
                status.queued, status.thumbView, status.thumbAlive ? "true" : "false", status.viewerView,
                status.viewerAlive ? "true" : "false", toolbars.c_str(), status.compactStarted ? "true" : "false");
}

// Where `name` is: as given, or for a bare name missing here, in the transfer folder.
std::string transferFilePath(const std::string& name)
{
    // A name with a slash is taken as it stands even if no such file exists, so the later error
    // names the path the user typed. A bare name found in the current folder wins over the
    // transfer folder.
    if (name.find('/') != std::string::npos || GetFileAttributes(name.c_str()) != INVALID_FILE_ATTRIBUTES)
        return name;
    const CString folder = TransferFile::Folder();
    // The name is appended directly, so the folder must end with its separator. Without a folder
    // the bare name goes on, and reading it reports the failure.
    return folder.IsEmpty() ? name : folder.str() + name;
}

// An address as one line of a terminal: control bytes (which a page could use to move
// the cursor or rewrite the screen), and the backslash itself, are shown as \xNN.
std::string printable(const CString& address)
{
    std::string line;
    // The bytes must be unsigned: as signed char, those from 0x80 up would be negative, pass the
    // test for less than 0x20 and be escaped, which would spoil UTF-8 text.
    for (unsigned char c : address.str()) {
        // Byte 0x1B becomes \x1B and a backslash becomes \x5C. Escaping the backslash keeps an
        // address that literally contains "\x1B" distinct from one with the real control byte.
        if (c < 0x20 || c == 0x7F || c == '\\') {
            // Room for the backslash, the x, two hex digits and the terminating null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            line += escaped;
        } else {
            line += static_cast<char>(c);
        }
    }
    return line;
}

void printTransferText(const std::string& path, const TransferFile& file)
{
    // Counts the addresses that were read, not the number the file declares; a file that declares
    // 3 and breaks off in the second prints "1 address".
    const int count = file.Addresses().GetSize();
    std::printf("%s: %d address%s\n", path.c_str(), count, count == 1 ? "" : "es");
    for (const CString& address : file.Addresses())
        std::printf("%s\n", printable(address).c_str());
}

// Gives the declared count beside the addresses actually read, so a reader can see how much is
// missing. The addresses go in without printable, since JSON has its own escapes for bytes below
// 0x20.
void printTransferJson(const std::string& path, const TransferFile& file)
{
    nlohmann::json addresses = nlohmann::json::array();
    for (const CString& address : file.Addresses())
        addresses.push_back(address.str());
    // The problem key is always present and is null for a well-formed file. Both branches of its
    // conditional are json values because the operator needs a common type.
    nlohmann::json document = {
        { "file", path },
        { "declaredCount", file.DeclaredCount() },
        { "addresses", addresses },
        { "wellFormed", file.IsWellFormed() },
        { "problem", file.IsWellFormed() ? nlohmann::json() : nlohmann::json(file.Problem()) },
    };
    // Addresses are 8-bit text from web pages; bytes that are not UTF-8 become U+FFFD.
    std::printf("%s\n", document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// Prints the listing before looking at the outcome, so a damaged file still shows what could be
// read. The problem then goes to standard error and the status is 1, in both output forms.
int show(const std::string& name, bool json)
{
    const std::string path = transferFilePath(name);
    const TransferFile file = TransferFile::Read(path.c_str());
    json ? printTransferJson(path, file) : printTransferText(path, file);
    if (file.IsWellFormed())
        return 0;
    std::fprintf(stderr, "lumora-queue: %s: %s\n", path.c_str(), file.Problem().c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    bool json = false;
    std::vector<std::string> words;
    // Options may stand anywhere among the words. Help ends the program as soon as it is met, and
    // anything not recognised is kept as a word, so a mistyped option in first place is reported
    // as an unknown command.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else
            words.emplace_back(argv[i]);
    }
    // Without any word the tool shows the status.
    const std::string command = words.empty() ? "status" : words[0];
    if (command == "status" && words.size() <= 1) {
        const Status status = readStatus();
        json ? printJson(status) : printText(status);
        return 0;
    }
    if (command == "push" && words.size() == 1) {
        // The number pushed is the difference between the queue lengths around the call: 5 before
        // and 1 after print as 4 pushed and 1 still queued.
        const int before = ComIsThereImages();
        ComPushImagesToViewer();
        const int after = ComIsThereImages();
        if (json)
            std::printf("{\"pushed\": %d, \"queued\": %d}\n", before - after, after);
        else
            std::printf("pushed %d, %d still queued\n", before - after, after);
        return 0;
    }
    if (command == "show") {
        // A wrong number of files is a command line mistake and gives 2, while 1 is kept for files
        // that cannot be read in full.
        if (words.size() != 2) {
            std::fprintf(stderr, "lumora-queue: show takes one FILE (see --help)\n");
            return 2;
        }
        return show(words[1], json);
    }
    std::fprintf(stderr, "lumora-queue: unknown command '%s' (see --help)\n", command.c_str());
    return 2;
}
