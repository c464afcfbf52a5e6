/*
 * Moves values between a recordset's member variables and SQLite, and tracks whether each value is
 * null, dirty or different from a remembered one. readColumn fills the member from a result row,
 * and bindTo passes it to a statement as a parameter. A bound long binary is not copied, so its
 * memory stays locked until release, which must come after the statement has finished with it. For
 * cached fields, setDirty(false) or takeSnapshot stores a baseline and changed compares the member
 * with it. After a write, markStored settles the null state and drops the baseline.
 */
#include "platform/dao/BoundField.h"

#include "platform/dao/CDaoException.h"
#include "platform/dao/RecordsetQuery.h"
#include "platform/dao/SqliteConnection.h"

#include <cstdint>
#include <cstring>
#include <sqlite3.h>

namespace lumora::dao {

namespace {

// The cast is unchecked: T has to be the type that m_kind stands for, which is why the uses below
// sit in a switch on the kind.
template <typename T> T& as(void* member)
{
    return *static_cast<T*>(member);
}

template <typename T> const T& as(const void* member)
{
    return *static_cast<const T*>(member);
}

// Gives the long binary a block of exactly `length` bytes, keeping its handle.
void sizeBlock(CLongBinary& binary, std::size_t length)
{
    bool sized = false;
    if (!binary.m_hData) {
        binary.m_hData = GlobalAlloc(GMEM_MOVEABLE, length);
        sized = binary.m_hData != nullptr;
    } else {
        // A failed resize leaves the old block as it was, and still ours.
        sized = GlobalSize(binary.m_hData) == length
            || GlobalReAlloc(binary.m_hData, length, GMEM_MOVEABLE) != nullptr;
    }
    // The length field is not touched here, so when sizing fails it still describes the block as
    // it was.
    if (!sized)
        raise(DaoError::OutOfMemory,
            "Not enough memory for a long binary field of " + std::to_string(length) + " bytes");
}

void readLongBinary(CLongBinary& binary, sqlite3_stmt* row, int column)
{
    // The blob is asked for before its size, so that the size refers to the blob form. SQLite owns
    // these bytes and may drop them at the next step, hence the copy below.
    const auto* bytes = static_cast<const BYTE*>(sqlite3_column_blob(row, column));
    const std::size_t length = static_cast<std::size_t>(sqlite3_column_bytes(row, column));
    // m_dwDataLength has 32 bits, so a longer value could not be recorded.
    if (length > 0xFFFFFFFFu)
        raise(DaoError::InvalidArgument, "A long binary field is larger than 4 GB");
    sizeBlock(binary, length);
    // SQLite gives a null pointer for an empty blob, so there is nothing to copy.
    if (length > 0) {
        std::memcpy(GlobalLock(binary.m_hData), bytes, length);
        GlobalUnlock(binary.m_hData);
    }
    binary.m_dwDataLength = static_cast<DWORD>(length);
}

} // namespace

// Holds a pointer to the caller's variable without owning it, so that variable must outlive this
// object. The key is computed from m_name, which therefore has to be declared before m_key in the
// class.
BoundField::BoundField(const DaoFieldBinding& binding)
    : m_kind(binding.kind)
    , m_name(binding.name ? binding.name : "")
    , m_key(fieldKey(m_name))
    , m_member(binding.value)
    , m_cached((binding.bindOptions & AFX_DAO_ENABLE_FIELD_CACHE) != 0)
{ }

void BoundField::clearMember()
{
    switch (m_kind) {
    case DaoFieldKind::Long:
        as<LONG>(m_member) = 0;
        break;
    case DaoFieldKind::Short:
        as<SHORT>(m_member) = 0;
        break;
    case DaoFieldKind::Byte:
        as<BYTE>(m_member) = 0;
        break;
    case DaoFieldKind::Text:
        as<CString>(m_member).Empty();
        break;
    case DaoFieldKind::LongBinary:
        // Only the length is reset; the block stays allocated and can be reused by a later read.
        as<CLongBinary>(m_member).m_dwDataLength = 0;
        break;
    }
    // PseudoNull differs from Null: bindTo still sends the zero or empty value for it, and
    // markStored decides later which of the two it becomes.
    m_nullness = Nullness::PseudoNull;
    m_dirty = false;
    m_snapshot = Snapshot {};
}

void BoundField::readColumn(sqlite3_stmt* row, int column)
{
    // The type first: it describes the stored value only until a conversion is asked for.
    const bool null = sqlite3_column_type(row, column) == SQLITE_NULL;
    // A Null column needs no branch of its own: SQLite converts it to 0, a null text pointer or an
    // empty blob, so the member ends up zero or empty and m_nullness keeps the difference.
    switch (m_kind) {
    case DaoFieldKind::Long:
        as<LONG>(m_member) = static_cast<LONG>(sqlite3_column_int64(row, column));
        break;
    case DaoFieldKind::Short:
        as<SHORT>(m_member) = static_cast<SHORT>(sqlite3_column_int64(row, column));
        break;
    case DaoFieldKind::Byte:
        as<BYTE>(m_member) = static_cast<BYTE>(sqlite3_column_int64(row, column));
        break;
    case DaoFieldKind::Text: {
        // The text is fetched before its byte count, so the count belongs to the UTF-8 form.
        // Passing it on keeps text that contains a zero byte whole.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
        as<CString>(m_member) = CString(text ? text : "", sqlite3_column_bytes(row, column));
        break;
    }
    case DaoFieldKind::LongBinary:
        readLongBinary(as<CLongBinary>(m_member), row, column);
        break;
    }
    m_nullness = null ? Nullness::Null : Nullness::Value;
    m_dirty = false;
    // A record read fresh has no changes, whatever an abandoned addition remembered.
    m_snapshot = Snapshot {};
}

void BoundField::bindTo(sqlite3_stmt* statement, int index)
{
    // The null state outranks the member, whatever value that still holds.
    if (m_nullness == Nullness::Null) {
        sqlite3_bind_null(statement, index);
        return;
    }
    switch (m_kind) {
    case DaoFieldKind::Long:
        sqlite3_bind_int64(statement, index, as<LONG>(m_member));
        break;
    case DaoFieldKind::Short:
        sqlite3_bind_int64(statement, index, as<SHORT>(m_member));
        break;
    case DaoFieldKind::Byte:
        sqlite3_bind_int64(statement, index, as<BYTE>(m_member));
        break;
    case DaoFieldKind::Text: {
        const std::string& text = as<CString>(m_member).str();
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so the member may change
        // afterwards.
        sqlite3_bind_text64(
            statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case DaoFieldKind::LongBinary: {
        CLongBinary& binary = as<CLongBinary>(m_member);
        const DWORD length = binary.m_dwDataLength;
        // The program can set the length itself, so it is checked against the real block before
        // SQLite reads that many bytes. A larger block is fine.
        if (length > 0 && (!binary.m_hData || GlobalSize(binary.m_hData) < length))
            raise(DaoError::InvalidArgument,
                "The long binary field '" + m_name + "' says " + std::to_string(length)
                    + " bytes but its memory block holds fewer");
        // A zero-length blob, not Null: an empty picture is still a value.
        static const BYTE empty = 0;
        // SQLite binds Null when given a null pointer, so even an empty blob needs a real address,
        // and a static one stays valid after this method returns.
        const void* bytes = &empty;
        if (length > 0) {
            bytes = GlobalLock(binary.m_hData);
            m_locked = true;
        }
        // SQLITE_STATIC means no copy is made: the block must stay locked and unchanged until the
        // statement is done with it.
        sqlite3_bind_blob64(statement, index, bytes, length, SQLITE_STATIC);
        break;
    }
    }
}

// Does nothing unless bindTo left a block locked, so it can be called for a field of any kind and
// more than once. The handle must still be the one that was bound.
void BoundField::release()
{
    if (m_locked) {
        GlobalUnlock(as<CLongBinary>(m_member).m_hData);
        m_locked = false;
    }
}

// Copies the member into a form that can be compared later. The three integer kinds share one
// 64-bit form, while text and binary become strings.
BoundField::Snapshot BoundField::currentValue() const
{
    switch (m_kind) {
    case DaoFieldKind::Long:
        return std::int64_t { as<LONG>(m_member) };
    case DaoFieldKind::Short:
        return std::int64_t { as<SHORT>(m_member) };
    case DaoFieldKind::Byte:
        return std::int64_t { as<BYTE>(m_member) };
    case DaoFieldKind::Text: {
        return as<CString>(m_member).str();
    }
    case DaoFieldKind::LongBinary: {
        const CLongBinary& binary = as<CLongBinary>(m_member);
        // A missing block, or one shorter than its stated length, counts as empty here, so a
        // comparison never reads past the block.
        if (!binary.m_hData || binary.m_dwDataLength == 0
            || GlobalSize(binary.m_hData) < binary.m_dwDataLength)
            return std::string();
        std::string bytes(
            static_cast<const char*>(GlobalLock(binary.m_hData)), binary.m_dwDataLength);
        GlobalUnlock(binary.m_hData);
        return bytes;
    }
    }
    return std::monostate {};
}

void BoundField::setDirty(bool dirty)
{
    m_dirty = dirty;
    // Declaring a field clean makes its present value the new baseline; marking it dirty leaves
    // the old baseline alone.
    if (!dirty && m_cached)
        m_snapshot = currentValue();
}

void BoundField::takeSnapshot()
{
    m_snapshot = m_cached ? currentValue() : Snapshot {};
}

// False without caching or a baseline. With 5 remembered, setting the member to 7 gives true and
// setting it back to 5 gives false again. The null state plays no part.
bool BoundField::changed() const
{
    return m_cached && !std::holds_alternative<std::monostate>(m_snapshot)
        && currentValue() != m_snapshot;
}

// A dirty PseudoNull field was written with its value and becomes Value; a dirty field already set
// to Null stays Null. One that is not dirty becomes Null. The dirty flag is cleared last because
// both tests depend on it.
void BoundField::markStored()
{
    if (dirty() && m_nullness == Nullness::PseudoNull)
        m_nullness = Nullness::Value;
    else if (!dirty())
        m_nullness = Nullness::Null;
    m_dirty = false;
    m_snapshot = Snapshot {};
}

} // namespace lumora::dao
