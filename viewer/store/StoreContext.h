#pragma once

// The image store's program-wide state: the numbers that the viewer's application
// object keeps for the store (the last ID handed out, the counter of temporary names,
// the keys of the search for repeated pictures), in one object per process.
//
// Why one object per process and not members of the application: every CImageRecordset
// of the program (the long-lived image recordset and the short-lived local ones) and
// the image intake's worker must see the same counters, and the store is also used
// without an application (lumora-db, tests). The application holds a reference to
// StoreContext::program() and reads and sets these members where it used its own.
//
// Threads: lastImageId, imageKeys and databasePath belong to the main thread (all
// database work runs there). tempNameCounter is advanced by the main thread and by the
// intake worker, so it is atomic; the names it feeds differ by their prefixes as well.

#include "platform/afx/core/CString.h"
#include "platform/kernel/WinTypes.h"
#include "viewer/store/ImageKey.h"

#include <atomic>
#include <vector>

class StoreContext {
public:
    StoreContext() = default;
    StoreContext(const StoreContext&) = delete;
    StoreContext& operator=(const StoreContext&) = delete;

    // The process's one context.
    static StoreContext& program();

    // The database every CImageRecordset opens: databasePathOverride when it is set
    // (lumora-db --database, tests), otherwise DatabasePath of the installation paths.
    CString databasePath() const;

    // The last [ID] handed out: 0 at program start, set by OpenIdList, raised by one by
    // each StorePictureFile that gets as far as numbering its record.
    LONG lastImageId = 0;
    // 1 at program start; advanced by one before each use.
    std::atomic<LONG> tempNameCounter { 1 };
    // Filled by DeleteRepeatedImages.
    std::vector<ImageKey> imageKeys;
    CString databasePathOverride;
};
