#include "engine/storage/prefs_database.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace arena::storage_detail {
namespace {

// Bumped when the table changes; a file with another version is not read as ours.
constexpr int SchemaVersion = 1;
// Several programs may share one data folder; a writer waits this long for another's commit.
constexpr int BusyTimeoutMs = 5000;

bool IsTransient(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

// SQLite, when it meets a file it cannot read as a database, still takes the -wal next to it as
// its own and deletes it on close. Files that are plainly not a database are therefore recognised
// here, before SQLite sees them, so they are moved aside with their WAL intact.
bool LooksLikeDatabase(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;  // missing or unreadable: SQLite decides
    char header[16] = {};
    in.read(header, sizeof header);
    const auto got = in.gcount();
    return got == 0 ||
           (got == 16 && std::string_view(header, 16) == std::string_view("SQLite format 3\0", 16));
}

struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

// Switching to WAL needs the exclusive lock, and SQLite does not wait for that one (it would risk a
// deadlock), so a program opening the file while another does the same retries here.
int StepWaitingForLock(sqlite3_stmt* s) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyTimeoutMs);
    for (;;) {
        const int code = sqlite3_step(s);
        const int primary = code & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) ||
            std::chrono::steady_clock::now() > deadline)
            return code;
        sqlite3_reset(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void BindKey(sqlite3_stmt* s, std::string_view key) {
    sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

}  // namespace

struct PrefsDatabase::Statements {
    Statement find, put, erase, eraseAll, begin, commit;
};

std::unique_ptr<PrefsDatabase> PrefsDatabase::Open(const std::string& path, OpenFailure& failure) {
    std::unique_ptr<PrefsDatabase> self(new PrefsDatabase());
    const bool inMemory = path == ":memory:";
    if (!inMemory && !LooksLikeDatabase(path)) {
        failure.message = "not a database file";
        return nullptr;
    }
    int code = sqlite3_open_v2(path.c_str(), &self->db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](std::string what) {
        failure.message = what + ": " + (self->db ? sqlite3_errmsg(self->db) : sqlite3_errstr(code));
        failure.transient = IsTransient(code);
        return nullptr;
    };
    if (code != SQLITE_OK) return fail("cannot open");
    sqlite3_extended_result_codes(self->db, 1);
    sqlite3_busy_timeout(self->db, BusyTimeoutMs);

    // Everything is checked before anything is changed, so a file that is not ours stays as it was.
    // The first read of a file that is not a database fails here with "file is not a database".
    int version = -1, tables = -1;
    {
        sqlite3_stmt* raw = nullptr;
        code = sqlite3_prepare_v2(self->db,
                                  "SELECT (SELECT user_version FROM pragma_user_version), "
                                  "(SELECT count(*) FROM sqlite_schema)",
                                  -1, &raw, nullptr);
        Statement info{raw};
        if (code == SQLITE_OK) code = sqlite3_step(info.handle);
        if (code != SQLITE_ROW) return fail("cannot read the schema");
        version = sqlite3_column_int(info.handle, 0);
        tables = sqlite3_column_int(info.handle, 1);
    }
    {
        sqlite3_stmt* raw = nullptr;
        code = sqlite3_prepare_v2(self->db, "PRAGMA quick_check", -1, &raw, nullptr);
        Statement check{raw};
        if (code == SQLITE_OK) code = sqlite3_step(check.handle);
        if (code != SQLITE_ROW) return fail("quick check failed");
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.handle, 0));
        if (!verdict || std::string_view(verdict) != "ok") {
            failure.message = std::string("quick check: ") + (verdict ? verdict : "no result");
            return nullptr;
        }
    }
    if (tables != 0) {
        if (version != SchemaVersion) {
            failure.message = "unexpected schema (version " + std::to_string(version) + ", " +
                              std::to_string(tables) + " schema objects)";
            return nullptr;
        }
        // Preparing against the table also checks its columns and key constraint.
        if ((code = self->Prepare()) != SQLITE_OK) return fail("wrong schema");
    }

    code = sqlite3_exec(self->db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return fail("cannot set synchronous=FULL");
    if (!inMemory) {
        sqlite3_stmt* raw = nullptr;
        code = sqlite3_prepare_v2(self->db, "PRAGMA journal_mode=WAL", -1, &raw, nullptr);
        Statement journal{raw};
        if (code == SQLITE_OK) code = StepWaitingForLock(journal.handle);
        if (code != SQLITE_ROW) return fail("cannot switch to WAL");
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(journal.handle, 0));
        if (!mode || std::string_view(mode) != "wal") {
            failure.message = std::string("journal mode stays ") + (mode ? mode : "unknown");
            return nullptr;
        }
    }
    if (tables == 0) {
        // Another program may be creating the same new file right now: IF NOT EXISTS makes the
        // second creation a no-op instead of a failure.
        code = sqlite3_exec(
            self->db,
            "BEGIN IMMEDIATE;"
            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
            " value) WITHOUT ROWID;"
            "PRAGMA user_version = 1;"
            "COMMIT;",
            nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) {
            fail("cannot create the prefs table");
            sqlite3_exec(self->db, "ROLLBACK", nullptr, nullptr, nullptr);
            return nullptr;
        }
    }
    if (tables == 0 && (code = self->Prepare()) != SQLITE_OK) return fail("cannot prepare statements");
    return self;
}

int PrefsDatabase::Prepare() {
    statements = std::make_unique<Statements>();
    const std::pair<Statement*, const char*> sql[] = {
        {&statements->find, "SELECT kind, value FROM prefs WHERE key = ?1"},
        {&statements->put,
         "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)"
         " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&statements->erase, "DELETE FROM prefs WHERE key = ?1"},
        {&statements->eraseAll, "DELETE FROM prefs"},
        // IMMEDIATE takes the write lock now, so a busy file fails at Begin and not mid-batch.
        {&statements->begin, "BEGIN IMMEDIATE"},
        {&statements->commit, "COMMIT"},
    };
    for (const auto& [statement, text] : sql) {
        const int code =
            sqlite3_prepare_v3(db, text, -1, SQLITE_PREPARE_PERSISTENT, &statement->handle, nullptr);
        if (code != SQLITE_OK) return code;
    }
    return SQLITE_OK;
}

PrefsDatabase::~PrefsDatabase() {
    statements.reset();
    // Closing with a transaction open rolls it back; PrefsStore commits first.
    sqlite3_close_v2(db);
}

std::optional<StoredValue> PrefsDatabase::Find(std::string_view key, std::string& error) {
    sqlite3_stmt* s = statements->find.handle;
    BindKey(s, key);
    const int code = sqlite3_step(s);
    std::optional<StoredValue> found;
    if (code == SQLITE_ROW) {
        StoredValue& v = found.emplace();
        v.kind = sqlite3_column_int(s, 0);
        v.storageClass = sqlite3_column_type(s, 1);
        if (v.storageClass == SQLITE_INTEGER) v.integer = sqlite3_column_int64(s, 1);
        if (v.storageClass == SQLITE_FLOAT) v.real = sqlite3_column_double(s, 1);
        if (v.storageClass == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
            v.text.assign(text, static_cast<size_t>(sqlite3_column_bytes(s, 1)));
        }
        if (v.storageClass == SQLITE_BLOB) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(s, 1));
            if (bytes) v.text.assign(bytes, static_cast<size_t>(sqlite3_column_bytes(s, 1)));
        }
    } else if (code != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
    }
    sqlite3_reset(s);
    return found;
}

sqlite3_stmt* PrefsDatabase::StartPut(std::string_view key, ValueKind kind) {
    sqlite3_stmt* s = statements->put.handle;
    BindKey(s, key);
    sqlite3_bind_int(s, 2, static_cast<int>(kind));
    return s;
}

bool PrefsDatabase::Run(sqlite3_stmt* statement) {
    const int code = sqlite3_step(statement);
    sqlite3_reset(statement);
    return code == SQLITE_DONE;
}

bool PrefsDatabase::PutText(std::string_view key, std::string_view value) {
    sqlite3_stmt* s = StartPut(key, ValueKind::String);
    sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    return Run(s);
}

bool PrefsDatabase::PutInt(std::string_view key, int32_t value) {
    sqlite3_stmt* s = StartPut(key, ValueKind::Int);
    sqlite3_bind_int(s, 3, value);
    return Run(s);
}

bool PrefsDatabase::PutFloat(std::string_view key, float value) {
    sqlite3_stmt* s = StartPut(key, ValueKind::Float);
    // SQLite turns a NaN into NULL itself; binding NULL says so, and Find reads it back as NaN.
    if (std::isnan(value)) {
        sqlite3_bind_null(s, 3);
    } else {
        sqlite3_bind_double(s, 3, value);
    }
    return Run(s);
}

bool PrefsDatabase::Delete(std::string_view key) {
    BindKey(statements->erase.handle, key);
    return Run(statements->erase.handle);
}

bool PrefsDatabase::DeleteAll() {
    return Run(statements->eraseAll.handle);
}

bool PrefsDatabase::InTransaction() const {
    return sqlite3_get_autocommit(db) == 0;
}

bool PrefsDatabase::Begin() {
    return Run(statements->begin.handle);
}

bool PrefsDatabase::Commit() {
    return Run(statements->commit.handle);
}

std::string PrefsDatabase::LastError() const {
    return sqlite3_errmsg(db);
}

}  // namespace arena::storage_detail
