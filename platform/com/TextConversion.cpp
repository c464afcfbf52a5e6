/*
 * Converts text between UTF-8 and UTF-16, both through the Win32-shaped calls and through
 * whole-string helpers. Each direction has one worker, decodeUtf8 or encodeUtf8, which appends to
 * a string and handles ill-formed input by a strict flag. The Win32-shaped calls check their
 * arguments, turn the source length into a view, run the worker into a temporary string and let
 * deliver apply the size rules, so a failed conversion never touches the caller's buffer. The
 * helpers run the same workers with strict off and so have no failure to report.
 */
#include "platform/com/TextConversion.h"

#include "platform/kernel/LastError.h"

#include <cstring>

namespace {

constexpr char16_t replacementCharacter = 0xFFFD;

// Continuation bytes have 10 as their top two bits, the range 0x80 to 0xBF.
bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at `text` and its code point, or 0 when the
// bytes there are ill-formed; then `skip` is the length of the maximal ill-formed part
// (at least 1), per the Unicode "U+FFFD substitution of maximal subparts" practice.
std::size_t decodeOne(
    const unsigned char* text, std::size_t available, char32_t& codePoint, std::size_t& skip)
{
    unsigned char lead = text[0];
    skip = 1;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    // Bounds for the second byte only. Some leads narrow them below, while later bytes may be any
    // continuation byte.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80; // no overlong three-byte forms
        high = lead == 0xED ? 0x9F : 0xBF; // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80; // no overlong four-byte forms
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        // Covers stray continuation bytes, 0xC0 and 0xC1, which could only start overlong forms,
        // and leads above 0xF4. One byte is skipped.
        return 0;
    }
    // Keeps the payload bits of the lead: for length 3 the mask is 0x0F, so E2 82 AC starts at 2,
    // becomes 0x82 and ends as 0x20AC.
    char32_t value = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= available)
            return 0;
        unsigned char byte = text[i];
        bool inRange = i == 1 ? (byte >= low && byte <= high) : isContinuation(byte);
        if (!inRange)
            return 0;
        value = (value << 6) | (byte & 0x3F);
        // Advances only after a byte is accepted, so the byte that broke the sequence is read
        // again as a possible lead. E2 82 41 fails with skip 2, giving one U+FFFD followed by 'A'.
        skip = i + 1;
    }
    codePoint = value;
    return length;
}

// Appends the UTF-16 form of `text`; false at the first ill-formed part when `strict`.
bool decodeUtf8(std::string_view text, bool strict, std::u16string& out)
{
    auto bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    // Both branches move forward by at least one byte, so the loop ends on any input. Output
    // written before a strict failure stays in `out`.
    while (at < text.size()) {
        char32_t codePoint = 0;
        std::size_t skip = 1;
        std::size_t length = decodeOne(bytes + at, text.size() - at, codePoint, skip);
        if (length == 0) {
            if (strict)
                return false;
            out.push_back(replacementCharacter);
            at += skip;
            continue;
        }
        if (codePoint >= 0x10000) {
            // Splits the 20 bits left after the subtraction into two halves of ten. U+1F600 leaves
            // 0xF600, giving 0xD83D and 0xDE00.
            codePoint -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(codePoint));
        }
        at += length;
    }
    return true;
}

// Picks the shortest form by range. The caller must not pass a surrogate, because the three-byte
// branch would encode it without complaint.
void appendUtf8(char32_t codePoint, std::string& out)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// `usedDefault` is set only when a substitute was really written, not when the text merely
// contains the same character.
struct EncodeResult {
    bool ok = true;
    bool usedDefault = false;
};

EncodeResult encodeUtf8(std::u16string_view text, bool strict, char defaultChar, std::string& out)
{
    EncodeResult result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        bool high = unit >= 0xD800 && unit <= 0xDBFF;
        bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // The bounds check comes before the read of the next unit, so a high surrogate at the end
        // of the text falls through to the unpaired case.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            char32_t codePoint
                = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            appendUtf8(codePoint, out);
            // Only the unpaired unit is consumed. After a high surrogate followed by 'A', the 'A'
            // is still converted on the next pass.
            ++i;
        } else if (high || low) {
            if (strict) {
                result.ok = false;
                return result;
            }
            out.push_back(defaultChar);
            result.usedDefault = true;
        } else {
            appendUtf8(unit, out);
        }
    }
    return result;
}

bool knownCodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_UTF8;
}

// Returns 0 so that callers can set the error and leave in one statement.
int failWith(DWORD error)
{
    SetLastError(error);
    return 0;
}

// Copies `converted` out under the Win32 sizing rules.
template <typename Char, typename String>
int deliver(const String& converted, Char* destination, int destinationSize)
{
    // Checked before the cast, since sizes are reported as int.
    if (converted.size() > static_cast<std::size_t>(INT32_MAX))
        return failWith(ERROR_INVALID_PARAMETER);
    int needed = static_cast<int>(converted.size());
    // A size query succeeds without looking at `destination`, which may then be null.
    if (destinationSize == 0)
        return needed;
    // Nothing is copied unless everything fits. No terminator is added either: the output ends in
    // zero only if the converted text did.
    if (needed > destinationSize)
        return failWith(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(destination, converted.data(), converted.size() * sizeof(Char));
    return needed;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength,
    LPWSTR destination, int destinationSize)
{
    // Rejecting an empty source means a successful conversion yields at least one unit, so a
    // result of 0 can only mean failure.
    if (!knownCodePage(codePage) || !source || sourceLength == 0 || sourceLength < -1
        || destinationSize < 0 || (destinationSize > 0 && !destination))
        return failWith(ERROR_INVALID_PARAMETER);
    std::string_view text = sourceLength == -1
        ? std::string_view(source, std::strlen(source) + 1)
        : std::string_view(source, static_cast<std::size_t>(sourceLength));
    std::u16string converted;
    if (!decodeUtf8(text, (flags & MB_ERR_INVALID_CHARS) != 0, converted))
        return failWith(ERROR_NO_UNICODE_TRANSLATION);
    return deliver(converted, destination, destinationSize);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength,
    LPSTR destination, int destinationSize, LPCSTR defaultChar, BOOL* usedDefaultChar)
{
    if (!knownCodePage(codePage) || !source || sourceLength == 0 || sourceLength < -1
        || destinationSize < 0 || (destinationSize > 0 && !destination))
        return failWith(ERROR_INVALID_PARAMETER);
    std::u16string_view text = sourceLength == -1
        ? std::u16string_view(source, lumora::com::utf16Length(source) + 1)
        : std::u16string_view(source, static_cast<std::size_t>(sourceLength));
    // Only a single ASCII byte can stand in for a character without breaking the UTF-8.
    char substitute
        = defaultChar && static_cast<unsigned char>(defaultChar[0]) < 0x80 && defaultChar[0] != '\0'
        ? defaultChar[0]
        : '?';
    std::string converted;
    EncodeResult result
        = encodeUtf8(text, (flags & WC_ERR_INVALID_CHARS) != 0, substitute, converted);
    if (!result.ok)
        return failWith(ERROR_NO_UNICODE_TRANSLATION);
    int written = deliver(converted, destination, destinationSize);
    // The flag is also reported for a size query, but is left untouched when the call fails.
    if (usedDefaultChar && written > 0)
        *usedDefaultChar = result.usedDefault ? TRUE : FALSE;
    return written;
}

namespace lumora::com {

std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for any input, because no UTF-8 sequence yields more UTF-16 units than it has bytes.
    out.reserve(text.size());
    decodeUtf8(text, false, out);
    return out;
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    // Only a starting size: text outside ASCII can need up to three bytes per unit, and the string
    // then grows.
    out.reserve(text.size());
    encodeUtf8(text, false, '?', out);
    return out;
}

std::size_t utf16Length(const WCHAR* text)
{
    if (!text)
        return 0;
    std::size_t length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

} // namespace lumora::com
