// The image store's benchmarks. run.sh runs them beside their peers and prints ratios:
//
//   lumora-store-bench corpus DIR COUNT
//       writes COUNT picture-sized files (2 KB to 200 KB of noise) into DIR
//   lumora-store-bench store DATABASE DIR
//       stores every file of DIR through StorePictureFile, one durable record each
//   lumora-store-bench load DATABASE COUNT
//       LoadPicture of COUNT random IDs: into an image object without a component (the
//       store's own work), into one with the real component, and, as the baseline, the
//       same SELECT and temporary file done with SQLite directly
//   lumora-store-bench dedupe-fixture DATABASE DIR COUNT
//       fills an empty database with COUNT records, one in ten a copy of an earlier one,
//       the others sharing their six key numbers two or three at a time, and writes each
//       picture to DIR
//   lumora-store-bench dedupe DATABASE
//       DeleteRepeatedImages on the database
//
// Each prints one line "name: value unit" per figure for run.sh to read.

#include "platform/com/ComRuntime.h"
#include "platform/kernel/TempFiles.h"
#include "viewer/imageview/CImageObject.h"
#include "viewer/store/CImageRecordset.h"
#include "viewer/store/HeadlessCompactProgress.h"
#include "viewer/store/RepeatedImages.h"
#include "viewer/store/ScrambleHead.h"
#include "viewer/store/StoreContext.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "lumora-store-bench: %s\n", message.c_str());
    std::exit(1);
}

std::string noise(std::mt19937& random, std::size_t length)
{
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        die("cannot write " + path.string());
}

int corpus(const fs::path& folder, int count)
{
    fs::create_directories(folder);
    std::mt19937 random(2024);
    for (int i = 0; i < count; ++i) {
        const std::size_t length = 2048 + random() % (200 * 1024);
        char name[32];
        std::snprintf(name, sizeof name, "%06d.bin", i);
        writeFile(folder / name, noise(random, length));
    }
    return 0;
}

std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

int store(const fs::path& folder)
{
    const std::vector<fs::path> files = filesIn(folder);
    const auto start = Clock::now();
    CImageRecordset ids;
    ids.OpenIdList();
    ids.CloseQuietly();
    CImageRecordset table;
    table.OpenTable();
    if (table.openFailed)
        die("cannot open the database");
    std::uintmax_t bytes = 0;
    for (const fs::path& file : files) {
        const ImageFileInfo info { 640, 480, 24, 1, 2 };
        if (table.StorePictureFile(file.c_str(), "PNG", info) < 0)
            die("store of " + file.string() + " failed");
        bytes += fs::file_size(file);
    }
    const double seconds = secondsSince(start);
    std::printf("store files: %zu\nstore megabytes: %.1f\nstore seconds: %.3f\n"
                "store files per second: %.1f\n",
        files.size(), double(bytes) / 1e6, seconds, double(files.size()) / seconds);
    return 0;
}

// The baseline of a load: the stored bytes of one ID into a temporary file, with SQLite
// directly, and the file removed again.
class DirectLoad {
public:
    explicit DirectLoad(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(
                   m_db, "SELECT [Data] FROM [Images List] WHERE [ID] = ?1", -1, &m_select, nullptr)
                != SQLITE_OK)
            die("cannot open the baseline connection");
        char folder[MAX_PATH] = {};
        GetTempPath(sizeof folder, folder);
        m_file = std::string(folder) + "bench-load.tmp";
    }
    ~DirectLoad()
    {
        sqlite3_finalize(m_select);
        sqlite3_close(m_db);
    }
    void load(LONG id)
    {
        sqlite3_bind_int(m_select, 1, id);
        if (sqlite3_step(m_select) == SQLITE_ROW) {
            std::string bytes(static_cast<const char*>(sqlite3_column_blob(m_select, 0)),
                sqlite3_column_bytes(m_select, 0));
            if (bytes.size() > LargestUnscrambledFile)
                ScrambleHead(reinterpret_cast<BYTE*>(bytes.data()), ScrambleMode::Read);
            writeFile(m_file, bytes);
            fs::remove(m_file);
        }
        sqlite3_reset(m_select);
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_select = nullptr;
    std::string m_file;
};

template <typename Load> double microsecondsPerLoad(const std::vector<LONG>& ids, Load&& load)
{
    const auto start = Clock::now();
    for (LONG id : ids)
        load(id);
    return secondsSince(start) * 1e6 / double(ids.size());
}

int load(const std::string& database, int count)
{
    CImageRecordset list;
    list.OpenIdList();
    const LONG last = StoreContext::program().lastImageId;
    list.CloseQuietly();
    if (last <= 0)
        die("the database is empty");
    std::mt19937 random(7);
    std::vector<LONG> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(LONG(1 + random() % last));

    DirectLoad direct(database);
    const double baseline = microsecondsPerLoad(ids, [&](LONG id) { direct.load(id); });

    CImageRecordset recordset;
    recordset.OpenTable();
    CImageObject bare(0);
    const double ours = microsecondsPerLoad(ids, [&](LONG id) {
        if (!recordset.LoadPicture(bare, id))
            die("LoadPicture " + std::to_string(id) + " failed");
    });

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        die("no apartment");
    const fs::path module
        = fs::read_symlink("/proc/self/exe").parent_path() / "libLumoraImaging.so";
    if (FAILED(lumora::com::registerModule(module.string(), true)))
        die("cannot register " + module.string());
    double withComponent = 0;
    {
        CImageObject object(1);
        withComponent
            = microsecondsPerLoad(ids, [&](LONG id) { recordset.LoadPicture(object, id); });
    }
    CoUninitialize();
    std::printf("load baseline microseconds: %.1f\nload microseconds: %.1f\n"
                "load with component microseconds: %.1f\n",
        baseline, ours, withComponent);
    return 0;
}

void execute(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
        die(std::string(sql) + ": " + (message ? message : ""));
}

struct FixturePicture {
    int width;
    int height;
    std::string bytes;
};

int dedupeFixture(const std::string& database, const fs::path& folder, int count)
{
    fs::create_directories(folder);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        die("cannot open " + database);
    execute(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
        "INSERT INTO [Images List] ([ID], [Type], [Height], [Width], [BPP], [Format], "
        "[TotalPage], [Size], [Data], [v], [c1], [c2]) "
        "VALUES (?1, 'PNG', ?2, ?3, 24, 2, 1, ?4, ?5, 1, 'c1', 'c2')",
        -1, &insert, nullptr);
    std::mt19937 random(99);
    const unsigned sizes = std::max(1, count / 1000);
    std::vector<FixturePicture> originals;
    for (int id = 1; id <= count; ++id) {
        FixturePicture picture;
        if (id % 10 == 0 && !originals.empty()) {
            picture = originals[random() % originals.size()];
        } else {
            // Few sizes, so that different pictures share their key numbers: about two
            // and a quarter per key, whatever the count.
            picture = { int(16 + random() % 20), int(16 + random() % 20),
                noise(random, 500 + 25 * (random() % sizes)) };
            originals.push_back(picture);
        }
        std::string stored = picture.bytes;
        if (stored.size() > LargestUnscrambledFile)
            ScrambleHead(reinterpret_cast<BYTE*>(stored.data()), ScrambleMode::Store);
        sqlite3_bind_int(insert, 1, id);
        sqlite3_bind_int(insert, 2, picture.height);
        sqlite3_bind_int(insert, 3, picture.width);
        sqlite3_bind_int(insert, 4, int(stored.size()));
        sqlite3_bind_blob(insert, 5, stored.data(), int(stored.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            die("insert failed");
        sqlite3_reset(insert);
        writeFile(folder / (std::to_string(id) + ".bin"), picture.bytes);
    }
    sqlite3_finalize(insert);
    execute(db, "COMMIT");
    sqlite3_close(db);
    return 0;
}

int dedupe()
{
    CImageRecordset list;
    list.OpenIdList();
    std::size_t before = 0;
    for (list.MoveFirst(); !list.IsEOF(); list.MoveNext())
        ++before;
    list.CloseQuietly();
    // The time of every step: the first `before` steps collect the keys, the last
    // `before` (when anything repeats) delete, the ones between search.
    std::vector<Clock::time_point> steps;
    steps.reserve(4 * before);
    HeadlessCompactProgress dialog;
    dialog.onStep([&](long long) { steps.push_back(Clock::now()); });
    const auto start = Clock::now();
    if (!DeleteRepeatedImages(dialog))
        die("DeleteRepeatedImages failed");
    const auto end = Clock::now();
    list.OpenIdList();
    std::size_t after = 0;
    for (list.MoveFirst(); !list.IsEOF(); list.MoveNext())
        ++after;
    const std::size_t deleted = before - after;
    auto span = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    const auto collected = steps.at(before - 1);
    const auto searched = deleted > 0 ? steps.at(steps.size() - before) : end;
    std::printf("dedupe records: %zu\ndedupe deleted: %zu\ndedupe seconds: %.3f\n"
                "dedupe collect seconds: %.3f\ndedupe search seconds: %.3f\n"
                "dedupe delete seconds: %.3f\ndedupe milliseconds per deletion: %.2f\n",
        before, deleted, span(start, end), span(start, collected), span(collected, searched),
        span(searched, end), deleted ? span(searched, end) * 1e3 / double(deleted) : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "corpus")
        return corpus(args[1], std::atoi(args[2].c_str()));
    if (args.size() >= 2)
        StoreContext::program().databasePathOverride = args[1].c_str();
    if (args.size() == 3 && args[0] == "store")
        return store(args[2]);
    if (args.size() == 3 && args[0] == "load")
        return load(args[1], std::atoi(args[2].c_str()));
    if (args.size() == 4 && args[0] == "dedupe-fixture")
        return dedupeFixture(args[1], args[2], std::atoi(args[3].c_str()));
    if (args.size() == 2 && args[0] == "dedupe")
        return dedupe();
    die("unknown command line; see the comment at the top of StoreBench.cpp");
}
