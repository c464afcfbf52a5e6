#pragma once

// Helpers of the image store's tests: an image database made by the real lumora-setup
// in the test's sandbox, pictures as deterministic bytes, and a direct SQLite view of
// the file that bypasses the code under test.

#include "viewer/imageview/ImageFileInfo.h"
#include "viewer/store/tests/TestBytes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace store::testing {

// Runs lumora-setup in the sandbox (paths in the registry, $LUMORA_HOME/Images.mdb)
// and returns the database's path. Fails the test when setup fails.
std::string setUpDatabase();

// What a program start does to the store's program-wide numbers, and which database
// every recordset of this test opens.
void startNewProgram(const std::string& databasePath);

// Writes `bytes` to a file of the sandbox named after `name`; its path.
std::string pictureFile(const std::string& name, const std::string& bytes);

ImageFileInfo infoOf(int width, int height, int bpp = 24, int format = 2, int pages = 1);

// A connection of its own to the database file, for looking at what was really stored.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& path);
    ~RawDatabase();
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void execute(const std::string& sql);
    std::vector<std::int64_t> integers(const std::string& sql);
    std::string text(const std::string& sql);
    std::optional<std::string> blob(const std::string& sql);
    // [ID] of every record in table order.
    std::vector<std::int64_t> ids()
    {
        return integers("SELECT [ID] FROM [Images List] ORDER BY rowid");
    }

private:
    sqlite3* m_db = nullptr;
};

std::string integrityCheck(const std::string& path);

// Files in the folder, by name (empty when it does not exist).
std::vector<std::string> filesIn(const std::filesystem::path& folder);

// The private temporary folder's "QEL/" folder that MakeTempName uses.
std::filesystem::path temporaryPictureFolder();

} // namespace store::testing
