#pragma once

// The failure value of the platform's own (non-Win32) functions: a code and a readable
// message, so that no exception crosses a library boundary.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace lumora {

struct Error {
    int code = 0; // an errno value, or a Win32 error number where the caller tests those
    std::string message;
};

template <typename T> class Result {
public:
    Result(T value)
        : m_value(std::move(value))
    { }
    Result(Error error)
        : m_value(std::move(error))
    { }

    bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }

    T& value() { return std::get<T>(m_value); }
    const T& value() const { return std::get<T>(m_value); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<Error>(m_value); }

private:
    std::variant<T, Error> m_value;
};

// For operations that give no value.
struct Done { };
using Status = Result<Done>;
inline Status success()
{
    return Done {};
}

} // namespace lumora
