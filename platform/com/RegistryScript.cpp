/*
 * Turns the text of a registry script into a tree of roots, keys and values, without touching the
 * registry. The text is first cut into tokens, and a recursive-descent parser then walks them with
 * a single position, calling itself for nested keys. Replacements are applied to a token's text as
 * a name or value is read, after the tokens are cut, so a replacement holding spaces, quotes or
 * braces cannot change the script's structure. The first error ends the work and is returned with
 * its line number in place of the tree.
 */
#include "platform/com/RegistryScript.h"

#include <cctype>
#include <cerrno>
#include <charconv>

namespace lumora::com {

namespace {

// The quoted flag is kept because the text alone cannot tell a quoted '{' or 'val', which is a
// name or data, from the bare token that has a meaning in the grammar. The line is the one where
// the token starts, even if quoted text runs over several.
struct Token {
    std::string text;
    bool quoted = false;
    int line = 0;
};

std::string upper(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

lumora::Error syntaxError(int line, const std::string& message)
{
    return lumora::Error { EINVAL, "line " + std::to_string(line) + ": " + message };
}

// Splits the script into tokens; quoted tokens lose their quotes.
lumora::Result<std::vector<Token>> tokenize(std::string_view text)
{
    std::vector<Token> tokens;
    int line = 1;
    std::size_t at = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == '\n')
            ++line;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
            continue;
        }
        Token token;
        token.line = line;
        if (c == '\'') {
            token.quoted = true;
            ++at;
            while (true) {
                if (at >= text.size())
                    return syntaxError(token.line, "a quoted text has no closing quote");
                if (text[at] == '\'') {
                    // A doubled quote stands for one quote character and does not end the text:
                    // 'it''s' gives it's.
                    if (at + 1 < text.size() && text[at + 1] == '\'') {
                        token.text.push_back('\'');
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                if (text[at] == '\n')
                    ++line;
                token.text.push_back(text[at++]);
            }
        } else {
            // A bare word runs to the next white space, so braces and '=' count as tokens only
            // when set apart: HKCR{ is a single word. For the same reason a braced GUID can be a
            // key name without quotes.
            while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at]))) {
                if (text[at] == '\'')
                    return syntaxError(line, "a quote inside the word '" + token.text + "'");
                token.text.push_back(text[at++]);
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// The position m_at names the next unread token and only moves forward. The reading methods return
// false only once fail() has recorded an error, so a caller just passes false up. The replacements
// are held by reference and must outlive the parser.
class Parser {
public:
    Parser(std::vector<Token> tokens, const ScriptReplacements& replacements)
        : m_tokens(std::move(tokens))
        , m_replacements(replacements)
    { }

    lumora::Result<std::vector<ScriptRoot>> script();

private:
    bool atEnd() const { return m_at >= m_tokens.size(); }
    int line() const { return atEnd() ? lastLine() : m_tokens[m_at].line; }
    int lastLine() const { return m_tokens.empty() ? 1 : m_tokens.back().line; }
    // True when the next token is the bare word `word` (any case).
    bool peekWord(std::string_view word) const
    {
        return !atEnd() && !m_tokens[m_at].quoted && upper(m_tokens[m_at].text) == upper(word);
    }
    bool expect(std::string_view word, const char* what);

    std::optional<HKEY> rootKey(const Token& token) const;
    // The owner is the key whose block is being read; it is null directly under a root.
    bool items(std::vector<ScriptKey>& keys, ScriptKey* owner);
    bool item(std::vector<ScriptKey>& keys, ScriptKey* owner);
    bool name(std::string& result, bool isKey);
    bool value(ScriptValue& result);
    bool replace(const Token& token, std::string& result);
    bool fail(int line, const std::string& message);

    std::vector<Token> m_tokens;
    const ScriptReplacements& m_replacements;
    std::size_t m_at = 0;
    std::optional<lumora::Error> m_error;
};

bool Parser::fail(int line, const std::string& message)
{
    // The first error wins, so a later one met on the way out cannot hide the cause.
    if (!m_error)
        m_error = syntaxError(line, message);
    return false;
}

bool Parser::expect(std::string_view word, const char* what)
{
    if (!peekWord(word)) {
        std::string found = atEnd() ? "the end of the script" : "'" + m_tokens[m_at].text + "'";
        return fail(line(), std::string("expected ") + what + ", found " + found);
    }
    ++m_at;
    return true;
}

std::optional<HKEY> Parser::rootKey(const Token& token) const
{
    if (token.quoted)
        return std::nullopt;
    std::string word = upper(token.text);
    if (word == "HKCR" || word == "HKEY_CLASSES_ROOT")
        return HKEY_CLASSES_ROOT;
    if (word == "HKCU" || word == "HKEY_CURRENT_USER")
        return HKEY_CURRENT_USER;
    if (word == "HKLM" || word == "HKEY_LOCAL_MACHINE")
        return HKEY_LOCAL_MACHINE;
    return std::nullopt;
}

lumora::Result<std::vector<ScriptRoot>> Parser::script()
{
    std::vector<ScriptRoot> roots;
    while (!atEnd() && !m_error) {
        const Token& token = m_tokens[m_at];
        std::optional<HKEY> root = rootKey(token);
        if (!root) {
            fail(token.line, "'" + token.text + "' is not a registry root");
            break;
        }
        ++m_at;
        ScriptRoot entry;
        entry.root = *root;
        // A failure needs no break here: the error is recorded by then and ends the loop.
        if (expect("{", "'{' after the root") && items(entry.keys, nullptr))
            roots.push_back(std::move(entry));
    }
    if (m_error)
        return *m_error;
    return roots;
}

// Reads items up to and including the closing brace.
bool Parser::items(std::vector<ScriptKey>& keys, ScriptKey* owner)
{
    while (!m_error) {
        if (atEnd())
            return fail(lastLine(), "a '{' is never closed");
        if (peekWord("}")) {
            ++m_at;
            return true;
        }
        if (!item(keys, owner))
            return false;
    }
    return false;
}

bool Parser::item(std::vector<ScriptKey>& keys, ScriptKey* owner)
{
    // Tested before any name is read, so a key called val has to be quoted. Named values go to the
    // enclosing key, which a root does not have.
    if (peekWord("val")) {
        if (!owner)
            return fail(line(), "a value must belong to a key, not to a root");
        ++m_at;
        ScriptNamedValue named;
        if (!name(named.name, false) || !expect("=", "'=' after the value's name")
            || !value(named.value))
            return false;
        owner->values.push_back(std::move(named));
        return true;
    }
    // Reads an optional rule, the name, an optional default value and an optional block, in that
    // order. ForceRemove Demo = s 'Text' { val Size = d 16 } gives a ForceRemove key Demo with the
    // default value Text and one named value, Size.
    ScriptKey key;
    if (peekWord("NoRemove"))
        key.rule = KeyRule::NoRemove;
    else if (peekWord("ForceRemove"))
        key.rule = KeyRule::ForceRemove;
    else if (peekWord("Delete"))
        key.rule = KeyRule::Delete;
    if (key.rule != KeyRule::Normal)
        ++m_at;
    if (!name(key.name, true))
        return false;
    if (peekWord("=")) {
        ++m_at;
        key.defaultValue.emplace();
        if (!value(*key.defaultValue))
            return false;
    }
    if (peekWord("{")) {
        ++m_at;
        // The nested call adds named values to this key through the pointer, so the key may be
        // moved into the list only after its block is complete.
        if (!items(key.subKeys, &key))
            return false;
    }
    keys.push_back(std::move(key));
    return true;
}

bool Parser::name(std::string& result, bool isKey)
{
    if (atEnd())
        return fail(lastLine(), "the script ends where a name was expected");
    const Token& token = m_tokens[m_at];
    // A bare brace or '=' here means the name was left out; the same character in quotes is
    // accepted as a name.
    if (!token.quoted && (token.text == "{" || token.text == "}" || token.text == "="))
        return fail(token.line, "expected a name, found '" + token.text + "'");
    if (!replace(token, result))
        return false;
    // Both key checks come after replacement, because a replacement can bring in an empty text or
    // a backslash. A backslash separates levels in a registry path, so it would name nested keys
    // instead of one. Value names are exempt from both checks.
    if (isKey && result.empty())
        return fail(token.line, "a key name is empty");
    if (isKey && result.find('\\') != std::string::npos)
        return fail(token.line, "the key name '" + result + "' holds a '\\'");
    ++m_at;
    return true;
}

bool Parser::value(ScriptValue& result)
{
    // A value takes two tokens, its kind and its data, so both must exist before either is read.
    if (atEnd() || m_at + 1 >= m_tokens.size())
        return fail(lastLine(), "the script ends where a value was expected");
    const Token& kind = m_tokens[m_at];
    const Token& data = m_tokens[m_at + 1];
    std::string text;
    std::string word = kind.quoted ? std::string() : upper(kind.text);
    if (word != "S" && word != "D" && word != "B")
        return fail(kind.line, "'" + kind.text + "' is not a value kind (s, d or b)");
    if (!data.quoted && (data.text == "{" || data.text == "}" || data.text == "="))
        return fail(data.line, "expected the value's data, found '" + data.text + "'");
    if (!replace(data, text))
        return false;
    if (word == "S") {
        result.type = REG_SZ;
        result.data.assign(text.begin(), text.end());
        // The terminating zero is stored as part of the string: abc becomes four bytes.
        result.data.push_back(0);
    } else if (word == "D") {
        const char* begin = text.data();
        const char* end = begin + text.size();
        int base = 10;
        // A lone 0x is too short for this branch; it is read as decimal and refused below, because
        // the number stops at the x.
        if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
            begin += 2;
            base = 16;
        }
        DWORD number = 0;
        auto [stop, error] = std::from_chars(begin, end, number, base);
        // The whole text must be one number that fits: 12x, an empty text and 4294967296 are all
        // refused.
        if (error != std::errc() || stop != end || begin == end)
            return fail(data.line, "'" + text + "' is not a 32-bit number");
        result.type = REG_DWORD;
        result.data.resize(sizeof number);
        // The shifts fix the byte order whatever the machine's own: 258 is stored as 02 01 00 00.
        for (std::size_t i = 0; i < sizeof number; ++i)
            result.data[i] = static_cast<BYTE>(number >> (8 * i)); // little-endian, as stored
    } else {
        // Two digits make one byte, so 0AFF gives 0A FF; empty data passes and gives a value of no
        // bytes.
        if (text.size() % 2 != 0)
            return fail(data.line, "binary data '" + text + "' has an odd number of digits");
        result.type = REG_BINARY;
        result.data.clear();
        for (std::size_t i = 0; i < text.size(); i += 2) {
            BYTE byte = 0;
            auto [stop, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
            // The stop test catches a pair such as 1G, where from_chars takes the first digit and
            // reports no error.
            if (error != std::errc() || stop != text.data() + i + 2)
                return fail(data.line, "'" + text + "' is not hexadecimal binary data");
            result.data.push_back(byte);
        }
    }
    m_at += 2;
    return true;
}

bool Parser::replace(const Token& token, std::string& result)
{
    result.clear();
    const std::string& text = token.text;
    // With NAME given as X, a%name%b becomes aXb, and 50%% becomes 50%. Inserted text is not
    // scanned again, so a path that contains a '%' goes in unchanged.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result.push_back(text[i]);
            continue;
        }
        std::size_t close = text.find('%', i + 1);
        if (close == std::string::npos)
            return fail(token.line, "a '%' in '" + text + "' is not closed");
        std::string key = upper(std::string_view(text).substr(i + 1, close - i - 1));
        if (key.empty()) {
            result.push_back('%');
        } else {
            auto found = m_replacements.find(key);
            if (found == m_replacements.end())
                return fail(token.line, "nothing given for %" + key + "%");
            result += found->second;
        }
        // Resumes at the closing sign, which the loop's own increment then steps past.
        i = close;
    }
    return true;
}

} // namespace

lumora::Result<std::vector<ScriptRoot>> parseRegistryScript(
    std::string_view text, const ScriptReplacements& replacements)
{
    auto tokens = tokenize(text);
    if (!tokens)
        return tokens.error();
    Parser parser(std::move(*tokens), replacements);
    return parser.script();
}

} // namespace lumora::com
