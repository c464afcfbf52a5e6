/*
 * Derives Windows file attributes from a POSIX stat result and the path, which is needed because a
 * leading dot in the last name marks a file as hidden.
 */
#include "platform/kernel/FileAttributes.h"
#include "platform/kernel/Files.h"

namespace lumora::kernel {

namespace {

std::string_view lastComponent(std::string_view path)
{
    // Trailing slashes go first, so "/home/.cache/" yields ".cache" and not an empty name.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

DWORD attributesOf(std::string_view path, const struct stat& info)
{
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // Read-only means that nobody has write permission, not just that the caller lacks it.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    const std::string_view name = lastComponent(path);
    if (name.size() > 1 && name.front() == '.' && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

} // namespace lumora::kernel
