#pragma once

// Inside this library only: one member that a recordset's DoFieldExchange bound, with its
// marks, and how its value travels between the member and SQLite.

#include "platform/dao/CDaoFieldExchange.h"

#include <cstdint>
#include <string>
#include <variant>

struct sqlite3_stmt;

namespace lumora::dao {

class BoundField {
public:
    // Null marks. AddNew leaves a field PseudoNull: it is written with its member's value
    // as soon as it is dirty. Only a field marked with SetFieldNull is written as Null.
    enum class Nullness { Value, PseudoNull, Null };

    explicit BoundField(const DaoFieldBinding& binding);

    const std::string& name() const { return m_name; }
    const std::string& key() const { return m_key; }
    const void* member() const { return m_member; }
    bool cached() const { return m_cached; }

    bool dirty() const { return m_dirty || changed(); }
    // Clearing the mark also forgets a change found through the cache.
    void setDirty(bool dirty);
    bool isNull() const { return m_nullness != Nullness::Value; }
    Nullness nullness() const { return m_nullness; }
    void setNullness(Nullness nullness) { m_nullness = nullness; }

    // The member's value for "no value": 0, empty text, long binary length 0 (the block
    // is kept, so a handle the caller holds stays valid).
    void clearMember();
    // Reads column `column` of the current row of `row` into the member; throws 7 when
    // the long binary block cannot grow.
    void readColumn(sqlite3_stmt* row, int column);
    // Binds the member (or Null) as parameter `index`. A long binary block stays locked
    // until release() is called, after the statement has run.
    void bindTo(sqlite3_stmt* statement, int index);
    void release();
    // Remembers the member's value, so that a later change marks the field dirty.
    void takeSnapshot();
    // The marks after the field's value has been written (or left out).
    void markStored();

private:
    using Snapshot = std::variant<std::monostate, std::int64_t, std::string>;
    Snapshot currentValue() const;
    bool changed() const;

    DaoFieldKind m_kind;
    std::string m_name;
    std::string m_key;
    void* m_member;
    bool m_cached;
    bool m_dirty = false;
    Nullness m_nullness = Nullness::PseudoNull;
    Snapshot m_snapshot;
    bool m_locked = false;
};

} // namespace lumora::dao
