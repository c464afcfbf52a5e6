// A second process for the plug-in's tests, playing one part told by its arguments; it
// prints "holding" once it is in place and stays until it is killed.
//
//   open FILE    keeps FILE open the way our programs open files, so that deleting it
//                fails while it is held
//   names FILE   acts as a collector between writing its transfer file and queueing its
//                event: takes the machine-wide transfer-names mutex, writes FILE, and
//                keeps the mutex

#include "platform/afx/core/CFile.h"
#include "platform/kernel/Mutexes.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

[[noreturn]] void stay()
{
    std::printf("holding\n");
    std::fflush(stdout);
    for (;;)
        pause();
}

int holdOpen(const char* path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        return 3;
    stay();
}

int holdNames(const char* path)
{
    HANDLE names = CreateMutex(nullptr, FALSE, "QELTransferNames");
    if (!names || WaitForSingleObject(names, INFINITE) != WAIT_OBJECT_0)
        return 3;
    CFile file;
    const char content[] = "written, event not yet queued";
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)
        || !file.Write(content, sizeof content - 1))
        return 3;
    file.Close();
    stay();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "open") == 0)
        return holdOpen(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "names") == 0)
        return holdNames(argv[2]);
    std::fprintf(stderr, "PluginPeer: unknown part\n");
    return 2;
}
