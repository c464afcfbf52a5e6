/*
 * Keeps a recordset as a list of row keys plus one loaded record, whose values travel between
 * SQLite and the bound members. Open collects and checks the bindings, connects, prepares the
 * statements and lets fixSet select the keys; Requery runs fixSet alone. A move picks an index in
 * the key list and reads that row again, dropping keys whose row is gone. AddNew leaves the place
 * and position alone, so that Update can append a key and CancelUpdate can return to the earlier
 * record.
 */
#include "platform/dao/CDaoRecordset.h"

#include "platform/dao/BoundField.h"
#include "platform/dao/CDaoException.h"
#include "platform/dao/DefaultWorkspace.h"
#include "platform/dao/RecordsetQuery.h"
#include "platform/dao/SqliteConnection.h"

#include <cstdint>
#include <set>
#include <sqlite3.h>
#include <string>
#include <vector>

using lumora::dao::BoundField;
using lumora::dao::DefaultWorkspace;
using lumora::dao::raise;
using lumora::dao::RecordsetQuery;
using lumora::dao::SqliteConnection;
using lumora::dao::Statement;
using lumora::dao::StatementUse;

namespace {

const std::string& text(const CString& value)
{
    return value.str();
}

class FieldCollector final : public CDaoFieldExchange::Receiver {
public:
    void bind(const DaoFieldBinding& binding) override { fields.emplace_back(binding); }
    std::vector<BoundField> fields;
};

// Says how State::position is to be read: OnRecord, it is the index of the current record;
// OnDeleted, the index of the record that followed the deleted one, or keys.size() if none did.
enum class Place { OnRecord, OnDeleted, AfterLast };

// Unlocks the long binary blocks an insert was bound to, once it has run.
class BindingRelease {
public:
    explicit BindingRelease(std::vector<BoundField*>& fields)
        : m_fields(fields)
    { }
    ~BindingRelease()
    {
        for (BoundField* field : m_fields)
            field->release();
    }
    BindingRelease(const BindingRelease&) = delete;
    BindingRelease& operator=(const BindingRelease&) = delete;

private:
    // A reference to the caller's list, which must outlive this guard. If binding fails midway,
    // release() also reaches the fields not bound yet.
    std::vector<BoundField*>& m_fields;
};

} // namespace

struct CDaoRecordset::State {
    std::string sql;
    RecordsetQuery query;
    std::vector<BoundField> fields;
    // The bound field names joined in the order of `fields`, so that result column i belongs to
    // fields[i].
    std::string boundColumns;
    std::shared_ptr<SqliteConnection> connection;
    // After the connection, so that they are finalized before it closes.
    Statement fetch;
    Statement remove;
    // Row ids of the set in selection order. Update appends the last inserted rowid to the same
    // list.
    std::vector<std::int64_t> keys;
    std::size_t position = 0;
    Place place = Place::AfterLast;
    bool adding = false;
    std::string selection;

    void prepare();
    void fixSet(const std::string& filter);
    bool fetchRow(std::int64_t key);
    void loadForward(std::size_t index);
    void loadBackward();
    void clearMembers();
    std::vector<BoundField*> fieldsAt(void* member);
};

// Runs once per Open, since it appends to boundColumns. The columns of the probe statement are
// compared by field key, so a member bound to a field that the SQL does not select fails here,
// before any record is read.
void CDaoRecordset::State::prepare()
{
    const std::string what = "Cannot open a recordset on '" + sql + "'";
    Statement probe = connection->prepare(query.columnProbe(), what);
    std::set<std::string> selected;
    for (int column = 0; column < sqlite3_column_count(probe.get()); ++column)
        selected.insert(lumora::dao::fieldKey(sqlite3_column_name(probe.get(), column)));
    for (const BoundField& field : fields) {
        if (!selected.count(field.key()))
            raise(DaoError::ItemNotFound,
                what + ": it has no field '" + field.name() + "' for the member bound to it");
        boundColumns += (boundColumns.empty() ? "" : ", ") + field.name();
    }
    fetch = connection->prepare(query.fetchRow(boundColumns), what);
    remove = connection->prepare(query.deleteRow(), what);
}

void CDaoRecordset::State::fixSet(const std::string& filter)
{
    // The old set is dropped before the new one is selected, so a filter that fails leaves an
    // empty set with cleared members, not a mix of old keys and new selection.
    adding = false;
    keys.clear();
    place = Place::AfterLast;
    clearMembers();
    selection = query.selection(boundColumns, filter);
    const std::string what = "Cannot select the records of '" + selection + "'";
    Statement select = connection->prepare(query.keys(filter), what);
    {
        // All keys are collected before the first record is loaded, because loadForward may erase
        // from the list.
        StatementUse use(select);
        while (select.step(what))
            keys.push_back(sqlite3_column_int64(select.get(), 0));
    }
    loadForward(0);
}

bool CDaoRecordset::State::fetchRow(std::int64_t key)
{
    StatementUse use(fetch);
    sqlite3_bind_int64(fetch.get(), 1, key);
    // No row means that the record is gone. The members are then untouched, and the caller decides
    // whether to try another key or clear them.
    if (!fetch.step("Cannot read a record of '" + sql + "'"))
        return false;
    for (std::size_t column = 0; column < fields.size(); ++column)
        fields[column].readColumn(fetch.get(), static_cast<int>(column));
    return true;
}

// Makes the first record from `index` on that still exists the current one; records
// that another connection deleted leave the set on the way.
void CDaoRecordset::State::loadForward(std::size_t index)
{
    while (index < keys.size()) {
        if (fetchRow(keys[index])) {
            position = index;
            place = Place::OnRecord;
            return;
        }
        // The index stays put because erasing moves the next key into it: with keys 4, 7, 9 and
        // index 1, a missing row 7 leaves 4, 9, and the next pass tries 9.
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(index));
    }
    position = keys.size();
    place = Place::AfterLast;
    clearMembers();
}

void CDaoRecordset::State::loadBackward()
{
    while (!keys.empty()) {
        if (fetchRow(keys.back())) {
            position = keys.size() - 1;
            place = Place::OnRecord;
            return;
        }
        // Going backward, a missing last record makes the one before it the new last record.
        keys.pop_back();
    }
    place = Place::AfterLast;
    clearMembers();
}

void CDaoRecordset::State::clearMembers()
{
    for (BoundField& field : fields)
        field.clearMember();
}

// A null member selects every field. The pointers refer into `fields`, which is not resized once
// Open has filled it.
std::vector<BoundField*> CDaoRecordset::State::fieldsAt(void* member)
{
    std::vector<BoundField*> found;
    for (BoundField& field : fields) {
        if (!member || field.member() == member)
            found.push_back(&field);
    }
    if (member && found.empty())
        raise(DaoError::ItemNotFound, "The address given is not a member bound to a field");
    return found;
}

CDaoRecordset::CDaoRecordset() = default;

CDaoRecordset::~CDaoRecordset()
{
    // In a destructor this virtual call runs this class's Close, not an override in a derived
    // class.
    Close();
}

void CDaoRecordset::Open(int nOpenType, LPCSTR lpszSQL, int nOptions)
{
    if (m_state)
        raise(DaoError::ObjectInvalid, "The recordset is already open");
    const int type = nOpenType == AFX_DAO_USE_DEFAULT_TYPE ? m_nDefaultType : nOpenType;
    if (type != dbOpenDynaset)
        raise(DaoError::NotSupported,
            "Only dynasets can be opened, not type " + std::to_string(type));
    if (nOptions != 0)
        raise(DaoError::NotSupported,
            "Recordset options are not offered (" + std::to_string(nOptions) + ")");

    auto state = std::make_unique<State>();
    FieldCollector collector;
    CDaoFieldExchange exchange(collector);
    DoFieldExchange(&exchange);
    // Marks are looked up by member address, so two fields on one member could not be told apart;
    // the failed insert into this set reveals the duplicate.
    std::set<const void*> members;
    for (const BoundField& field : collector.fields) {
        if (!field.member() || field.name().empty() || !members.insert(field.member()).second)
            raise(DaoError::InvalidArgument,
                "Each DFX_ call needs a field name and a member of its own");
    }
    if (collector.fields.size() != m_nFields)
        raise(DaoError::InvalidArgument,
            "m_nFields is " + std::to_string(m_nFields) + " but DoFieldExchange bound "
                + std::to_string(collector.fields.size()) + " fields");
    state->fields = std::move(collector.fields);
    state->sql = lpszSQL ? std::string(lpszSQL) : text(GetDefaultSQL());
    state->query = RecordsetQuery::parse(state->sql);
    state->connection = DefaultWorkspace::instance().connect(text(GetDefaultDBName()));
    state->prepare();
    state->fixSet(text(m_strFilter));
    // The state is handed over last, so an exception in any earlier step leaves the recordset
    // closed. Until then, calls that go through requireOpen raise, even from within
    // DoFieldExchange.
    m_state = std::move(state);
}

void CDaoRecordset::Close()
{
    m_state.reset();
}

BOOL CDaoRecordset::IsOpen() const
{
    return m_state ? TRUE : FALSE;
}

BOOL CDaoRecordset::IsBOF() const
{
    return !m_state || m_state->keys.empty() ? TRUE : FALSE;
}

BOOL CDaoRecordset::IsEOF() const
{
    // After a Delete this stays FALSE while other records remain, even if the deleted record was
    // the last one; MoveNext then reaches the end.
    return !m_state || m_state->keys.empty() || m_state->place == Place::AfterLast ? TRUE : FALSE;
}

void CDaoRecordset::MoveFirst()
{
    State& state = requireOpen();
    // Cleared before the check, so an addition is abandoned even when the move itself raises.
    state.adding = false;
    if (state.keys.empty())
        raise(DaoError::NoCurrentRecord, "No current record: the set is empty");
    state.loadForward(0);
}

void CDaoRecordset::MoveNext()
{
    State& state = requireOpen();
    state.adding = false;
    if (state.keys.empty() || state.place == Place::AfterLast)
        raise(DaoError::NoCurrentRecord, "No current record: already at the end of the set");
    // After a Delete the position already names the record that followed.
    state.loadForward(state.place == Place::OnDeleted ? state.position : state.position + 1);
}

void CDaoRecordset::MoveLast()
{
    State& state = requireOpen();
    state.adding = false;
    if (state.keys.empty())
        raise(DaoError::NoCurrentRecord, "No current record: the set is empty");
    state.loadBackward();
}

void CDaoRecordset::Requery()
{
    requireOpen().fixSet(text(m_strFilter));
}

void CDaoRecordset::AddNew()
{
    State& state = requireOpen();
    if (state.connection->readOnly())
        raise(DaoError::ReadOnly,
            "Cannot add a record: '" + state.connection->path() + "' is read-only");
    state.adding = true;
    for (BoundField& field : state.fields) {
        // The snapshot must follow the clearing, since changes are measured against the null
        // value. A cached LONG set to 5 is then found changed, while one set to 0 is not and needs
        // SetFieldDirty to be written.
        field.clearMember();
        field.takeSnapshot();
    }
}

void CDaoRecordset::Update()
{
    State& state = requireOpen();
    if (!state.adding)
        raise(DaoError::UpdateWithoutAddNew, "Update without AddNew");
    std::vector<BoundField*> written;
    std::vector<std::string> columns;
    // Both lists grow together, so written[i] supplies the value for columns[i]. Fields that are
    // not dirty are left out of the INSERT.
    for (BoundField& field : state.fields) {
        if (field.dirty()) {
            written.push_back(&field);
            columns.push_back(field.name());
        }
    }
    const std::string what = "Cannot add the record to '" + state.query.table() + "'";
    state.connection->requireIntactTransaction();
    Statement insert = state.connection->prepare(state.query.insert(columns), what);
    {
        // Declared before the statement use, and so destroyed after it: the blocks stay locked
        // until the statement is finished with, also when binding or stepping raises.
        BindingRelease release(written);
        StatementUse use(insert);
        // SQLite numbers parameters from 1, hence i + 1.
        for (std::size_t i = 0; i < written.size(); ++i)
            written[i]->bindTo(insert.get(), static_cast<int>(i + 1));
        insert.step(what);
    }
    // Reached only when the insert succeeded. A failure above leaves keys, position and `adding`
    // as they were, so the caller can correct the members and call Update again.
    state.keys.push_back(state.connection->lastInsertRowid());
    state.position = state.keys.size() - 1;
    state.place = Place::OnRecord;
    state.adding = false;
    for (BoundField& field : state.fields)
        field.markStored();
}

void CDaoRecordset::CancelUpdate()
{
    State& state = requireOpen();
    if (!state.adding)
        raise(DaoError::UpdateWithoutAddNew, "CancelUpdate without AddNew");
    state.adding = false;
    // AddNew emptied the members, so the earlier record is read again. If its row has gone
    // meanwhile, loadForward settles on the next one.
    if (state.place == Place::OnRecord)
        state.loadForward(state.position);
    else
        state.clearMembers();
}

void CDaoRecordset::Delete()
{
    State& state = requireOpen();
    state.adding = false;
    if (state.place == Place::OnDeleted)
        raise(DaoError::RecordDeleted, "The current record is already deleted");
    if (state.place != Place::OnRecord)
        raise(DaoError::NoCurrentRecord, "No current record to delete");
    state.connection->requireIntactTransaction();
    {
        StatementUse use(state.remove);
        sqlite3_bind_int64(state.remove.get(), 1, state.keys[state.position]);
        state.remove.step("Cannot delete the record from '" + state.query.table() + "'");
    }
    // Read straight after the delete, as a later change on the shared connection would replace the
    // count.
    const bool existed = state.connection->changes() > 0;
    // The position is kept and now names the follower: deleting index 1 of 4, 7, 9 leaves 9 at
    // index 1. The key leaves the set even if the row was already gone, and only then is the error
    // raised.
    state.keys.erase(state.keys.begin() + static_cast<std::ptrdiff_t>(state.position));
    state.place = Place::OnDeleted;
    state.clearMembers();
    if (!existed)
        raise(DaoError::RecordDeleted, "The record had been deleted by another user");
}

void CDaoRecordset::SetFieldDirty(void* pv, BOOL bDirty)
{
    for (BoundField* field : requireOpen().fieldsAt(pv))
        field->setDirty(bDirty != FALSE);
}

void CDaoRecordset::SetFieldNull(void* pv, BOOL bNull)
{
    for (BoundField* field : requireOpen().fieldsAt(pv)) {
        // Marking Null also marks the field dirty, as Update would otherwise leave it out. Taking
        // the Null mark away does not clear the dirty mark.
        field->setNullness(bNull ? BoundField::Nullness::Null : BoundField::Nullness::Value);
        if (bNull)
            field->setDirty(true);
    }
}

BOOL CDaoRecordset::IsFieldDirty(void* pv)
{
    // For a null address the answer is TRUE as soon as one field is dirty.
    for (BoundField* field : requireOpen().fieldsAt(pv)) {
        if (field->dirty())
            return TRUE;
    }
    return FALSE;
}

BOOL CDaoRecordset::IsFieldNull(void* pv)
{
    for (BoundField* field : requireOpen().fieldsAt(pv)) {
        if (field->isNull())
            return TRUE;
    }
    return FALSE;
}

CString CDaoRecordset::GetSQL() const
{
    if (!m_state)
        return CString();
    return CString(m_state->selection);
}

CString CDaoRecordset::GetDefaultDBName()
{
    return CString();
}

CString CDaoRecordset::GetDefaultSQL()
{
    return CString();
}

// Binds nothing, which agrees with m_nFields starting at 0.
void CDaoRecordset::DoFieldExchange(CDaoFieldExchange*)
{ }

CDaoRecordset::State& CDaoRecordset::requireOpen()
{
    if (!m_state)
        raise(DaoError::ObjectInvalid, "The recordset is not open");
    return *m_state;
}
