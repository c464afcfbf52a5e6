/*
 * Splits a recordset's SQL into columns, table, condition and order, and builds from these parts
 * the statements that read, add and delete records. parse trims the text, cuts it into tokens and
 * looks for the clause keywords outside parentheses; the parts are then sliced from the text as
 * written, so quoting and inner comments survive. It accepts a lone table name or a SELECT on one
 * table, and raises an error for other shapes. The builders only join strings: records are
 * addressed by rowid, and values are left as placeholders for the caller to bind.
 */
#include "platform/dao/RecordsetQuery.h"

#include "platform/dao/CDaoException.h"
#include "platform/dao/SqliteConnection.h"

#include <cctype>

namespace lumora::dao {

namespace {

// The range is half open: `end` is one past the last byte. Quoted names keep their quotes inside
// it.
struct Token {
    std::size_t begin;
    std::size_t end;
    int depth; // parentheses around the token
    bool name; // a word or a quoted name
};

bool isWordByte(unsigned char c)
{
    // Bytes from 0x80 up count as letters, which keeps a UTF-8 name in one piece. A dot does not:
    // "t.a" gives three tokens.
    return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80;
}

// Where the quoted name or string starting at `at` ends (one past its closing quote).
std::size_t skipQuoted(const std::string& text, std::size_t at)
{
    const char close = text[at] == '[' ? ']' : text[at];
    std::size_t i = at + 1;
    while (i < text.size()) {
        if (text[i] == close) {
            // A doubled quote stands for itself, except inside [brackets].
            if (close != ']' && i + 1 < text.size() && text[i + 1] == close) {
                // In 'it''s' the two inner quotes are skipped as a pair, and the string ends at
                // the last one.
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    raise(DaoError::SyntaxError, "Unclosed quote in the recordset's SQL: " + text);
}

// A line comment ends after its newline; a comment that is never closed runs to the end of the
// text.
std::size_t skipComment(const std::string& text, std::size_t at)
{
    if (text.compare(at, 2, "--") == 0) {
        const std::size_t end = text.find('\n', at);
        return end == std::string::npos ? text.size() : end + 1;
    }
    const std::size_t end = text.find("*/", at + 2);
    return end == std::string::npos ? text.size() : end + 2;
}

std::vector<Token> tokenize(const std::string& text)
{
    std::vector<Token> tokens;
    int depth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (text.compare(i, 2, "--") == 0 || text.compare(i, 2, "/*") == 0) {
            i = skipComment(text, i);
        } else if (c == '[' || c == '"' || c == '`' || c == '\'') {
            const std::size_t end = skipQuoted(text, i);
            // Single quotes hold a string, which can be neither a table name nor a keyword; the
            // other three quote names.
            tokens.push_back({ i, end, depth, c != '\'' });
            i = end;
        } else if (isWordByte(c)) {
            std::size_t end = i;
            while (end < text.size() && isWordByte(static_cast<unsigned char>(text[end])))
                ++end;
            tokens.push_back({ i, end, depth, true });
            i = end;
        } else {
            // Lowered before the closing parenthesis is recorded and raised after the opening one,
            // so both carry the depth outside them. In "(a)" the depths are 0, 1, 0.
            if (c == ')')
                --depth;
            tokens.push_back({ i, i + 1, depth, false });
            if (c == '(')
                ++depth;
            ++i;
        }
    }
    return tokens;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class TokenText {
public:
    TokenText(const std::string& text, const std::vector<Token>& tokens)
        : m_text(text)
        , m_tokens(tokens)
    { }

    // Quotes are part of the result, so a column written [order] does not match the keyword
    // "order".
    std::string word(std::size_t index) const
    {
        const Token& token = m_tokens[index];
        return lower(m_text.substr(token.begin, token.end - token.begin));
    }

    // The first top-level token at or after `from` that is one of `keywords`.
    std::size_t find(std::size_t from, std::initializer_list<const char*> keywords) const
    {
        // Returns the token count when nothing matches. Words inside parentheses are passed over,
        // so a subquery's own WHERE or LIMIT is not taken for one of the outer statement.
        for (std::size_t i = from; i < m_tokens.size(); ++i) {
            if (m_tokens[i].depth != 0 || !m_tokens[i].name)
                continue;
            for (const char* keyword : keywords) {
                if (word(i) == keyword)
                    return i;
            }
        }
        return m_tokens.size();
    }

    // The text of tokens [first, last), as written.
    std::string slice(std::size_t first, std::size_t last) const
    {
        // Callers rely on this for absent clauses: their start then lies past the last token, and
        // the part comes out empty.
        if (first >= last)
            return {};
        return m_text.substr(m_tokens[first].begin, m_tokens[last - 1].end - m_tokens[first].begin);
    }

    std::size_t size() const { return m_tokens.size(); }
    bool isName(std::size_t index) const { return m_tokens[index].name; }

private:
    const std::string& m_text;
    const std::vector<Token>& m_tokens;
};

// The semicolon has to go as well as the spaces, since it would count as a token after the table
// name and make parse refuse the statement.
std::string trimmed(const std::string& sql)
{
    std::size_t begin = 0;
    std::size_t end = sql.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(sql[begin])))
        ++begin;
    while (end > begin
        && (std::isspace(static_cast<unsigned char>(sql[end - 1])) || sql[end - 1] == ';'))
        --end;
    return sql.substr(begin, end - begin);
}

[[noreturn]] void raiseUnsupported(const std::string& sql)
{
    raise(DaoError::NotSupported,
        "A dynaset reads the records of one table; cannot open '" + sql + "'");
}

} // namespace

RecordsetQuery RecordsetQuery::parse(const std::string& rawSql)
{
    const std::string sql = trimmed(rawSql);
    const std::vector<Token> tokens = tokenize(sql);
    const TokenText text(sql, tokens);
    RecordsetQuery query;
    if (tokens.empty())
        raise(DaoError::TableNotFound, "The recordset has no SQL and no table name");
    if (text.word(0) != "select") {
        // A quoted name with spaces, such as [Order Details], is still one token and so is
        // accepted.
        if (tokens.size() != 1 || !text.isName(0))
            raise(DaoError::TableNotFound, "'" + sql + "' is neither a table name nor a SELECT");
        query.m_table = sql;
        return query;
    }
    // These would join tables or yield rows that do not stand for single records of the table. The
    // match is by word alone: an unquoted column called "limit" is refused too, while [limit]
    // passes.
    if (text.find(1,
            { "join", "union", "intersect", "except", "group", "having", "limit", "window",
                "distinct", "values" })
        != tokens.size())
        raiseUnsupported(sql);
    const std::size_t from = text.find(1, { "from" });
    const std::size_t where = text.find(from, { "where" });
    const std::size_t order = text.find(from, { "order" });
    // An absent clause has the token count as its position, so this can hold only when both are
    // present.
    const bool whereAfterOrder = where != tokens.size() && where > order;
    // Exactly one token may stand between FROM and the next clause or the end, which rules out "t,
    // u" and aliases. In "SELECT a, b FROM t WHERE x = 1 ORDER BY a", from is 4, where 6 and order
    // 10: 4 + 2 equals min(6, 10), the columns are tokens 1 to 3 and the condition tokens 7 to 9.
    if (from == tokens.size() || from == 1 || from + 2 != std::min(where, order)
        || !text.isName(from + 1) || whereAfterOrder)
        raiseUnsupported(sql);
    // The length test comes first, so that the token after ORDER is read only when it exists.
    if (order != tokens.size() && (order + 2 >= tokens.size() || text.word(order + 1) != "by"))
        raiseUnsupported(sql);
    query.m_columns = text.slice(1, from);
    query.m_table = text.slice(from + 1, from + 2);
    query.m_condition = text.slice(where + 1, std::min(order, tokens.size()));
    if (where != tokens.size() && query.m_condition.empty())
        raiseUnsupported(sql);
    query.m_order = order == tokens.size() ? std::string() : text.slice(order + 2, tokens.size());
    return query;
}

std::string RecordsetQuery::where(const std::string& filter) const
{
    // Each part on lines of its own, so that a trailing "--" comment in one of them
    // cannot swallow the rest of the statement.
    std::string clause;
    // The parentheses keep an OR within its part: "a = 1 OR b = 2" with the filter "c = 3"
    // requires c = 3 of every record. A filter alone gets the WHERE, and with both parts empty
    // there is no clause.
    for (const std::string* part : { &m_condition, &filter }) {
        if (part->empty())
            continue;
        clause += clause.empty() ? " WHERE (\n" : " AND (\n";
        clause += *part + "\n)";
    }
    return clause;
}

std::string RecordsetQuery::selection(const std::string& columns, const std::string& filter) const
{
    // The caller's columns are used only for a recordset opened by table name; a SELECT brings its
    // own list.
    std::string sql = "SELECT " + (namesTable() ? columns : m_columns) + " FROM " + m_table;
    sql += where(filter);
    if (!m_order.empty())
        sql += " ORDER BY " + m_order;
    return sql;
}

std::string RecordsetQuery::columnProbe() const
{
    return "SELECT " + (namesTable() ? std::string("*") : m_columns) + " FROM " + m_table;
}

std::string RecordsetQuery::keys(const std::string& filter) const
{
    std::string sql = "SELECT rowid FROM " + m_table + where(filter) + " ORDER BY ";
    // rowid is the order of insertion: SQLite gives a new row the highest number yet.
    sql += m_order.empty() ? std::string("rowid") : m_order + "\n, rowid";
    return sql;
}

std::string RecordsetQuery::fetchRow(const std::string& columns) const
{
    // With no columns wanted, rowid keeps the statement valid and still shows whether the record
    // exists.
    return "SELECT " + (columns.empty() ? std::string("rowid") : columns) + " FROM " + m_table
        + " WHERE rowid = ?1";
}

std::string RecordsetQuery::insert(const std::vector<std::string>& columns) const
{
    // SQLite takes no empty column list, so a record without any set field needs this form.
    if (columns.empty())
        return "INSERT INTO " + m_table + " DEFAULT VALUES";
    std::string names;
    std::string values;
    for (const std::string& column : columns) {
        names += (names.empty() ? "" : ", ") + column;
        // One placeholder for each column, in the same order: a and b give "(a, b) VALUES (?, ?)",
        // and the value of b is bound as number 2. Names go in as given, so any quoting they need
        // must already be there.
        values += values.empty() ? "?" : ", ?";
    }
    return "INSERT INTO " + m_table + " (" + names + ") VALUES (" + values + ")";
}

std::string RecordsetQuery::deleteRow() const
{
    return "DELETE FROM " + m_table + " WHERE rowid = ?1";
}

// Gives one key for the spellings of a field name: [Name], "NAME" and name all become "name".
std::string fieldKey(const std::string& name)
{
    std::string key = name;
    // A lone quote is its own first and last character and must not pass for a pair.
    if (key.size() >= 2) {
        const char first = key.front();
        const char last = key.back();
        if ((first == '[' && last == ']') || (first == '"' && last == '"')
            || (first == '`' && last == '`'))
            key = key.substr(1, key.size() - 2);
    }
    return lower(key);
}

} // namespace lumora::dao
