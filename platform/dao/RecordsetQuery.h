#pragma once

// Inside this library only: what a recordset's SQL text says, split so that the recordset
// can build the statements of a dynaset from it. The text is either a table name
// ("[Images List]") or a selection from one table:
//
//     SELECT <columns> FROM <table> [WHERE <condition>] [ORDER BY <order>]
//
// The parts are kept exactly as written, so SQLite runs the system's SQL as it stands
// ([bracketed] names included). Anything else (joins, grouping, unions, several tables)
// raises 3251: a dynaset must know which table row each record is.

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::dao {

class RecordsetQuery {
public:
    // Splits `sql`, or raises a CDaoException*.
    static RecordsetQuery parse(const std::string& sql);

    bool namesTable() const { return m_columns.empty(); }
    const std::string& table() const { return m_table; }

    // What the recordset shows as its SQL: the selection over `columns` (used when the
    // text was a table name) with `filter` joined to its own condition.
    std::string selection(const std::string& columns, const std::string& filter) const;
    // Prepared only, to learn which columns the text selects.
    std::string columnProbe() const;
    // The row numbers of the records, in table order unless the text orders them.
    std::string keys(const std::string& filter) const;
    std::string fetchRow(const std::string& columns) const;
    std::string insert(const std::vector<std::string>& columns) const;
    std::string deleteRow() const;

private:
    std::string where(const std::string& filter) const;

    std::string m_table;
    std::string m_columns;
    std::string m_condition;
    std::string m_order;
};

// A field or column name compared the way the engine does: without [brackets] or quotes,
// ASCII letters in lower case.
std::string fieldKey(const std::string& name);

} // namespace lumora::dao
