#pragma once

// Small fixtures shared by the component tests: an object whose reference count the test
// can watch, and registry reading helpers.

#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/registry/Registry.h"

#include <optional>
#include <string>
#include <vector>

namespace comtest {

// Lives on the test's stack: it never deletes itself, so a test can see a count go wrong
// (too many releases show as a negative count) instead of crashing.
class TrackedObject : public IDispatch {
public:
    explicit TrackedObject(bool offersDispatch = true)
        : m_offersDispatch(offersDispatch)
    { }

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++references); }
    ULONG Release() override
    {
        if (--references <= 0)
            releasedToZero = true;
        return static_cast<ULONG>(references);
    }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return S_OK;
    }

    IUnknown* unknown() { return static_cast<IUnknown*>(this); }

    int references = 1; // the test's own
    // Set once the count reached zero: a real object would have been destroyed then.
    bool releasedToZero = false;

private:
    bool m_offersDispatch;
};

struct RegistryValueRead {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

bool keyExists(HKEY root, const std::string& path);
std::optional<RegistryValueRead> readValue(
    HKEY root, const std::string& path, const std::string& name);
// A REG_SZ value without its terminating zero; nullopt when missing or not a string.
std::optional<std::string> readString(
    HKEY root, const std::string& path, const std::string& name = "");
void writeString(
    HKEY root, const std::string& path, const std::string& name, const std::string& text);
std::vector<std::string> subKeys(HKEY root, const std::string& path);

} // namespace comtest
