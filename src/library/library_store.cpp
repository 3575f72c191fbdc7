#include "library/library_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <system_error>

#include "library/schema_migrations.h"

namespace moying {
namespace {

namespace fs = std::filesystem;
using Outcome = LibraryOpening::Outcome;

constexpr int kBusyTimeoutMs = 2000;
constexpr fs::perms kFolderMode = fs::perms::owner_all;
constexpr fs::perms kFileMode = fs::perms::owner_read | fs::perms::owner_write;

// The companions SQLite keeps beside a database in WAL mode.
constexpr const char* kCompanions[] = {"-wal", "-shm"};

bool MakePrivateFolder(const fs::path& folder, std::string& error) {
    std::error_code code;
    fs::create_directories(folder, code);
    if (!code) {
        fs::permissions(folder, kFolderMode, fs::perm_options::replace, code);
    }
    if (code) {
        error = folder.string() + ": " + code.message();
        return false;
    }
    return true;
}

// Makes the file with mode 0600 before SQLite sees it (SQLite would take the umask's mode, and
// gives its companion files the mode of the database), or takes an existing one back to 0600.
// False with error when neither can be done.
bool MakePrivateFile(const fs::path& file, bool& created, std::string& error) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        created = true;
        return true;
    }
    created = false;
    std::error_code code;
    fs::permissions(file, kFileMode, fs::perm_options::replace, code);
    for (const char* companion : kCompanions) {
        std::error_code ignored;
        const fs::path path = file.string() + companion;
        if (fs::exists(path, ignored)) {
            fs::permissions(path, kFileMode, fs::perm_options::replace, ignored);
        }
    }
    if (code) {
        error = file.string() + ": " + code.message();
        return false;
    }
    return true;
}

std::string TimeStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Moves the file and its companions aside under a name no file has yet; the new name, or an
// empty path when the file itself could not be moved.
fs::path MoveAside(const fs::path& file) {
    const std::string stem = file.string() + ".damaged-" + TimeStamp();
    fs::path target = stem;
    std::error_code code;
    for (int n = 2; fs::exists(target, code); ++n) {
        target = stem + "-" + std::to_string(n);
    }
    fs::rename(file, target, code);
    if (code) {
        return {};
    }
    for (const char* companion : kCompanions) {
        std::error_code ignored;
        fs::rename(file.string() + companion, target.string() + companion, ignored);
    }
    return target;
}

SqliteDatabase OpenConnection(const fs::path& file, std::string& error) {
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    SqliteDatabase db(raw);
    if (result != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(result);
        return nullptr;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    return db;
}

enum class Health { kSound, kDamaged, kUnknown };

// Whether the file is a sound SQLite database: its header is read and every page's structure
// checked (not the indexes against their tables, which would read everything twice). Only a
// file that is no database or fails the check is damaged; a busy or unreadable one is not known
// to be, and is never moved aside.
Health CheckHealth(sqlite3* db) {
    SqliteStatement check(db, "PRAGMA quick_check");
    const int result = check.Step();
    if (result == SQLITE_ROW) {
        return check.ColumnBytes(0) == "ok" && check.Step() == SQLITE_DONE ? Health::kSound
                                                                           : Health::kDamaged;
    }
    const int primary = (check.ok() ? result : check.error()) & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Health::kDamaged
                                                                 : Health::kUnknown;
}

bool Prepare(sqlite3* db) {
    // WAL lets the windows' reads go on while the store worker writes; foreign keys are off in
    // SQLite unless asked for on every connection. In WAL, synchronous NORMAL keeps every
    // committed write through a killed program and costs no disk flush per chapter stored; only
    // a power cut may take back the last ones.
    SqliteStatement wal(db, "PRAGMA journal_mode = WAL");
    return wal.Step() == SQLITE_ROW && wal.ColumnBytes(0) == "wal" &&
           ExecuteSql(db, "PRAGMA synchronous = NORMAL") == SQLITE_OK &&
           ExecuteSql(db, "PRAGMA foreign_keys = ON") == SQLITE_OK &&
           QueryInteger(db, "PRAGMA foreign_keys") == 1;
}

}  // namespace

std::unique_ptr<LibraryStore> LibraryStore::Open(const fs::path& file, LibraryOpening& opening) {
    opening = {};
    bool created = false;
    if (!MakePrivateFolder(file.parent_path(), opening.error) ||
        !MakePrivateFile(file, created, opening.error)) {
        return nullptr;
    }
    SqliteDatabase db = OpenConnection(file, opening.error);
    if (!db) {
        return nullptr;
    }
    const Health health = CheckHealth(db.get());
    if (health == Health::kUnknown) {
        opening.error = file.string() + ": " + sqlite3_errmsg(db.get());
        return nullptr;
    }
    if (health == Health::kDamaged) {
        db.reset();
        opening.movedAside = MoveAside(file);
        if (opening.movedAside.empty() || !MakePrivateFile(file, created, opening.error)) {
            opening.error = file.string() + ": damaged, and it could not be moved aside";
            return nullptr;
        }
        db = OpenConnection(file, opening.error);
        if (!db) {
            return nullptr;
        }
        opening.outcome = Outcome::kRecreated;
    } else {
        opening.outcome = created ? Outcome::kCreated : Outcome::kOpened;
    }

    const int version = LibrarySchemaVersion(db.get());
    if (version > kLibrarySchemaVersion) {
        opening.outcome = Outcome::kNewerVersion;
        opening.error = file.string() + ": schema version " + std::to_string(version) +
                        " is newer than this program's " + std::to_string(kLibrarySchemaVersion);
        return nullptr;
    }
    if (!Prepare(db.get()) || MigrateLibrary(db.get()) != SQLITE_OK) {
        opening.outcome = Outcome::kFailed;
        opening.error = file.string() + ": " + sqlite3_errmsg(db.get());
        return nullptr;
    }
    return std::unique_ptr<LibraryStore>(new LibraryStore(std::move(db)));
}

std::optional<std::string> LibraryStore::Setting(std::string_view key) {
    SqliteStatement query(db_.get(), "SELECT value FROM settings WHERE key = ?1");
    query.Bind(1, key);
    if (query.Step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return query.ColumnBytes(0);
}

bool LibraryStore::SetSetting(std::string_view key, std::string_view value) {
    SqliteStatement write(db_.get(),
                          "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                          "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    write.Bind(1, key).Bind(2, value);
    return write.Run() == SQLITE_DONE;
}

SqliteStatement& LibraryStore::Kept(std::unique_ptr<SqliteStatement>& slot, const char* sql) {
    if (slot == nullptr || !slot->ok()) {
        slot = std::make_unique<SqliteStatement>(db_.get(), sql);
    } else {
        slot->Reset();
    }
    return *slot;
}

std::string LibraryStore::LastError() const {
    return sqlite3_errmsg(db_.get());
}

}  // namespace moying
