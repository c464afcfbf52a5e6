#include "platform/kernel/WildcardPattern.h"

#include <vector>

namespace lumora::kernel {

namespace {

std::size_t sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1;
}

// Code points of UTF-8 text, ASCII letters folded to lower case. A byte that starts no
// valid sequence stands for itself, so any name can be matched.
std::vector<char32_t> foldedCharacters(std::string_view text)
{
    std::vector<char32_t> characters;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = sequenceLength(lead);
        bool valid = i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // A stray byte gets a value beyond Unicode, so it never equals a real character.
        char32_t value = lead < 0x80 ? char32_t(lead) : char32_t(0x110000 + lead);
        if (valid && length > 1) {
            value = lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k)
                value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        if (value >= 'A' && value <= 'Z')
            value += 'a' - 'A';
        characters.push_back(value);
        i += valid ? length : 1;
    }
    return characters;
}

// Classic glob walk: on a mismatch, let the most recent '*' swallow one more character.
bool matches(const std::vector<char32_t>& pattern, const std::vector<char32_t>& name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name)
{
    const auto folded = foldedCharacters(name);
    if (matches(foldedCharacters(pattern), folded))
        return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return matches(foldedCharacters(pattern.substr(0, pattern.size() - 2)), folded);
    return false;
}

} // namespace lumora::kernel
