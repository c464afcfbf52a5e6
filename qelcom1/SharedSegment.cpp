/*
 * Attaches this process to the memory shared by the processes that load the library, and detaches
 * it on unload. The load step takes the queue mutex, maps the segment, counts the process in and,
 * when it is the first, fills the segment from the settings store; unloading undoes this under the
 * same mutex. The accessors pass out what attaching left in the process state. While no segment is
 * mapped, the records come from a private copy, so callers still get something they can read and
 * write.
 */
#include "qelcom1/SharedSegment.h"

#include "platform/kernel/FileMappings.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/Mutexes.h"

#include <cstring>
#include <mutex>

namespace qelcom1 {

namespace {

constexpr const char* QueueMutexName = "QELMutexObjectForMapFilePlugIn";
constexpr const char* VisitedMappingName = "Global\\MappingQELFilePlugIn";
constexpr const char* SegmentMappingName = "QelCom1SharedSegment";
constexpr DWORD VisitedMappingBytes = 0x200000;
constexpr DWORD AttachWaitMs = 10000;

constexpr TAG_SAVETHUMBOPTIONS DefaultOptions = {
    50, // HeightValue
    50, // WidthValue
    1, // DontSaveValue
    1, // OrAndImages
    0, // StopSavingValue
    1, // FormatIndexValue
    1, // IgnoreValue
    6, // FormatValue
    24, // BitPerPixel
    1, // AlwaysOntop
    1, // ShowBandOnce
};

struct ProcessState {
    std::mutex attaching;
    bool attached = false;
    HANDLE queueMutex = nullptr;
    HANDLE segmentMapping = nullptr;
    SegmentMapping* shared = nullptr;
    HANDLE visitedMapping = nullptr;
    char* visitedView = nullptr;
};

ProcessState& state()
{
    static ProcessState* process = new ProcessState; // outlives every static destructor
    return *process;
}

SegmentMapping& privateMapping()
{
    // Never freed, so it stays usable while static destructors run. It starts with an empty queue.
    static SegmentMapping* fallback = [] {
        auto* mapping = new SegmentMapping {};
        mapping->segment.options = DefaultOptions;
        return mapping;
    }();
    return *fallback;
}

SegmentMapping& currentMapping()
{
    SegmentMapping* shared = state().shared;
    return shared ? *shared : privateMapping();
}

// An abandoned mutex is owned by the waiter all the same: a process that died holding it must not
// block the others, and the new owner still has to release it.
bool obtained(DWORD waitResult)
{
    return waitResult == WAIT_OBJECT_0 || waitResult == WAIT_ABANDONED;
}

HANDLE createVisitedMapping()
{
    return CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, VisitedMappingBytes,
                             VisitedMappingName);
}

// Maps the segment; a mapping that was not there before starts as all zero except the
// default options.
SegmentMapping* mapSegment(HANDLE& mapping)
{
    mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                sizeof(SegmentMapping), SegmentMappingName);
    if (!mapping)
        return nullptr;
    // Read before MapViewOfFile, which may replace the last error. Only the creator writes the
    // defaults, so a later process does not reset live options.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    auto* shared = static_cast<SegmentMapping*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!shared) {
        CloseHandle(mapping);
        mapping = nullptr;
        return nullptr;
    }
    if (!existed)
        shared->segment.options = DefaultOptions;
    return shared;
}

void initialiseAsFirstProcess(ProcessState& process)
{
    SharedSegment& shared = process.shared->segment;
    for (HWND& slot : shared.toolbarWindows)
        storeShared(slot, HWND(0));
    // Values missing from the registry leave their fields as they are. With no key yet, saving the
    // options creates it; the rectangle then fails to load on its missing values and is saved as
    // 155, 34, 251, 292.
    if (!ComRegLoadUserInfo(nullptr, &shared.options))
        ComRegSaveUserInfo(nullptr, &shared.options);
    tagRECT rect = DefaultThumbRect;
    if (!ComRegLoadUserInfo(&rect, nullptr))
        ComRegSaveUserInfo(&rect, nullptr);
    process.visitedMapping = createVisitedMapping();
}

} // namespace

SharedSegment& segment()
{
    return currentMapping().segment;
}

HandedOutRing& handedOut()
{
    return currentMapping().handedOut;
}

HANDLE queueMutex()
{
    return state().queueMutex;
}

HANDLE visitedMapping()
{
    return state().visitedMapping;
}

char* visitedView()
{
    return state().visitedView;
}

void attachProcess()
{
    ProcessState& process = state();
    std::lock_guard<std::mutex> lock(process.attaching);
    if (process.attached)
        return;
    process.attached = true;
    process.queueMutex = CreateMutex(nullptr, FALSE, QueueMutexName);
    // Taken before mapping, so that creating the segment, counting in and the first filling are
    // one step to other processes. The wait is bounded so that a stuck owner cannot block loading
    // for good.
    const bool locked = process.queueMutex && obtained(WaitForSingleObject(process.queueMutex, AttachWaitMs));
    process.shared = mapSegment(process.segmentMapping);
    if (process.shared) {
        // The first process takes the count from 0 to 1; a second one gets 2 and opens the
        // existing visited list, creating it only if that fails.
        if (++process.shared->segment.attachCount == 1) {
            initialiseAsFirstProcess(process);
        } else {
            process.visitedMapping = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, VisitedMappingName);
            if (!process.visitedMapping)
                process.visitedMapping = createVisitedMapping();
        }
    }
    if (process.visitedMapping)
        process.visitedView = static_cast<char*>(MapViewOfFile(process.visitedMapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (locked)
        ReleaseMutex(process.queueMutex);
}

void detachProcess()
{
    ProcessState& process = state();
    std::lock_guard<std::mutex> lock(process.attaching);
    if (!process.attached)
        return;
    process.attached = false;
    const bool locked = process.queueMutex && obtained(WaitForSingleObject(process.queueMutex, AttachWaitMs));
    // Kept aside because the field is cleared before the view is unmapped.
    SegmentMapping* shared = process.shared;
    if (shared)
        --shared->segment.attachCount;
    if (process.visitedView)
        UnmapViewOfFile(process.visitedView);
    process.visitedView = nullptr;
    if (process.visitedMapping)
        CloseHandle(process.visitedMapping);
    process.visitedMapping = nullptr;
    // From here on this process uses its private stand-in, so that a late call (from
    // another library's destructor) never touches the unmapped segment.
    process.shared = nullptr;
    if (shared)
        UnmapViewOfFile(shared);
    if (process.segmentMapping)
        CloseHandle(process.segmentMapping);
    process.segmentMapping = nullptr;
    if (locked)
        ReleaseMutex(process.queueMutex);
    if (process.queueMutex)
        CloseHandle(process.queueMutex);
    // With a null handle, later calls that queue or push events return at once.
    process.queueMutex = nullptr;
}

namespace {

// The library's load and unload steps.
__attribute__((constructor)) void onLibraryLoad()
{
    // The process state is built on first use, so this does not depend on the order of static
    // constructors.
    attachProcess();
}

__attribute__((destructor)) void onLibraryUnload()
{
    detachProcess();
}

} // namespace

} // namespace qelcom1
