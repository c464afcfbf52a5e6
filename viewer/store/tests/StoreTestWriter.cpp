// The helper that the kill tests kill: it works on an image database in a loop and
// reports each finished piece of work on a line of its own, flushed at once.
//
//   lumora-store-test-writer store DATABASE FIRST-SEED COUNT
//       stores writerPicture(seed) for COUNT seeds from FIRST-SEED, as the viewer does
//       (OpenIdList first); prints "stored ID SEED" after each store returned.
//   lumora-store-test-writer compact DATABASE COUNT
//       compacts the database COUNT times; prints "compacted N" after each.
//   lumora-store-test-writer dedupe DATABASE
//       DeleteRepeatedImages; once it has deleted a record (in its transaction), prints
//       "deleting" and waits there for the kill.

#include "viewer/store/CImageRecordset.h"
#include "viewer/store/Compaction.h"
#include "viewer/store/HeadlessCompactProgress.h"
#include "viewer/store/RepeatedImages.h"
#include "viewer/store/StoreContext.h"
#include "viewer/store/tests/TestBytes.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "lumora-store-test-writer: %s\n", message.c_str());
    return 1;
}

int storeLoop(const std::string& database, std::uint32_t firstSeed, std::uint32_t count)
{
    CImageRecordset ids;
    ids.OpenIdList();
    if (ids.openFailed)
        return fail("cannot read the IDs");
    ids.CloseQuietly();
    CImageRecordset recordset;
    recordset.OpenTable();
    if (recordset.openFailed)
        return fail("cannot open the table");
    const std::string file = database + ".picture-" + std::to_string(getpid());
    for (std::uint32_t seed = firstSeed; seed < firstSeed + count; ++seed) {
        const std::string bytes = store::testing::writerPicture(seed);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        const ImageFileInfo info { LONG(seed % 5000), 10, 24, 1, 2 };
        const LONG id = recordset.StorePictureFile(file.c_str(), "PNG", info);
        if (id < 0)
            return fail("store " + std::to_string(seed) + " failed");
        std::printf("stored %d %u\n", int(id), seed);
        std::fflush(stdout);
    }
    return 0;
}

int compactLoop(std::uint32_t count)
{
    HeadlessCompactProgress dialog;
    for (std::uint32_t n = 1; n <= count; ++n) {
        const lumora::Status status = CompactImageDatabase(dialog);
        if (!status)
            return fail(status.error().message);
        std::printf("compacted %u\n", n);
        std::fflush(stdout);
    }
    return 0;
}

// The records this process sees, its own uncommitted deletions included.
int recordCount()
{
    CImageRecordset probe;
    probe.OpenIdList();
    int count = 0;
    if (!probe.IsEmpty()) {
        for (probe.MoveFirst(); !probe.IsEOF(); probe.MoveNext())
            ++count;
    }
    return count;
}

int dedupeUntilKilled()
{
    const int before = recordCount();
    HeadlessCompactProgress dialog;
    dialog.onStep([&](long long) {
        if (recordCount() < before) {
            std::printf("deleting\n");
            std::fflush(stdout);
            for (;;)
                pause();
        }
    });
    const lumora::Status status = DeleteRepeatedImages(dialog);
    return fail(status ? "nothing was deleted" : status.error().message);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc < 3)
        return fail("usage: store|compact|dedupe DATABASE ...");
    StoreContext::program().databasePathOverride = argv[2];
    if (command == "store" && argc == 5)
        return storeLoop(argv[2], std::uint32_t(std::strtoul(argv[3], nullptr, 10)),
            std::uint32_t(std::strtoul(argv[4], nullptr, 10)));
    if (command == "compact" && argc == 4)
        return compactLoop(std::uint32_t(std::strtoul(argv[3], nullptr, 10)));
    if (command == "dedupe" && argc == 3)
        return dedupeUntilKilled();
    return fail("unknown command line");
}
