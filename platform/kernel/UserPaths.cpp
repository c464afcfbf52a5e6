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
        + std::string(kind) + "." + escapeName(name);
}

} // namespace lumora::kernel
