/*
 * Builds a PageDescription tree from the text in one pass and gives up at the first error.
 * Parser::parse cuts the text into lines, tokenize splits a line into key and value tokens, and
 * parseLine picks a handler by the first word. The handlers write straight into m_page; m_open, a
 * stack of pointers into that tree, tells which document receives the next frame or element. The
 * document line therefore has to come before content, and a frame's closing brace returns control
 * to its parent.
 */
#include "platform/browser/PageDescription.h"

#include "platform/com/TextConversion.h"

#include <cerrno>
#include <charconv>
#include <cstdint>

namespace lumora::browser {

namespace {

// One word of a line. A word without '=' has only a key; hasValue separates url= (an empty value)
// from a plain url.
struct Token {
    std::string key;
    bool hasValue = false;
    std::string raw; // the value as written (bare words), for numbers and keywords
    std::u16string text; // the value as text, escapes resolved
};

// An error without its position: the helpers don't know the line number, so Parser::parse adds it.
struct LineError {
    std::string message;
};

// Counting '\r' as a blank lets text with CRLF line ends parse, since parse cuts only at '\n'.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Gives -1 for a character that is no hexadecimal digit, which readQuoted turns into an error.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted value starting after the opening quote; `at` ends after the closing one.
std::optional<LineError> readQuoted(std::string_view line, std::size_t& at, Token& token)
{
    // Plain characters gather here as UTF-8 bytes and are converted together, so a character of
    // several bytes is never converted in pieces.
    std::string pending;
    auto flush = [&] {
        token.text += lumora::com::toUtf16(pending);
        pending.clear();
    };
    while (at < line.size()) {
        const char c = line[at++];
        if (c == '"') {
            flush();
            // Quoted values fill raw too, so width="12" is read as a number just like width=12.
            token.raw = lumora::com::toUtf8(token.text);
            return std::nullopt;
        }
        if (c != '\\') {
            pending += c;
            continue;
        }
        // A backslash as the last character has nothing to escape; leaving the loop reports the
        // value as not closed.
        if (at >= line.size())
            break;
        const char escaped = line[at++];
        if (escaped == '"' || escaped == '\\') {
            pending += escaped;
        } else if (escaped == 'u') {
            char16_t unit = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = at < line.size() ? hexDigit(line[at]) : -1;
                if (digit < 0)
                    return LineError { "\\u needs four hexadecimal digits" };
                unit = static_cast<char16_t>(unit * 16 + digit);
                ++at;
            }
            // The text before the escape must be converted first to keep the order. The unit is
            // then appended directly, without passing through UTF-8, so a lone surrogate stays as
            // written.
            flush();
            token.text += unit;
        } else {
            return LineError { std::string("unknown escape \\") + escaped };
        }
    }
    return LineError { "a quoted value is not closed" };
}

// Splits one line into tokens; a word starting with '#' ends the line.
std::optional<LineError> tokenize(std::string_view line, std::vector<Token>& tokens)
{
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        if (at >= line.size() || line[at] == '#')
            return std::nullopt;
        Token token;
        while (at < line.size() && !isBlank(line[at]) && line[at] != '=')
            token.key += line[at++];
        if (at < line.size() && line[at] == '=') {
            ++at;
            token.hasValue = true;
            if (at < line.size() && line[at] == '"') {
                ++at;
                if (auto error = readQuoted(line, at, token))
                    return error;
            } else {
                while (at < line.size() && !isBlank(line[at]))
                    token.raw += line[at++];
                token.text = lumora::com::toUtf16(token.raw);
            }
        }
        tokens.push_back(std::move(token));
    }
}

// Accepts a decimal number only if it fills the whole text: "12px", "+5" and values too large for
// LONG give nullopt, while "-5" passes. Callers that need a range check it themselves.
std::optional<LONG> parseNumber(const std::string& text)
{
    LONG value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty())
        return std::nullopt;
    return value;
}

// Changes only a to z; other characters, such as accented letters, stay as they are.
std::u16string upperAscii(std::u16string text)
{
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
}

// Holds the state of a single parse. The result is moved out of m_page at the end, so each text
// needs a new Parser.
class Parser {
public:
    Result<PageDescription> parse(std::string_view text)
    {
        int lineNumber = 0;
        std::size_t start = 0;
        // The test is <= so that an empty last line is handled as well. For "a\nb" (size 3) start
        // goes 0, 2, 4 and the loop ends; for an empty text it runs once, and the missing document
        // line is then reported.
        while (start <= text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos)
                end = text.size();
            // Blank and comment lines count too, so the number matches what an editor shows.
            ++lineNumber;
            if (auto error = parseLine(text.substr(start, end - start)))
                return Error { EINVAL,
                    "line " + std::to_string(lineNumber) + ": " + error->message };
            start = end + 1;
        }
        if (!m_sawDocument)
            return Error { EINVAL, "the page has no document line" };
        // The bottom entry is the top document, which has no closing brace; anything above it is a
        // frame still open.
        if (m_open.size() > 1)
            return Error { EINVAL, "a frame opened with { is not closed" };
        return std::move(m_page);
    }

private:
    std::optional<LineError> parseLine(std::string_view line)
    {
        std::vector<Token> tokens;
        if (auto error = tokenize(line, tokens))
            return error;
        if (tokens.empty())
            return std::nullopt;
        const Token& first = tokens.front();
        if (first.hasValue)
            return LineError { "a line starts with a statement, not with " + first.key + "=" };
        const std::vector<Token> rest(tokens.begin() + 1, tokens.end());
        // ready, site, document and } are handled before the checks below, because they don't add
        // content to a current document. This lets ready and site stand before or after the
        // document line.
        if (first.key == "ready")
            return parseReady(rest);
        if (first.key == "site")
            return parseSite(rest);
        if (first.key == "document")
            return parseDocument(rest);
        if (first.key == "}")
            return closeFrame(rest);
        if (m_noDocument)
            return LineError { "a page without a document has no content" };
        if (m_open.empty())
            return LineError { "'" + first.key + "' comes before the document line" };
        if (first.key == "frame")
            return parseFrame(rest);
        return parseElement(first.key, rest);
    }

    std::optional<LineError> parseReady(const std::vector<Token>& rest)
    {
        if (rest.size() != 1 || rest[0].hasValue)
            return LineError { "ready takes one number" };
        // The number is a word of its own here ("ready 4"), so it is in key; a frame's ready=4 has
        // it in raw.
        auto state = parseNumber(rest[0].key);
        if (!state || *state < 0 || *state > 4)
            return LineError { "a ready state is a number from 0 to 4" };
        m_page.readyState = *state;
        return std::nullopt;
    }

    std::optional<LineError> parseSite(const std::vector<Token>& rest)
    {
        // The parts start as present and can only be switched off, so several site lines add up.
        for (const Token& token : rest) {
            if (!token.hasValue || token.raw != "none")
                return LineError { "site takes window=none, input-site=none or services=none" };
            if (token.key == "window")
                m_page.site.hasWindow = false;
            else if (token.key == "input-site")
                m_page.site.hasInputObjectSite = false;
            else if (token.key == "services")
                m_page.site.hasBrowserService = false;
            else
                return LineError { "site has no part '" + token.key + "'" };
        }
        return std::nullopt;
    }

    std::optional<LineError> parseDocument(const std::vector<Token>& rest)
    {
        if (m_sawDocument)
            return LineError { "a page has one document line" };
        // Set before the form of the line is known, so a second document line is refused after
        // "document none" too.
        m_sawDocument = true;
        // none counts only as the sole word; next to other words it reaches parseDocumentFlag and
        // is refused as an unknown property.
        if (rest.size() == 1 && rest[0].key == "none" && !rest[0].hasValue) {
            m_noDocument = true;
            return std::nullopt;
        }
        m_page.top.emplace();
        bool hasAddress = false;
        for (const Token& token : rest) {
            if (token.key == "url" && token.hasValue) {
                m_page.top->address = token.text;
                hasAddress = true;
            } else if (auto error = parseDocumentFlag(token, *m_page.top)) {
                return error;
            }
        }
        if (!hasAddress)
            return LineError { "the document needs url=ADDRESS (or 'document none')" };
        // The pointer stays valid during the parse: m_page is a member, and its top is filled only
        // once.
        m_open.push_back(&*m_page.top);
        return std::nullopt;
    }

    // The properties that the top document and frames share. Callers try their own words first, so
    // whatever is not matched here is an error.
    static std::optional<LineError> parseDocumentFlag(
        const Token& token, DocumentDescription& document)
    {
        if (token.key == "images" && token.raw == "refused")
            document.imagesRefused = true;
        else if (token.key == "frames" && token.raw == "refused")
            document.framesRefused = true;
        else
            return LineError { "unknown document property '" + token.key + "'" };
        return std::nullopt;
    }

    std::optional<LineError> parseFrame(const std::vector<Token>& rest)
    {
        DocumentDescription frame;
        frame.address = u"about:blank";
        bool opens = false;
        for (std::size_t i = 0; i < rest.size(); ++i) {
            const Token& token = rest[i];
            // The brace opens a frame only as the last word; anywhere else it falls through to the
            // unknown property error.
            if (token.key == "{" && !token.hasValue && i + 1 == rest.size()) {
                opens = true;
            } else if (token.key == "url" && token.hasValue) {
                frame.address = token.text;
            } else if (token.key == "cross-origin" && !token.hasValue) {
                frame.crossOrigin = true;
            } else if (token.key == "ready" && token.hasValue) {
                auto state = parseNumber(token.raw);
                if (!state || *state < 0 || *state > 4)
                    return LineError { "a ready state is a number from 0 to 4" };
                frame.readyState = *state;
            } else if (auto error = parseDocumentFlag(token, frame)) {
                return error;
            }
        }
        DocumentDescription& parent = *m_open.back();
        // Appending may move the parent's earlier frames in memory. That breaks no pointer in
        // m_open, because the parent is the current document only when none of its frames is open.
        // The pointer to the new frame must be taken after this call.
        parent.frames.push_back(std::move(frame));
        if (opens)
            m_open.push_back(&parent.frames.back());
        return std::nullopt;
    }

    std::optional<LineError> closeFrame(const std::vector<Token>& rest)
    {
        if (!rest.empty())
            return LineError { "} stands alone on its line" };
        // With one entry only the top document is open, and it can't be closed; with none there is
        // no document to close.
        if (m_open.size() < 2)
            return LineError { "} without an open frame" };
        m_open.pop_back();
        return std::nullopt;
    }

    std::optional<LineError> parseElement(const std::string& word, const std::vector<Token>& rest)
    {
        ElementDescription element;
        if (word == "img")
            return parsePicture(rest);
        if (word == "element") {
            if (rest.size() != 1 || rest[0].hasValue)
                return LineError { "element takes a tag name" };
            element.kind = ElementDescription::Kind::OtherElement;
            element.tagName = upperAscii(lumora::com::toUtf16(rest[0].key));
        } else if (word == "opaque" || word == "hole" || word == "error") {
            if (!rest.empty())
                return LineError { word + " takes nothing more" };
            // Holes and failing positions are stored as entries too, so the elements after them
            // keep their positions in the collection.
            element.kind = word == "opaque" ? ElementDescription::Kind::NonElement
                : word == "hole"            ? ElementDescription::Kind::Missing
                                            : ElementDescription::Kind::Failing;
        } else {
            return LineError { "unknown statement '" + word + "'" };
        }
        m_open.back()->images.push_back(std::move(element));
        return std::nullopt;
    }

    std::optional<LineError> parsePicture(const std::vector<Token>& rest)
    {
        ElementDescription picture;
        picture.tagName = u"IMG";
        // A size that is not given is 0, whereas nullopt means unreadable, so both are set before
        // the properties are read.
        picture.width = 0;
        picture.height = 0;
        bool hasAddress = false;
        for (const Token& token : rest) {
            if (!token.hasValue)
                return LineError { "img takes src=, width= and height=" };
            const bool unreadable = token.raw == "?";
            if (token.key == "src") {
                hasAddress = true;
                picture.address = unreadable ? std::nullopt : std::optional(token.text);
            } else if (token.key == "width" || token.key == "height") {
                // Stays nullopt for "?", which marks the size as unreadable.
                std::optional<LONG> size;
                if (!unreadable) {
                    size = parseNumber(token.raw);
                    if (!size)
                        return LineError { token.key + " is a whole number or ?" };
                }
                (token.key == "width" ? picture.width : picture.height) = size;
            } else {
                return LineError { "img has no property '" + token.key + "'" };
            }
        }
        // src=? satisfies this check: the address must be mentioned, not readable.
        if (!hasAddress)
            return LineError { "img needs src=ADDRESS (or src=?)" };
        m_open.back()->images.push_back(std::move(picture));
        return std::nullopt;
    }

    PageDescription m_page;
    bool m_sawDocument = false;
    bool m_noDocument = false;
    // The documents whose content the following lines describe; the last is the current.
    std::vector<DocumentDescription*> m_open;
};

} // namespace

Result<PageDescription> parsePageDescription(std::string_view text)
{
    return Parser().parse(text);
}

} // namespace lumora::browser
