#pragma once

// What the viewer's tests share: an installation made by the real lumora-setup in the
// test's sandbox, pictures written straight into the database file (bypassing the code
// under test), and a look at the database as SQLite sees it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace viewer::testing {

// Runs lumora-setup with `viewerPath` as ViewrePath (default: the built viewer); the
// database's path. Fails the test when setup fails.
std::filesystem::path installViewer(const std::string& viewerPath = {});
std::filesystem::path databasePath();
// The same with a new, empty database in place of whatever was at its path.
std::filesystem::path freshDatabase();

// A record of the picture table: the six key numbers and the stored bytes.
struct StoredPicture {
    std::int64_t id = 0;
    int width = 16;
    int height = 16;
    int bpp = 24;
    int format = 2;
    std::string bytes;
};

void addPictures(const std::vector<StoredPicture>& pictures);
std::vector<std::int64_t> storedIds();
// Pages of the file that hold nothing (a compacted file has none).
std::int64_t freePages();
// The file's identity: a compaction replaces the file by another.
std::uint64_t fileIdentity(const std::filesystem::path& path);

// An SQLite file with a table of another name only.
void makeDatabaseWithoutPictureTable(const std::filesystem::path& path);

// `size` bytes that differ from those of another seed.
std::string pictureBytes(int seed, std::size_t size);

} // namespace viewer::testing
