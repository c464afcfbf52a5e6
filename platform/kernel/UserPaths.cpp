#include "platform/kernel/UserPaths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora::kernel {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Creates `path` (0700) when missing, then checks that it is a real folder of ours that
// nobody else can enter. lstat, so that a planted symbolic link is refused, not followed.
Status ensurePrivateFolder(const std::string& path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return Error { errno, "cannot create " + path + ": " + std::strerror(errno) };
    struct stat info { };
    if (lstat(path.c_str(), &info) != 0)
        return Error { errno, "cannot inspect " + path + ": " + std::strerror(errno) };
    if (S_ISLNK(info.st_mode))
        return Error { EPERM, path + " is a symbolic link" };
    if (!S_ISDIR(info.st_mode))
        return Error { ENOTDIR, path + " is not a folder" };
    if (info.st_uid != geteuid())
        return Error { EPERM, path + " is not owned by this user" };
    if ((info.st_mode & 077) != 0)
        return Error { EPERM, path + " is open to other users" };
    return success();
}

bool isPlainNameCharacter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
        || c == '-';
}

std::string escapeName(std::string_view name)
{
    static const char hex[] = "0123456789abcdef";
    std::string escaped;
    for (unsigned char c : name) {
        if (isPlainNameCharacter(c)) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 0xF];
        }
    }
    return escaped;
}

// Object names must stay well inside NAME_MAX (255) once the lock-file suffixes are added.
constexpr std::size_t longestEscapedName = 150;
constexpr std::size_t keptPrefixOfLongName = 100;

// FNV-1a with 128 bits: stable across processes and builds, and wide enough that two
// different long names of one user never meet by chance.
std::string nameDigest(std::string_view name)
{
    __extension__ using Wide = unsigned __int128;
    const Wide prime = (Wide(1) << 88) + 0x13B;
    Wide hash = (Wide(0x6c62272e07bb0142ull) << 64) | Wide(0x62b821756295c58dull);
    for (unsigned char c : name) {
        hash ^= c;
        hash *= prime;
    }
    static const char hex[] = "0123456789abcdef";
    std::string digits(32, '0');
    for (int i = 31; i >= 0; --i) {
        digits[static_cast<std::size_t>(i)] = hex[static_cast<unsigned>(hash & 0xF)];
        hash >>= 4;
    }
    return digits;
}

// A readable beginning of a long name and a digest of all of it.
std::string boundedObjectName(std::string_view name)
{
    std::string escaped = escapeName(name);
    if (escaped.size() <= longestEscapedName)
        return escaped;
    return escaped.substr(0, keptPrefixOfLongName) + "~" + nameDigest(name);
}

} // namespace

std::string lumoraHome()
{
    std::string home = environment("LUMORA_HOME");
    if (home.empty()) {
        std::string data = environment("XDG_DATA_HOME");
        if (data.empty())
            data = environment("HOME") + "/.local/share";
        home = data + "/lumora";
    }
    std::error_code ignored;
    if (std::filesystem::create_directories(home, ignored))
        chmod(home.c_str(), 0700);
    return home;
}

std::string lumoraNamespace()
{
    return environment("LUMORA_NAMESPACE");
}

Result<std::string> privateRuntimeDir()
{
    std::string base;
    std::string runtime = environment("XDG_RUNTIME_DIR");
    struct stat info { };
    if (!runtime.empty() && stat(runtime.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        base = runtime + "/lumora";
    } else {
        base = "/tmp/lumora-" + std::to_string(geteuid());
    }
    if (auto status = ensurePrivateFolder(base); !status)
        return status.error();
    const std::string space = lumoraNamespace();
    if (space.empty())
        return base + "/";
    const std::string folder = base + "/" + escapeName(space);
    if (auto status = ensurePrivateFolder(folder); !status)
        return status.error();
    return folder + "/";
}

std::string sharedObjectName(std::string_view kind, std::string_view name)
{
    // The isolate script of the tests removes "/dev/shm/*.<namespace>.*"; keep the
    // namespace between dots.
    return "/lumora." + std::to_string(geteuid()) + "." + escapeName(lumoraNamespace()) + "."
        + std::string(kind) + "." + boundedObjectName(name);
}

} // namespace lumora::kernel
