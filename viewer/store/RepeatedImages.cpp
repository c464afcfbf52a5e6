#include "viewer/store/RepeatedImages.h"

#include "platform/dao/CDaoException.h"
#include "platform/dao/CDaoWorkspace.h"
#include "viewer/store/CImageRecordset.h"
#include "viewer/store/CompactProgress.h"
#include "viewer/store/RepeatedImageSearch.h"
#include "viewer/store/StoreContext.h"

#include <cstring>
#include <exception>
#include <string_view>

using lumora::Error;
using lumora::Status;

namespace {

constexpr char RepeatCaption[] = "Delete Repeated Images";

// A recordset that knows which record it stands on, so that a run of comparisons with
// one earlier picture selects it once.
class SelectedRecord {
public:
    CImageRecordset& recordset() { return m_recordset; }
    bool open()
    {
        m_recordset.OpenTable();
        return !m_recordset.openFailed;
    }
    void select(LONG id)
    {
        if (id != m_id) {
            m_recordset.SelectById(id);
            m_id = id;
        }
    }

private:
    CImageRecordset m_recordset;
    LONG m_id = -1;
};

// The stored bytes of a selected record, locked for the scope.
class LockedBytes {
public:
    explicit LockedBytes(CImageRecordset& recordset)
        : m_recordset(recordset)
        , m_data(recordset.LockData())
    { }
    ~LockedBytes()
    {
        if (m_data)
            m_recordset.UnlockData();
    }
    LockedBytes(const LockedBytes&) = delete;
    LockedBytes& operator=(const LockedBytes&) = delete;

    const BYTE* data() const { return m_data; }
    std::size_t size() const { return m_data ? m_recordset.m_Data.m_dwDataLength : 0; }
    std::string_view view() const { return { reinterpret_cast<const char*>(m_data), size() }; }

private:
    CImageRecordset& m_recordset;
    BYTE* m_data;
};

// The bytes of the keys' records, read through two table recordsets.
class RecordBytes final : public PictureBytes {
public:
    RecordBytes(const std::vector<ImageKey>& keys, const CompactProgress& dialog)
        : m_keys(keys)
        , m_dialog(dialog)
    { }

    bool open() { return m_earlier.open() && m_later.open(); }
    void close()
    {
        m_earlier.recordset().CloseQuietly();
        m_later.recordset().CloseQuietly();
    }

    std::uint64_t digest(std::size_t index) override
    {
        m_earlier.select(m_keys[index].id);
        const LockedBytes bytes(m_earlier.recordset());
        return std::hash<std::string_view> {}(bytes.view());
    }

    bool same(std::size_t earlier, std::size_t later) override
    {
        // SelectById passes over IDs below 1 and would leave the previous record's bytes.
        if (m_keys[earlier].id <= 0 || m_keys[later].id <= 0)
            return false;
        m_earlier.select(m_keys[earlier].id);
        m_later.select(m_keys[later].id);
        const LockedBytes p(m_earlier.recordset());
        const LockedBytes q(m_later.recordset());
        // The lengths of the bytes themselves, not [Size]: a record whose [Size] lies
        // about its bytes must not make the comparison read past them.
        if (!p.data() || !q.data() || p.size() != q.size())
            return false;
        return SameBytes(p.data(), q.data(), static_cast<LONG>(p.size()), m_dialog);
    }

private:
    const std::vector<ImageKey>& m_keys;
    const CompactProgress& m_dialog;
    SelectedRecord m_earlier;
    SelectedRecord m_later;
};

ImageKey keyOf(const CImageRecordset& record)
{
    return { record.m_ID, record.m_Height, record.m_Width, record.m_BPP, record.m_Format,
        record.m_TotalPage, 0, record.m_Size };
}

void collectKeys(CImageRecordset& summary, CompactProgress& dialog, std::vector<ImageKey>& keys)
{
    summary.MoveFirst();
    while (!summary.IsEOF() && !dialog.cancelRequested()) {
        StepProgress(dialog);
        keys.push_back(keyOf(summary));
        summary.MoveNext();
    }
}

// All deletions in one transaction: one durable commit instead of one per record. A
// cancel commits what was deleted so far; an error (raised here or by the commit) ends
// the workspace, which rolls the transaction back, and reaches the caller.
void deleteRepeated(
    CImageRecordset& summary, CompactProgress& dialog, const std::vector<ImageKey>& keys)
{
    CDaoWorkspace workspace;
    workspace.Open();
    workspace.BeginTrans();
    for (std::size_t k = 0; k < keys.size() && !dialog.cancelRequested(); ++k) {
        // A cancel that comes with this step stops the deletions before this one.
        if (StepProgress(dialog))
            break;
        if (keys[k].repeated)
            summary.DeleteById(keys[k].id);
    }
    workspace.CommitTrans();
}

void showDialog(CompactProgress& dialog)
{
    dialog.setRange(0, 1000);
    dialog.setStep(1);
    dialog.setCaption(RepeatCaption);
    dialog.show();
    dialog.clearCancel();
}

std::string daoMessage(CDaoException* error)
{
    char text[512] = {};
    error->GetErrorMessage(text, sizeof text);
    error->Delete();
    return text;
}

// Collects, searches and deletes; errors of the framework's moves reach the caller.
void searchAndDelete(CImageRecordset& summary, CompactProgress& dialog)
{
    std::vector<ImageKey>& keys = StoreContext::program().imageKeys;
    // The keys of this run only: indices must match what this run collected.
    keys.clear();
    collectKeys(summary, dialog, keys);
    RecordBytes bytes(keys, dialog);
    bool found = false;
    if (bytes.open())
        found = FindRepeatedImages(keys, bytes, [&] { return StepProgress(dialog); });
    bytes.close();
    if (found && !dialog.cancelRequested())
        deleteRepeated(summary, dialog, keys);
}

} // namespace

bool SameBytes(const BYTE* p, const BYTE* q, LONG count, const CompactProgress& dialog)
{
    if (count <= 0 || dialog.cancelRequested())
        return true;
    return std::memcmp(p, q, static_cast<std::size_t>(count)) == 0;
}

Status DeleteRepeatedImages(CompactProgress& dialog)
{
    CImageRecordset summary;
    try {
        summary.OpenSummary();
    } catch (CDaoException* error) {
        return Error { 0, "cannot read the image database: " + daoMessage(error) };
    }
    if (summary.IsEmpty()) {
        summary.CloseQuietly();
        return lumora::success();
    }
    showDialog(dialog);
    Status result = lumora::success();
    try {
        searchAndDelete(summary, dialog);
    } catch (CDaoException* error) {
        result = Error { 0, "working on the image database failed: " + daoMessage(error) };
    } catch (const std::exception& error) {
        result = Error { 0, error.what() };
    }
    summary.CloseQuietly();
    dialog.hide();
    dialog.clearCancel();
    return result;
}
