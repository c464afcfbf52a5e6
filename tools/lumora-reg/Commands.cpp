/*
 * Carries out the registry tool's commands: query, set, delete, mark read-only, export and import.
 * Commands other than import parse the typed key name first, then reach the registry through a
 * ScopedKey or a direct root-and-path call; registryError turns a failing status into the message.
 * Export collects a tree with readTree, has it turned into text and hands that to writeWholeFile,
 * while import runs the other way through readWholeFile, parseRegFile and applySection. No state
 * is kept between calls. The argument list is indexed directly, so the caller has to settle the
 * number of arguments beforehand.
 */
#include "tools/lumora-reg/Commands.h"

#include "tools/lumora-reg/KeyName.h"
#include "tools/lumora-reg/RegFile.h"
#include "tools/lumora-reg/ValueText.h"

#include "platform/registry/ScopedKey.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <strings.h>
#include <unistd.h>

namespace lumora::reg {

namespace {

using lumora::registry::ScopedKey;

// Supplies only the wording. A status without its own phrase falls through to its number, so an
// unexpected failure can still be identified.
std::string describe(LSTATUS status)
{
    switch (status) {
    case static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND):
        return "not found";
    case static_cast<LSTATUS>(ERROR_ACCESS_DENIED):
        return "access denied (the key or one above or below it is read-only)";
    case static_cast<LSTATUS>(ERROR_INVALID_PARAMETER):
        return "invalid name (an empty name between backslashes?)";
    case static_cast<LSTATUS>(ERROR_KEY_DELETED):
        return "the key was deleted meanwhile";
    case static_cast<LSTATUS>(ERROR_BUSY):
        return "the registry file stayed locked by another process";
    case static_cast<LSTATUS>(ERROR_DISK_FULL):
        return "the disk is full";
    case static_cast<LSTATUS>(ERROR_CANTOPEN):
        return "cannot open the registry file " + registry::registryFilePath();
    case ERROR_BADDB:
        return "the registry file " + registry::registryFilePath() + " is not a registry database";
    case ERROR_REGISTRY_IO_FAILED:
        return "reading or writing the registry file failed";
    default:
        return "error " + std::to_string(status);
    }
}

// The code stays the raw registry status, so callers can tell cases apart after the text is built.
// The subject is a full key name, followed by the quoted value name where a value failed.
Error registryError(const std::string& subject, LSTATUS status)
{
    return Error { status, subject + ": " + describe(status) };
}

// With create, a missing key is made and an existing one is opened; without it, a missing key is
// an error. The handle lands in the caller's ScopedKey, which has to outlive the use of key.get().
Status openKey(const KeyName& name, REGSAM access, bool create, ScopedKey& key)
{
    LSTATUS status = create ? RegCreateKeyEx(name.root, name.path.c_str(), 0, nullptr,
                         REG_OPTION_NON_VOLATILE, access, nullptr, key.receive(), nullptr)
                            : RegOpenKeyEx(name.root, name.path.c_str(), 0, access, key.receive());
    if (status != ERROR_SUCCESS)
        return registryError(name.full(), status);
    return success();
}

// The key's path as its keys were created ("software\x" may be "Software\X"), so that
// what is shown and exported is the stored spelling, not the typed one.
Status storedSpelling(KeyName& name)
{
    // Gathered apart from name.path, which the loop is still cutting up and the error messages
    // quote as typed. An empty path skips the loop and stays empty.
    std::string path;
    HKEY parent = name.root;
    ScopedKey current;
    size_t start = 0;
    // For "software\x" the first pass has start 0 and end 8, the second start 9 and end 10; start
    // then becomes 11, past the size of 10, and the loop ends. The min turns "no more backslash"
    // into the end of the path.
    while (start < name.path.size()) {
        const size_t end = std::min(name.path.find('\\', start), name.path.size());
        const std::string typed = name.path.substr(start, end - start);
        std::vector<std::string> subKeys;
        if (LSTATUS status = registry::listSubKeys(parent, subKeys); status != ERROR_SUCCESS)
            return registryError(name.full(), status);
        // Registry names match without regard to case, so the match may differ from the typed
        // text; it is the listed name that goes into path.
        auto stored = std::find_if(subKeys.begin(), subKeys.end(),
            [&](const std::string& key) { return strcasecmp(key.c_str(), typed.c_str()) == 0; });
        if (stored == subKeys.end())
            return registryError(name.full(), ERROR_FILE_NOT_FOUND);
        path += (path.empty() ? "" : "\\") + *stored;
        // The child is opened through parent while current still holds that handle. Replacing
        // current before the open would pull the parent away too early.
        ScopedKey next;
        if (LSTATUS status = RegOpenKeyEx(parent, stored->c_str(), 0, KEY_READ, next.receive());
            status != ERROR_SUCCESS)
            return registryError(name.full(), status);
        current = std::move(next);
        parent = current.get();
        start = end + 1;
    }
    name.path = path;
    return success();
}

// Searches the key's value list ignoring case, so the caller gets the stored name along with the
// data. An empty name finds the default value, and found is written only on a match.
Status findValue(HKEY key, const KeyName& keyName, const std::string& name, registry::Value& found)
{
    std::vector<registry::Value> values;
    if (LSTATUS status = registry::listValues(key, values); status != ERROR_SUCCESS)
        return registryError(keyName.full(), status);
    for (registry::Value& value : values) {
        if (strcasecmp(value.name.c_str(), name.c_str()) == 0) {
            found = std::move(value);
            return success();
        }
    }
    return registryError(keyName.full() + " value \"" + name + "\"", ERROR_FILE_NOT_FOUND);
}

// The default value has an empty name, which would leave the first column blank.
std::string valueLine(const registry::Value& value)
{
    return "    " + (value.name.empty() ? std::string("(Default)") : value.name) + "    "
        + typeName(value.type) + "    " + displayData(value);
}

void printJson(const nlohmann::json& json)
{
    // Names and strings are bytes; what is not UTF-8 shows as U+FFFD rather than failing.
    std::cout << json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

Status queryKey(HKEY key, const KeyName& name, bool json)
{
    // Both lists are complete before anything is printed, so a failed listing gives an error and
    // no partial output.
    std::vector<registry::Value> values;
    std::vector<std::string> subKeys;
    LSTATUS status = registry::listValues(key, values);
    if (status == ERROR_SUCCESS)
        status = registry::listSubKeys(key, subKeys);
    if (status != ERROR_SUCCESS)
        return registryError(name.full(), status);
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const registry::Value& value : values)
            list.push_back(valueJson(value));
        // The JSON holds bare subkey names, while the text form below prints full names that can
        // be typed back as arguments.
        printJson({ { "key", name.full() }, { "values", list }, { "subkeys", subKeys } });
        return success();
    }
    std::cout << name.full() << "\n";
    for (const registry::Value& value : values)
        std::cout << valueLine(value) << "\n";
    for (const std::string& subKey : subKeys)
        std::cout << name.full() << "\\" << subKey << "\n";
    return success();
}

// The key and everything below it, in the order of a .reg file: a key, then its subtree.
Status readTree(HKEY key, const KeyName& name, std::vector<RegSection>& sections)
{
    // Starts as a section to be created, not removed, and the entries added below are likewise
    // values to set.
    RegSection section { name, false, {} };
    std::vector<registry::Value> values;
    std::vector<std::string> subKeys;
    LSTATUS status = registry::listValues(key, values);
    if (status == ERROR_SUCCESS)
        status = registry::listSubKeys(key, subKeys);
    if (status != ERROR_SUCCESS)
        return registryError(name.full(), status);
    for (registry::Value& value : values)
        section.entries.push_back(RegEntry { std::move(value), false });
    // Pushed before the recursion, so a parent precedes its children. The section is moved from
    // here, and the paths below are therefore built from name.
    sections.push_back(std::move(section));
    for (const std::string& subKeyName : subKeys) {
        KeyName child = name;
        // At a root the path is empty, and joining would put a backslash in front: "" and
        // "Software" give "Software", while "Software" and "X" give "Software\X".
        child.path = name.path.empty() ? subKeyName : name.path + "\\" + subKeyName;
        ScopedKey subKey;
        // Opened relative to its parent by bare name. The handle stays open while its subtree is
        // read, so one is held for every level of depth.
        LSTATUS opened = RegOpenKeyEx(key, subKeyName.c_str(), 0, KEY_READ, subKey.receive());
        if (opened != ERROR_SUCCESS)
            return registryError(child.full(), opened);
        if (auto read = readTree(subKey.get(), child, sections); !read)
            return read;
    }
    return success();
}

// Writes beside the target and renames, so that a failed export never leaves half a file
// in place of a good one.
Status writeWholeFile(const std::string& path, const std::string& text)
{
    if (path == "-") {
        std::cout << text;
        // Flushing first makes a failed write show in the stream state tested on the next line.
        std::cout.flush();
        return std::cout ? success() : Error { EIO, "cannot write to standard output" };
    }
    // Being in the target's directory keeps the rename within one file system, and the process id
    // keeps simultaneous exports from sharing a temporary file.
    const std::string temporary = path + ".tmp-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Buffered bytes may fail to reach the disk only at close, so the test has to come after
        // it. A failed open also leaves the stream in a failed state, so this one test covers
        // open, write and close.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return Error { EIO, "cannot write " + path };
        }
    }
    std::error_code failed;
    // Up to this step the target is untouched; on failure the temporary file is removed and the
    // old target remains.
    std::filesystem::rename(temporary, path, failed);
    if (failed) {
        std::remove(temporary.c_str());
        return Error { failed.value(), "cannot write " + path + ": " + failed.message() };
    }
    return success();
}

// Reads bytes as they are, from standard input for "-". Binary mode leaves line endings to the
// parser.
Result<std::string> readWholeFile(const std::string& path)
{
    if (path == "-")
        return std::string(std::istreambuf_iterator<char>(std::cin), {});
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error { ENOENT, "cannot read " + path };
    std::ostringstream text;
    // An empty file inserts nothing, which sets the fail state of text but still yields an empty
    // string.
    text << in.rdbuf();
    return text.str();
}

// The key must be open with rights both to set and to delete values, since the entry decides which
// happens.
Status applyEntry(HKEY key, const RegSection& section, const RegEntry& entry)
{
    const registry::Value& value = entry.value;
    LSTATUS status = entry.remove ? RegDeleteValue(key, value.name.c_str())
                                  : RegSetValueEx(key, value.name.c_str(), 0, value.type,
                                      value.data.data(), static_cast<DWORD>(value.data.size()));
    // The value is already gone, which is what the entry asks for, so importing the same file
    // twice succeeds.
    if (entry.remove && status == static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND))
        status = ERROR_SUCCESS;
    if (status != ERROR_SUCCESS)
        return registryError(section.key.full() + " value \"" + value.name + "\"", status);
    return success();
}

// A removal goes straight to the root and path and ends there, and a key that does not exist
// counts as removed. Otherwise the key is created if needed, even when the section has no entries,
// which is how empty keys survive export and import.
Status applySection(const RegSection& section)
{
    if (section.remove) {
        LSTATUS status = RegDeleteKey(section.key.root, section.key.path.c_str());
        if (status != ERROR_SUCCESS && status != static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND))
            return registryError(section.key.full(), status);
        return success();
    }
    ScopedKey key;
    if (auto opened = openKey(section.key, KEY_ALL_ACCESS, true, key); !opened)
        return opened;
    for (const RegEntry& entry : section.entries) {
        if (auto applied = applyEntry(key.get(), section, entry); !applied)
            return applied;
    }
    return success();
}

} // namespace

Status queryCommand(const Invocation& invocation)
{
    auto name = parseKeyName(invocation.arguments[0]);
    if (!name)
        return name.error();
    ScopedKey key;
    if (auto opened = openKey(*name, KEY_READ, false, key); !opened)
        return opened;
    // Runs after the open, so a missing key is reported from there, and before any output, so that
    // text and JSON both show the stored names.
    if (auto spelled = storedSpelling(*name); !spelled)
        return spelled;
    if (invocation.arguments.size() == 1)
        return queryKey(key.get(), *name, invocation.json);
    registry::Value value;
    if (auto found = findValue(key.get(), *name, invocation.arguments[1], value); !found)
        return found;
    if (invocation.json) {
        // valueJson knows nothing of the key, so its full name is added here.
        nlohmann::json json = valueJson(value);
        json["key"] = name->full();
        printJson(json);
    } else {
        std::cout << valueLine(value) << "\n";
    }
    return success();
}

// Arguments are key, value name, type and then the data, which may span several arguments.
Status setCommand(const Invocation& invocation)
{
    const std::vector<std::string>& arguments = invocation.arguments;
    auto name = parseKeyName(arguments[0]);
    if (!name)
        return name.error();
    auto type = parseTypeName(arguments[2]);
    if (!type)
        return type.error();
    // Type and data are checked before the key is opened, because that open creates a missing key:
    // a bad value must not leave an empty key behind.
    auto data = parseData(*type, std::vector<std::string>(arguments.begin() + 3, arguments.end()));
    if (!data)
        return data.error();
    ScopedKey key;
    if (auto opened = openKey(*name, KEY_SET_VALUE, true, key); !opened)
        return opened;
    LSTATUS status = RegSetValueEx(
        key.get(), arguments[1].c_str(), 0, *type, data->data(), static_cast<DWORD>(data->size()));
    if (status != ERROR_SUCCESS)
        return registryError(name->full() + " value \"" + arguments[1] + "\"", status);
    return success();
}

// One argument deletes the key, two delete a value in it. Unlike import, a missing key or value is
// reported as an error here.
Status deleteCommand(const Invocation& invocation)
{
    auto name = parseKeyName(invocation.arguments[0]);
    if (!name)
        return name.error();
    if (invocation.arguments.size() == 1) {
        // An empty path means the root itself, refused before the registry is called.
        if (name->path.empty())
            return Error { ERROR_ACCESS_DENIED, name->full() + ": a root cannot be deleted" };
        LSTATUS status = RegDeleteKey(name->root, name->path.c_str());
        return status == ERROR_SUCCESS ? success() : Status(registryError(name->full(), status));
    }
    ScopedKey key;
    if (auto opened = openKey(*name, KEY_SET_VALUE, false, key); !opened)
        return opened;
    const std::string& valueName = invocation.arguments[1];
    LSTATUS status = RegDeleteValue(key.get(), valueName.c_str());
    if (status != ERROR_SUCCESS)
        return registryError(name->full() + " value \"" + valueName + "\"", status);
    return success();
}

Status markReadOnlyCommand(const Invocation& invocation)
{
    auto name = parseKeyName(invocation.arguments[0]);
    if (!name)
        return name.error();
    const std::string& state = invocation.arguments[1];
    // Matched exactly, so "ON" is refused; without this check the comparison below would treat a
    // mistyped word as off.
    if (state != "on" && state != "off")
        return Error { ERROR_INVALID_PARAMETER, "mark-readonly takes on or off, not " + state };
    LSTATUS status = RegMarkKeyReadOnly(name->root, name->path.c_str(), state == "on");
    if (status != ERROR_SUCCESS)
        return registryError(name->full(), status);
    return success();
}

Status exportCommand(const Invocation& invocation)
{
    auto name = parseKeyName(invocation.arguments[0]);
    if (!name)
        return name.error();
    ScopedKey key;
    if (auto opened = openKey(*name, KEY_READ, false, key); !opened)
        return opened;
    // readTree builds child names from this one, so the spelling has to be settled before the tree
    // is read.
    if (auto spelled = storedSpelling(*name); !spelled)
        return spelled;
    std::vector<RegSection> sections;
    if (auto read = readTree(key.get(), *name, sections); !read)
        return read;
    // The text is finished before the output is opened, so a name the format cannot hold leaves an
    // existing file as it was.
    auto text = writeRegFile(sections);
    if (!text)
        return Error { text.error().code, name->full() + ": " + text.error().message };
    return writeWholeFile(invocation.arguments[1], *text);
}

Status importCommand(const Invocation& invocation)
{
    const std::string& path = invocation.arguments[0];
    auto text = readWholeFile(path);
    if (!text)
        return text.error();
    // The whole file is read before anything is written: a file with a mistake in it
    // changes nothing.
    auto sections = parseRegFile(*text);
    if (!sections)
        return Error { sections.error().code, path + ": " + sections.error().message };
    // Sections run in file order, so a removal followed by the same key recreates it with just the
    // listed values. The first failure stops the import, with earlier sections already applied.
    for (const RegSection& section : *sections) {
        if (auto applied = applySection(section); !applied)
            return applied;
    }
    return success();
}

} // namespace lumora::reg
