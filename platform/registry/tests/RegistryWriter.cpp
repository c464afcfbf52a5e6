// A second writer for the concurrency tests: creates HKCU\Software\Race\Shared\Deep and
// writes COUNT values of its own ("TAG-i" = i) and COUNT times the value "shared"
// ("TAG-i") into HKCU\Software\Race, each call checked. Prints "ready" before its first
// call, "created" when it was the one that created the shared key, and "done" at the end;
// any failure prints "failed ..." and exits 1.

#include "platform/registry/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int fail(const char* what, int index, LSTATUS status)
{
    std::printf("failed %s at %d: %d\n", what, index, static_cast<int>(status));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumora-registry-writer TAG COUNT\n");
        return 2;
    }
    const std::string tag = argv[1];
    const int count = std::atoi(argv[2]);
    std::printf("ready\n");
    std::fflush(stdout);

    HKEY shared = nullptr;
    DWORD disposition = 0;
    LSTATUS status = RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Race\\Shared\\Deep", 0, nullptr,
        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &shared, &disposition);
    if (status != ERROR_SUCCESS)
        return fail("create", -1, status);
    if (disposition == REG_CREATED_NEW_KEY)
        std::printf("created\n");
    RegCloseKey(shared);

    HKEY race = nullptr;
    if ((status = RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Race", 0, KEY_ALL_ACCESS, &race))
        != ERROR_SUCCESS)
        return fail("open", -1, status);
    for (int i = 0; i < count; ++i) {
        const std::string name = tag + "-" + std::to_string(i);
        const DWORD number = static_cast<DWORD>(i);
        status = RegSetValueEx(race, name.c_str(), 0, REG_DWORD,
            reinterpret_cast<const BYTE*>(&number), sizeof number);
        if (status != ERROR_SUCCESS)
            return fail("own value", i, status);
        status = RegSetValueEx(race, "shared", 0, REG_SZ,
            reinterpret_cast<const BYTE*>(name.c_str()), static_cast<DWORD>(name.size() + 1));
        if (status != ERROR_SUCCESS)
            return fail("shared value", i, status);
    }
    RegCloseKey(race);
    std::printf("done\n");
    return 0;
}
