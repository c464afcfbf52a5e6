/*
 * Works out the screen size anew for each width or height query, trying its sources in order, and
 * parses the textual form of that size. The provider is shared by all threads under providerLock;
 * the parsing keeps no state. Width and height are asked for separately, so two calls can see
 * different sizes if the source changes between them.
 */
#include "platform/user/SystemMetrics.h"

#include "platform/user/Messages.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace lumora::user {

namespace {

constexpr SIZE DEFAULT_SCREEN { 1920, 1080 };
constexpr LONG LARGEST_SIDE = 100000;

std::mutex providerLock;
std::function<std::optional<SIZE>()> screenProvider;

std::optional<LONG> parseSide(const char* begin, const char* end)
{
    LONG value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    // The stop check refuses trailing text: "720p" parses as 720 but stops at the p. A plus sign
    // or leading blank fails as well, since from_chars takes neither.
    if (error != std::errc() || stop != end || value < 1 || value > LARGEST_SIDE)
        return std::nullopt;
    return value;
}

SIZE screenSize()
{
    std::function<std::optional<SIZE>()> provider;
    {
        std::lock_guard<std::mutex> guard(providerLock);
        // Copied so that the provider runs without the lock and may itself call
        // setScreenSizeProvider.
        provider = screenProvider;
    }
    if (provider)
        if (auto size = provider())
            return *size;
    return parseScreenSize(std::getenv("LUMORA_SCREEN_SIZE")).value_or(DEFAULT_SCREEN);
}

} // namespace

void setScreenSizeProvider(std::function<std::optional<SIZE>()> provider)
{
    std::lock_guard<std::mutex> guard(providerLock);
    screenProvider = std::move(provider);
}

std::optional<SIZE> parseScreenSize(const char* text)
{
    if (!text)
        return std::nullopt;
    const char* end = text + std::strlen(text);
    // Splits at the first x, so "1280x720x2" leaves "720x2" as the height, which parseSide
    // refuses.
    const char* separator = std::strchr(text, 'x');
    if (!separator)
        return std::nullopt;
    auto width = parseSide(text, separator);
    auto height = parseSide(separator + 1, end);
    if (!width || !height)
        return std::nullopt;
    return SIZE { *width, *height };
}

} // namespace lumora::user

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return lumora::user::screenSize().cx;
    case SM_CYSCREEN:
        return lumora::user::screenSize().cy;
    }
    return 0;
}
