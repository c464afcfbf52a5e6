/*
 * Registry access for the component tests, plus the interface lookup of the object whose
 * references they count. The registry helpers share no state: each opens the key it needs and
 * closes it before returning. The reading helpers turn a failure into false, nullopt or an empty
 * list, while writeString returns quietly, so a test learns of a failed write only by reading
 * back.
 */
#include "ComTestSupport.h"

namespace comtest {

HRESULT TrackedObject::QueryInterface(REFIID iid, void** out)
{
    if (iid == IID_IUnknown || (m_offersDispatch && iid == IID_IDispatch)) {
        AddRef();
        *out = static_cast<IDispatch*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

bool keyExists(HKEY root, const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::optional<RegistryValueRead> readValue(
    HKEY root, const std::string& path, const std::string& name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    RegistryValueRead value;
    DWORD size = 0;
    // Passing no buffer only asks for type and size; the second query then fills a buffer of that
    // size. A failure in either gives nullopt.
    LSTATUS status = RegQueryValueEx(key, name.c_str(), nullptr, &value.type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        value.data.resize(size);
        status = RegQueryValueEx(key, name.c_str(), nullptr, &value.type, value.data.data(), &size);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::optional<std::string> readString(HKEY root, const std::string& path, const std::string& name)
{
    auto value = readValue(root, path, name);
    if (!value || value->type != REG_SZ)
        return std::nullopt;
    std::string text(value->data.begin(), value->data.end());
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

void writeString(
    HKEY root, const std::string& path, const std::string& name, const std::string& text)
{
    HKEY key = nullptr;
    if (RegCreateKey(root, path.c_str(), &key) != ERROR_SUCCESS)
        return;
    // The size counts the terminating zero: "kept" is stored as five bytes, which readString trims
    // back to four.
    RegSetValueEx(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
        static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

std::vector<std::string> subKeys(HKEY root, const std::string& path)
{
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    lumora::registry::listSubKeys(key, names);
    RegCloseKey(key);
    return names;
}

} // namespace comtest
