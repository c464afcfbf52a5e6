/*
 * Hands out the private runtime folder as the temporary path and forms temporary file names in a
 * given folder. GetTempFileName builds the stem and checks the length once for both of its
 * branches: a number given by the caller is only formatted, while 0 makes createUnique walk the
 * number range until an exclusive create succeeds.
 */
#include "platform/kernel/TempFiles.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/UserPaths.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr UINT largestNumber = 0xFFFF;

// The first `count` UTF-8 characters of `text`, never cutting one in two.
std::string firstCharacters(const char* text, int count)
{
    std::string kept;
    for (const char* c = text; c && *c; ++c) {
        // UTF-8 continuation bytes look like 10xxxxxx and are not counted. With a count of 1, the
        // bytes C3 A9 61 keep C3 and A9, and the loop stops at 61, the next character.
        const bool startsCharacter = (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
        if (startsCharacter && count-- == 0)
            break;
        kept += *c;
    }
    return kept;
}

std::string hexadecimal(UINT number)
{
    char digits[8];
    // The mask leaves at most four digits, which fit the buffer: 0x12345 gives "2345".
    std::snprintf(digits, sizeof digits, "%x", number & largestNumber);
    return digits;
}

std::string nameFor(const std::string& stem, UINT number)
{
    return stem + hexadecimal(number) + ".TMP";
}

// Spreads the first try of different processes over the number range.
UINT firstNumberToTry()
{
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // The remainder is 0 to 65534, so adding 1 gives 1 to 65535 and never 0, which stands for
    // failure.
    return static_cast<UINT>((static_cast<unsigned long long>(ticks) ^ getpid()) % largestNumber)
        + 1;
}

UINT createUnique(const std::string& stem, LPSTR nameOut)
{
    const UINT start = firstNumberToTry();
    for (UINT attempt = 0; attempt < largestNumber; ++attempt) {
        // Wraps within 1 to 65535 and tries each number once: from a start of 65535 the next one
        // is 1.
        const UINT number = (start - 1 + attempt) % largestNumber + 1;
        const std::string name = nameFor(stem, number);
        // O_EXCL tests and creates in one step, so two processes cannot both get the same name.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            std::memcpy(nameOut, name.c_str(), name.size() + 1);
            return number;
        }
        // Only a taken name is worth another number; other errors, such as a missing folder, end
        // the search.
        if (errno != EEXIST) {
            SetLastError(lumora::kernel::win32ErrorForPath(errno, name));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

} // namespace

DWORD GetTempPath(DWORD bufferLength, LPSTR buffer)
{
    const auto folder = lumora::kernel::privateRuntimeDir();
    if (!folder) {
        SetLastError(lumora::kernel::win32ErrorFromErrno(folder.error().code));
        return 0;
    }
    const auto length = static_cast<DWORD>(folder->size());
    if (!buffer || bufferLength < length + 1)
        return length + 1;
    std::memcpy(buffer, folder->c_str(), length + 1);
    return length;
}

UINT GetTempFileName(LPCSTR folder, LPCSTR prefix, UINT unique, LPSTR nameOut)
{
    if (!folder || !nameOut) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string stem = folder;
    // An empty folder means the current one, not the root.
    if (!stem.empty() && stem.back() != '/')
        stem += '/';
    stem += firstCharacters(prefix, 3);
    // Tested with the longest number, "ffff", so that success does not depend on which number is
    // picked. An equal length fails too, because the NUL needs a byte.
    if (nameFor(stem, largestNumber).size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    if (unique == 0)
        return createUnique(stem, nameOut);
    const std::string name = nameFor(stem, unique);
    std::memcpy(nameOut, name.c_str(), name.size() + 1);
    return unique;
}
