#pragma once

// QelCom1: the library through which the browser plug-in (in every browser process) and
// the viewer find and notify each other. It holds:
// - the shared records: the one live options record of the machine (per user), the
//   installation paths of each process, the thumbnail window rectangle;
// - the shared segment: the image-event queue, the window handles of the viewer and of
//   every browser toolbar, counters and flags, common to every process that loads this
//   library, from the first load to the last unload;
// - the visited-address list in a named 2 MiB mapping;
// - the settings store in the user's registry.
//
// Every function is safe to call from any thread. Single 32-bit words of the shared
// records are read and written without a lock; readers see the old or the new value of
// each. No exception leaves the library.

#include "platform/kernel/WinTypes.h"

#if defined(QELCOM1_BUILDING)
#define QELCOM1_API __attribute__((visibility("default")))
#else
#define QELCOM1_API
#endif

// The collection and storage options; one live copy in the shared segment. Each field is
// named after the registry value that persists it.
struct TAG_SAVETHUMBOPTIONS {
    LONG HeightValue; // minimum picture height for the size filter, compared signed
    LONG WidthValue; // minimum picture width
    LONG DontSaveValue; // size filter on (non-zero) or off
    LONG OrAndImages; // 1: dropped when either side is below; 0: only when both are
    LONG StopSavingValue; // automatic collection: 0 running, non-zero stopped
    LONG FormatIndexValue; // non-zero: store each picture in its own format and depth
    LONG IgnoreValue; // non-zero: pages already visited are not collected again
    LONG FormatValue; // output format code: 6 BMP, 2 PNG, 3 TIF, 11 GIF, 1 JPG
    LONG BitPerPixel; // output depth: 1, 4, 8, 24
    LONG AlwaysOntop; // the thumbnail window stays above the others
    LONG ShowBandOnce; // persisted with the others; nothing acts on it
};
static_assert(sizeof(TAG_SAVETHUMBOPTIONS) == 44, "eleven 32-bit fields");

// The installation paths of one process, filled from the registry on demand.
struct tag_FILES_PATH {
    char ViewrePath[MAX_PATH]; // the viewer program
    char WebPath[MAX_PATH];
    char DatabasePath[MAX_PATH]; // the image database file
    char HelpPath[MAX_PATH]; // the help file, opened with the shell
    char CompactPath[MAX_PATH];
    char GettingStartPath[MAX_PATH]; // the page LunchInternetExploare opens
};
static_assert(sizeof(tag_FILES_PATH) == 6 * MAX_PATH, "six 260-byte paths");

// Window messages. The first four cross processes; WM_IMAGE_DOWNLOADED stays inside the
// viewer and must not be reused for them.
constexpr UINT WM_IMAGE_EVENT = 0x8001; // posted: wParam collectorId, lParam documentSequence
constexpr UINT WM_IMAGE_DOWNLOADED = 0x8004;
constexpr UINT WM_CAPTURE_EVENT = 0x8006; // posted: the two numbers of a capture file
constexpr UINT WM_INFO_TOOLBAR = 0x8007; // posted: show the current StopSavingValue
constexpr UINT WM_CAN_PUSH_IMAGE = 0x8008; // sent: non-zero answer = ready for one event

// The default thumbnail window rectangle: 96 x 258 pixels at 155, 34.
constexpr tagRECT DefaultThumbRect = { 155, 34, 251, 292 };

// The image-event queue.
QELCOM1_API void ComSaveImageEvent(unsigned int collectorId, LONG documentSequence);
QELCOM1_API void ComPushImagesToViewer();
QELCOM1_API int ComIsThereImages();
QELCOM1_API void ComSaveCaptuerImageEvent(unsigned int first, LONG second);

// Browser toolbar windows.
QELCOM1_API void ComSetNewBroswerWindowHandle(HWND window, bool add);
QELCOM1_API void ComInfoToolbars(HWND except);
QELCOM1_API bool ComIsBroswerRuning();

// The viewer's windows.
QELCOM1_API void ComRegisterThumbWindow(HWND window);
QELCOM1_API void ComRegisterViewerWindow(HWND window);
QELCOM1_API HWND ComGetThumbMainWnd();
QELCOM1_API HWND ComGetViewerMainWnd();

// Counters, flags and the live options record.
QELCOM1_API SHORT ComGetID();
QELCOM1_API TAG_SAVETHUMBOPTIONS* GetComSaveThumbOptions();
QELCOM1_API void ComSetCompactStatus(bool started);
QELCOM1_API bool ComIsCompactStarted();

// The settings store.
QELCOM1_API void ComRegSaveUserInfo(tagRECT* rect, TAG_SAVETHUMBOPTIONS* options);
QELCOM1_API bool ComRegLoadUserInfo(tagRECT* rect, TAG_SAVETHUMBOPTIONS* options);
QELCOM1_API tag_FILES_PATH* ComGetFilesPath();

// The visited-address list: 0 not recorded, 1 added, 2 already listed. Callers
// serialise additions with the named mutex "Lumora2213".
QELCOM1_API int ComAddNewVisitedAddress(char* address, int length);
QELCOM1_API bool ComIsAddressVisited(char* address, int length);

// Shell integration for a setup program; exported under plain names.
extern "C" {
QELCOM1_API int ComRegisterProgID(HMODULE module);
QELCOM1_API void ComRegisterAnyTpye(const char* extension);
QELCOM1_API bool ComIsTpyeRegistered(const char* extension);
QELCOM1_API HINSTANCE LunchInternetExploare();
}

// Exported for outside callers; nothing in the system uses it.
class QELCOM1_API CCommunication {
public:
    CCommunication() = default;
    CCommunication& operator=(const CCommunication&) = default;
};
