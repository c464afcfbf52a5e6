/*
 * Carries out the commands that list, add, fetch, remove, deduplicate and compact the pictures of
 * the image database. The commands make sure that the database file exists before they open it,
 * work through CImageRecordset or the store's functions, and return a Status that exitCodeFor can
 * turn into an exit code. Where a command handles several pictures, Failures gathers what went
 * wrong so that the others are still processed. Reading picture files needs the component runtime,
 * so addCommand starts it before anything else.
 */
#include "tools/lumora-db/DbCommands.h"

#include "platform/com/ComRuntime.h"
#include "platform/dao/CDaoException.h"
#include "platform/imaging/ImagingRegistration.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Modules.h"
#include "tools/lumora-db/TerminalProgress.h"
#include "viewer/imageview/CImageObject.h"
#include "viewer/imageview/FormatExtension.h"
#include "viewer/store/CImageRecordset.h"
#include "viewer/store/Compaction.h"
#include "viewer/store/MakeTempName.h"
#include "viewer/store/RepeatedImages.h"
#include "viewer/store/StoreContext.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace lumora::db {

namespace {

using nlohmann::json;

// The folder of this program, where the build and the installation keep the module.
std::string programFolder()
{
    char path[4096] = {};
    const DWORD length = GetModuleFileName(nullptr, path, sizeof path);
    // A result as long as the buffer means that the path was cut off. An empty folder is returned
    // then, not a wrong one.
    if (length == 0 || length >= sizeof path)
        return {};
    return std::filesystem::path(path).parent_path().string();
}

std::string databasePath()
{
    return StoreContext::program().databasePath().str();
}

Status requireDatabase()
{
    const std::string path = databasePath();
    if (path.empty())
        return Error { ENOENT,
            "no image database is set up: run lumora-setup, or name one with --database" };
    std::error_code error;
    // The overload with an error code returns false where the other would throw, so a path that
    // cannot be examined gives the same message as a missing file. A folder of that name is
    // refused too.
    if (!std::filesystem::is_regular_file(path, error))
        return Error { ENOENT, "there is no image database at " + path };
    return success();
}

// Takes over the exception: it is deleted once its text has been copied, so the caller must not
// use the pointer afterwards.
std::string describe(CDaoException* error)
{
    char text[512] = {};
    error->GetErrorMessage(text, sizeof text);
    error->Delete();
    return text;
}

// OpenTable says only that it failed; the summary's error says why.
Status openTable(CImageRecordset& recordset)
{
    if (Status ready = requireDatabase(); !ready)
        return ready;
    recordset.OpenTable();
    if (!recordset.openFailed)
        return success();
    // A second recordset is opened only to get an exception with a reason in it. If that works
    // after all, there is no reason to quote and the general message below is returned.
    CImageRecordset probe;
    try {
        probe.OpenSummary();
    } catch (CDaoException* error) {
        return Error { EIO, describe(error) };
    }
    return Error { EIO, "cannot open the image database " + databasePath() };
}

// The code WrongCommandLine makes exitCodeFor point to --help and answer 2, where other errors
// give 1.
Status usage(const std::string& message)
{
    return Error { WrongCommandLine, message };
}

void printJson(const json& document)
{
    // By default dump throws on text that is not valid UTF-8, which a file name may contain. The
    // replace handler puts a substitute character there, so the document is still printed.
    std::printf("%s\n", document.dump(2, ' ', false, json::error_handler_t::replace).c_str());
}

json summaryRow(const CImageRecordset& record)
{
    return json { { "id", record.m_ID }, { "type", record.m_Type.str() }, { "size", record.m_Size },
        { "width", record.m_Width }, { "height", record.m_Height }, { "bpp", record.m_BPP },
        { "format", record.m_Format }, { "pages", record.m_TotalPage } };
}

// Every record's summary, in table order.
Result<json> readSummaries()
{
    if (Status ready = requireDatabase(); !ready)
        return ready.error();
    json rows = json::array();
    CImageRecordset summary;
    try {
        summary.OpenSummary();
        // An empty table skips the loop and gives an empty array, which is a result and not an
        // error.
        if (!summary.IsEmpty()) {
            for (summary.MoveFirst(); !summary.IsEOF(); summary.MoveNext())
                rows.push_back(summaryRow(summary));
        }
    } catch (CDaoException* error) {
        return Error { EIO, describe(error) };
    }
    return rows;
}

Result<std::size_t> countPictures()
{
    Result<json> rows = readSummaries();
    if (!rows)
        return rows.error();
    return rows->size();
}

// The thread's apartment, for as long as the command runs.
class Apartment {
public:
    Apartment()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
    { }
    ~Apartment()
    {
        // Each successful CoInitializeEx needs its own CoUninitialize, also when it returned
        // S_FALSE because the thread was already initialised. A failed call must not be balanced.
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    bool ok() const { return SUCCEEDED(m_result); }

private:
    HRESULT m_result;
};

// What the import command does with a file: its information read by the imaging
// component and its type named after its format. The new ID, or why not.
Result<LONG> addPicture(CImageRecordset& table, CImageObject& infoObject, const std::string& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return Error { ENOENT, file + ": no such file" };
    ImageFileInfo info {};
    if (!infoObject.ReadFileInfo(file.c_str(), &info, 0))
        return Error { EINVAL, file + ": not a picture the imaging component can read" };
    // The type comes from the format found inside the file, not from the file's name, so a wrongly
    // named picture is still stored under its real type.
    CString type;
    if (!FormatExtension(info.Format, type))
        return Error { EINVAL,
            file + ": pictures of format " + std::to_string(info.Format) + " are not stored" };
    const LONG id = table.StorePictureFile(file.c_str(), type, info);
    if (id < 0)
        return Error { EIO, file + ": could not be stored in " + databasePath() };
    return id;
}

// Several failures of one command: each on its own line, the command fails.
class Failures {
public:
    void add(const Error& error) { m_errors.push_back(error.message); }
    Status status() const
    {
        if (m_errors.empty())
            return success();
        // The last message is left out here because it travels in the returned Error, which the
        // caller reports. With three failures, two lines are printed here and the third comes from
        // exitCodeFor. Call this once, when all the work is done, or lines are repeated.
        for (std::size_t i = 0; i + 1 < m_errors.size(); ++i)
            std::fprintf(stderr, "lumora-db: %s\n", m_errors[i].c_str());
        return Error { EIO, m_errors.back() };
    }

private:
    std::vector<std::string> m_errors;
};

Status copyToStandardOutput(const CString& path)
{
    std::ifstream in(path.str(), std::ios::binary);
    std::cout << in.rdbuf();
    // Output may still sit in the buffer, so a full disk or a closed pipe shows in the stream's
    // state only after the flush.
    std::cout.flush();
    if (!std::cout)
        return Error { EIO, "cannot write to standard output" };
    return success();
}

Status writePicture(CImageRecordset& table, LONG id, const std::string& out)
{
    if (out != "-") {
        if (table.WriteDataToFile(out.c_str()))
            return success();
        // WriteDataToFile gives no reason for a failure, so the length of the record's data
        // decides between an empty picture and a file that cannot be written.
        if (table.m_Data.m_dwDataLength == 0)
            return Error { EIO, "the picture of ID " + std::to_string(id) + " is empty" };
        return Error { EIO, "cannot write " + out };
    }
    CString temporary;
    MakeTempName(temporary);
    if (temporary.IsEmpty())
        return Error { EIO, "the private temporary folder cannot be used" };
    // WriteDataToFile is given a path, so for "-" the picture goes through a temporary file. That
    // file is deleted below whether or not the copy succeeded, which is why the status is kept in
    // a variable.
    const bool written = table.WriteDataToFile(temporary);
    Status status = written
        ? copyToStandardOutput(temporary)
        : Error { EIO, "the picture of ID " + std::to_string(id) + " is empty" };
    DeleteFile(temporary);
    return status;
}

} // namespace

// Gives 0 for text that is not a usable ID, so callers test for 0. Only digits are accepted, which
// rules out signs and blanks, and the limit of ten characters keeps std::stoll from overflowing.
// "007" gives 7, while "0" gives 0 and is therefore refused by the callers.
LONG parseId(const std::string& text)
{
    if (text.empty() || text.size() > 10
        || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    const long long value = std::stoll(text);
    return value >= 1 && value <= LONG_MAX ? static_cast<LONG>(value) : 0;
}

Status listCommand(const Invocation& invocation)
{
    Result<json> rows = readSummaries();
    if (!rows)
        return rows.error();
    if (invocation.json) {
        printJson(*rows);
        return success();
    }
    // The header repeats the column widths of the row format below, so the two have to be changed
    // together.
    std::printf("%8s  %-4s  %10s  %6s  %6s  %3s  %6s  %5s\n", "ID", "TYPE", "SIZE", "WIDTH",
        "HEIGHT", "BPP", "FORMAT", "PAGES");
    for (const json& row : *rows)
        std::printf("%8d  %-4s  %10d  %6d  %6d  %3d  %6d  %5d\n", row["id"].get<int>(),
            row["type"].get<std::string>().c_str(), row["size"].get<int>(), row["width"].get<int>(),
            row["height"].get<int>(), row["bpp"].get<int>(), row["format"].get<int>(),
            row["pages"].get<int>());
    return success();
}

Status addCommand(const Invocation& invocation)
{
    // Declared before the recordsets and the imaging object, so it is destroyed after them and the
    // component is released while its runtime is still up.
    Apartment apartment;
    if (!apartment.ok())
        return Error { EIO, "cannot start the component runtime" };
    // The registration comes before infoObject.Create(), which needs to find the component.
    if (Status component = lumora::imaging::ensureImagingComponentRegistered(programFolder());
        !component)
        return component;
    if (Status ready = requireDatabase(); !ready)
        return ready;
    // As the viewer does before its first store: number after the last record.
    CImageRecordset ids;
    ids.OpenIdList();
    ids.CloseQuietly();
    CImageRecordset table;
    if (Status opened = openTable(table); !opened)
        return opened;
    CImageObject infoObject(0);
    if (!infoObject.Create())
        return Error { EIO, "cannot create the imaging component" };

    Failures failures;
    json added = json::array();
    for (const std::string& file : invocation.arguments) {
        Result<LONG> id = addPicture(table, infoObject, file);
        // A file that fails is noted and the next one is tried. Pictures added before or after it
        // stay in the database even though the command ends with an error.
        if (!id) {
            failures.add(id.error());
            continue;
        }
        if (invocation.json)
            added.push_back({ { "file", file }, { "id", *id } });
        else
            std::printf("added %d %s\n", static_cast<int>(*id), file.c_str());
    }
    if (invocation.json)
        printJson(added);
    return failures.status();
}

Status getCommand(const Invocation& invocation)
{
    // Both arguments are used without a check of their number, so the caller must have made sure
    // that there are two.
    const LONG id = parseId(invocation.arguments[0]);
    if (id == 0)
        return usage("'" + invocation.arguments[0] + "' is not a picture ID");
    CImageRecordset table;
    if (Status opened = openTable(table); !opened)
        return opened;
    table.SelectById(id);
    if (table.IsEOF())
        return Error { ENOENT, "no picture with ID " + std::to_string(id) };
    return writePicture(table, id, invocation.arguments[1]);
}

Status removeCommand(const Invocation& invocation)
{
    // All IDs are read before the table is opened, so one mistyped ID ends the command with
    // nothing deleted.
    std::vector<LONG> ids;
    for (const std::string& argument : invocation.arguments) {
        const LONG id = parseId(argument);
        if (id == 0)
            return usage("'" + argument + "' is not a picture ID");
        ids.push_back(id);
    }
    CImageRecordset table;
    if (Status opened = openTable(table); !opened)
        return opened;
    Failures failures;
    json deleted = json::array();
    for (LONG id : ids) {
        table.SelectById(id);
        // The same ID given twice also ends up here: for "5 5" the first round deletes the picture
        // and the second reports that there is none.
        if (table.IsEOF()) {
            failures.add(Error { ENOENT, "no picture with ID " + std::to_string(id) });
            continue;
        }
        table.DeleteById(id);
        // Selecting the ID once more shows from the table itself whether the record is gone, and
        // only then is it reported as deleted.
        table.SelectById(id);
        if (!table.IsEOF()) {
            failures.add(Error { EIO, "could not delete the picture of ID " + std::to_string(id) });
            continue;
        }
        if (invocation.json)
            deleted.push_back(id);
        else
            std::printf("deleted %d\n", static_cast<int>(id));
    }
    if (invocation.json)
        printJson(deleted);
    return failures.status();
}

Status dedupeCommand(const Invocation& invocation)
{
    // The number of deleted pictures is the difference of two counts, taken before and after the
    // run: 10 before and 7 after are reported as 3 deleted.
    Result<std::size_t> before = countPictures();
    if (!before)
        return before.error();
    TerminalProgress progress;
    progress.catchInterrupt();
    if (Status run = DeleteRepeatedImages(progress); !run)
        return run;
    Result<std::size_t> after = countPictures();
    if (!after)
        return after.error();
    const std::size_t deleted = *before - *after;
    if (invocation.json)
        printJson({ { "before", *before }, { "after", *after }, { "deleted", deleted },
            { "cancelled", progress.wasCancelled() } });
    else
        std::printf("deleted %zu repeated pictures; %zu remain\n", deleted, *after);
    // Cancelling does not come back as an error from DeleteRepeatedImages, so it is asked for
    // here. The counts have been printed by then, because pictures deleted before the cancellation
    // stay deleted.
    if (progress.wasCancelled())
        return Error { ECANCELED, "cancelled" };
    return success();
}

Status compactCommand(const Invocation& invocation)
{
    if (Status ready = requireDatabase(); !ready)
        return ready;
    const std::string path = databasePath();
    std::error_code error;
    // The size is read before the run because compacting changes the file at this same path.
    const auto sizeBefore = std::filesystem::file_size(path, error);
    TerminalProgress progress;
    if (Status run = CompactImageDatabase(progress); !run)
        return run;
    const auto sizeAfter = std::filesystem::file_size(path, error);
    if (invocation.json)
        printJson({ { "database", path }, { "before", sizeBefore }, { "after", sizeAfter } });
    else
        std::printf("compacted %s: %ju -> %ju bytes\n", path.c_str(), std::uintmax_t(sizeBefore),
            std::uintmax_t(sizeAfter));
    return success();
}

} // namespace lumora::db
