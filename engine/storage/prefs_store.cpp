/*
 * Keeps typed preferences by key in an SQLite file through PrefsDatabase, or in memory when no
 * usable file can be had. The constructor settles which of the two it is and moves a damaged file
 * aside first. The first write after a flush opens a transaction, later writes join it, and Flush
 * or Close commits the batch. Reads go through the same connection, so they already see writes
 * that are still pending. Setters return nothing: their failures are logged and remembered until
 * Flush reports them.
 */
#include "engine/storage/prefs_store.h"

#include <sqlite3.h>

#include <charconv>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>

#include "engine/base/log.h"
#include "engine/base/static_reset.h"
#include "engine/storage/prefs_database.h"

namespace arena {
namespace {
// The variable exists for its initialiser, which registers the reset during static initialisation.
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { PrefsStore::ResetDefaultForTests(); });
}  // namespace

namespace fs = std::filesystem;
using storage_detail::OpenFailure;
using storage_detail::PrefsDatabase;
using storage_detail::StoredValue;
using storage_detail::ValueKind;

namespace {

// The database itself comes first, so if its rename fails in MoveAside, the companions have not
// been touched yet.
constexpr const char* SideFiles[] = {"", "-wal", "-shm"};

// True if even one of the three is there, so a leftover -wal without its database counts too. A
// path that cannot be examined counts as absent.
bool AnyExists(const fs::path& file) {
    std::error_code ec;
    for (const char* suffix : SideFiles)
        if (fs::exists(file.string() + suffix, ec)) return true;
    return false;
}

// The stamp has a resolution of one second, so two calls within the same second return the same
// text; MoveAside adds a number to tell them apart.
std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Renames the file and its -wal/-shm companions to a name that is not taken yet, so an earlier
// moved-aside store is never overwritten. The companions keep SQLite's suffixes, so the moved copy
// still opens with its journal.
std::optional<fs::path> MoveAside(const fs::path& file, std::string& error) {
    const std::string base = file.string() + ".corrupt-" + UtcStamp();
    fs::path target = base;
    // The plain name is tried first, then the same name with -2, -3 and so on. A candidate is
    // refused if it or either companion name is taken, since all three names are needed.
    for (int n = 2; AnyExists(target); ++n) target = base + "-" + std::to_string(n);
    for (const char* suffix : SideFiles) {
        const fs::path from = file.string() + suffix;
        std::error_code ec;
        // The companions are often absent, for example after a clean close, and that is no
        // failure.
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, target.string() + suffix, ec);
        if (ec) {
            error =
                "cannot rename " + from.string() + " to " + target.string() + suffix + ": " + ec.message();
            return std::nullopt;
        }
    }
    return target;
}

// May return null. The store then behaves like a closed one: reads give defaults and writes are
// dropped with a log line.
std::unique_ptr<PrefsDatabase> OpenInMemory() {
    OpenFailure failure;
    auto db = PrefsDatabase::Open(":memory:", failure);
    if (!db) Log::Error("[PrefsStore] cannot open even an in-memory store: {}", failure.message);
    return db;
}

std::string WriteName(std::string_view operation, std::string_view key) {
    if (operation == "DeleteAll") return std::string(operation);
    return fmt::format("{} '{}'", operation, key);
}

// The process-wide store. Deliberately not a static object: it is closed by an exit hook that
// is registered after the log exists, so the close can still log.
PrefsStore*& DefaultSlot() {
    static PrefsStore* store = nullptr;
    return store;
}

// Deleting the store commits its pending writes through Close. Clearing the slot lets Default
// build a new store later, and makes a second call, such as the exit hook after a test reset,
// harmless.
void CloseDefault() {
    delete DefaultSlot();
    DefaultSlot() = nullptr;
}

}  // namespace

PrefsStore::PrefsStore(fs::path path) : file(std::move(path)) {
    if (file.empty()) {
        db = OpenInMemory();
        return;
    }
    // Copied up front because useMemory clears the file member, while later messages and the
    // second Open still need the path.
    const std::string where = file.string();
    auto useMemory = [&] {
        file.clear();
        db = OpenInMemory();
    };
    std::error_code ec;
    // A folder that already exists leaves ec clear, so just a real failure leads to the in-memory
    // store.
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    if (ec) {
        Log::Error("[PrefsStore] cannot create the folder {}: {}; prefs stay in memory for this run",
                   file.parent_path().string(), ec.message());
        useMemory();
        return;
    }
    OpenFailure failure;
    db = PrefsDatabase::Open(where, failure);
    if (db) return;
    // A transient failure, such as a locked file or a full disk, says nothing bad about the
    // contents, so the file must stay where it is. If nothing exists at the path, there is nothing
    // to move and a second attempt would meet the same obstacle.
    if (failure.transient || !AnyExists(file)) {
        Log::Error("[PrefsStore] cannot use {}: {}; prefs stay in memory for this run", where,
                   failure.message);
        useMemory();
        return;
    }
    std::string moveError;
    const auto moved = MoveAside(file, moveError);
    if (!moved) {
        Log::Error(
            "[PrefsStore] {} is unusable ({}) and could not be moved aside: {}; prefs stay in memory for "
            "this run",
            where, failure.message, moveError);
        useMemory();
        return;
    }
    Log::Error("[PrefsStore] {} is unusable ({}); moved it to {} and starting with an empty store", where,
               failure.message, moved->string());
    // The path is free now, so this Open creates a new, empty database there.
    db = PrefsDatabase::Open(where, failure);
    if (!db) {
        Log::Error("[PrefsStore] cannot create a new store at {}: {}; prefs stay in memory for this run",
                   where, failure.message);
        useMemory();
    }
}

PrefsStore::~PrefsStore() {
    Close();
}

PrefsStore& PrefsStore::Default() {
    PrefsStore*& slot = DefaultSlot();
    if (!slot) {
        const fs::path dir = DataDir();
        if (dir.empty()) {
            Log::Error("[PrefsStore] no data folder (ARENA_DATA_DIR, XDG_DATA_HOME and HOME are unset)");
            slot = new PrefsStore(fs::path());
        } else {
            Log::Info("[PrefsStore] using {}", (dir / FileName).string());
            slot = new PrefsStore(dir / FileName);
        }
        // A function static, so the hook is registered once per process even when tests reset the
        // store and Default builds another.
        static const bool hooked = std::atexit(CloseDefault) == 0;
        (void)hooked;
    }
    return *slot;
}

void PrefsStore::ResetDefaultForTests() {
    CloseDefault();
}

// The first usable variable wins, and one set to an empty text counts as unset. With just
// HOME=/home/u the result is /home/u/.local/share/arena. An empty path means that no folder was
// found.
fs::path PrefsStore::DataDir() {
    auto env = [](const char* name) -> std::string_view {
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    if (auto dir = env("ARENA_DATA_DIR"); !dir.empty()) return fs::path(dir);
    // A relative XDG_DATA_HOME is invalid and to be ignored.
    if (auto xdg = env("XDG_DATA_HOME"); !xdg.empty() && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "arena";
    if (auto home = env("HOME"); !home.empty()) return fs::path(home) / ".local" / "share" / "arena";
    return {};
}

std::string PrefsStore::Describe() const {
    return IsInMemory() ? "the in-memory store" : file.string();
}

namespace {

template <class T>
T Malformed(std::string_view key, const std::string& where, T defaultValue) {
    Log::Warning("[PrefsStore] '{}' in {} holds a malformed value; reading the default", key, where);
    return defaultValue;
}

}  // namespace

// Empty for an absent key, a failed read and a closed store alike; the last two are logged, so
// callers need not report them.
std::optional<StoredValue> PrefsStore::Read(std::string_view key) const {
    if (!db) {
        Log::Error("[PrefsStore] read of '{}' on a closed store", key);
        return std::nullopt;
    }
    std::string error;
    auto value = db->Find(key, error);
    if (!error.empty()) Log::Error("[PrefsStore] read of '{}' from {} failed: {}", key, Describe(), error);
    return value;
}

// A row whose kind matches but whose value has the wrong SQLite type only comes from a file edited
// by hand; it reads as the default.
std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    // A key written with another type quietly reads as the default, whereas a matching kind with a
    // wrong value type also logs a warning.
    auto v = Read(key);
    if (!v || v->kind != static_cast<int>(ValueKind::String)) return std::string(defaultValue);
    if (v->storageClass != SQLITE_TEXT) return Malformed(key, Describe(), std::string(defaultValue));
    return std::move(v->text);
}

int32_t PrefsStore::GetInt(std::string_view key, int32_t defaultValue) const {
    auto v = Read(key);
    if (!v || v->kind != static_cast<int>(ValueKind::Int)) return defaultValue;
    // SQLite integers have 64 bits, so a stored 3000000000 has the right type but would not
    // survive the cast below.
    if (v->storageClass != SQLITE_INTEGER || v->integer < std::numeric_limits<int32_t>::min() ||
        v->integer > std::numeric_limits<int32_t>::max())
        return Malformed(key, Describe(), defaultValue);
    return static_cast<int32_t>(v->integer);
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
    auto v = Read(key);
    if (!v || v->kind != static_cast<int>(ValueKind::Float)) return defaultValue;
    if (v->storageClass == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();  // how NaN is kept
    // The value column has no declared type, so SQLite keeps the type that was bound: SetFloat
    // with 2 is stored as a real and passes this check.
    if (v->storageClass != SQLITE_FLOAT) return Malformed(key, Describe(), defaultValue);
    return static_cast<float>(v->real);
}

// Unlike GetString, this lets the caller tell a missing value from a stored one; a wrong kind or
// value type gives nullopt without a warning.
std::optional<std::string> PrefsStore::FindString(std::string_view key) const {
    auto v = Read(key);
    if (!v || v->kind != static_cast<int>(ValueKind::String) || v->storageClass != SQLITE_TEXT)
        return std::nullopt;
    return std::move(v->text);
}

std::optional<int32_t> PrefsStore::FindInt(std::string_view key) const {
    auto v = Read(key);
    if (!v || v->kind != static_cast<int>(ValueKind::Int) || v->storageClass != SQLITE_INTEGER ||
        v->integer < std::numeric_limits<int32_t>::min() || v->integer > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(v->integer);
}

// Goes by the type SQLite stored rather than the kind, so rows that the typed getters reject can
// still be shown.
std::optional<std::string> PrefsStore::GetValueText(std::string_view key) const {
    auto v = Read(key);
    if (!v) return std::nullopt;
    switch (v->storageClass) {
        case SQLITE_INTEGER:
            return std::to_string(v->integer);
        case SQLITE_FLOAT: {
            // A float written by SetFloat prints as that float ("0.1", not its double widening).
            char text[64];
            // to_chars writes no terminator, so the returned end pointer sets the length of the
            // string.
            const auto end = v->kind == static_cast<int>(ValueKind::Float)
                                 ? std::to_chars(text, text + sizeof text, static_cast<float>(v->real)).ptr
                                 : std::to_chars(text, text + sizeof text, v->real).ptr;
            return std::string(text, end);
        }
        case SQLITE_NULL:
            return v->kind == static_cast<int>(ValueKind::Float) ? "nan" : "";
        default:  // text, or the bytes of a blob
            return std::move(v->text);
    }
}

// True for a value of whatever kind, so GetInt can still return its default for a key reported
// here. A failed read gives false.
bool PrefsStore::HasKey(std::string_view key) const {
    return Read(key).has_value();
}

bool PrefsStore::PrepareWrite(std::string_view operation, std::string_view key) {
    if (!db) {
        Log::Error("[PrefsStore] {} on a closed store is dropped", WriteName(operation, key));
        return false;
    }
    // SQLite itself is asked whether a transaction is open, so if it rolled one back after an
    // error, the next write starts a new one. Begin takes the write lock and may wait for another
    // program to release it.
    if (db->InTransaction() || db->Begin()) return true;
    writeFailed = true;
    Log::Error("[PrefsStore] {} in {} is dropped: cannot start a transaction: {}", WriteName(operation, key),
               Describe(), db->LastError());
    return false;
}

// A failed statement does not end the batch here; earlier writes stay pending unless SQLite rolled
// them back.
void PrefsStore::FinishWrite(bool ok, std::string_view operation, std::string_view key) {
    if (ok) return;
    writeFailed = true;
    Log::Error("[PrefsStore] {} in {} failed: {}", WriteName(operation, key), Describe(), db->LastError());
}

void PrefsStore::SetString(std::string_view key, std::string_view value) {
    if (PrepareWrite("SetString", key)) FinishWrite(db->PutText(key, value), "SetString", key);
}

void PrefsStore::SetInt(std::string_view key, int32_t value) {
    if (PrepareWrite("SetInt", key)) FinishWrite(db->PutInt(key, value), "SetInt", key);
}

void PrefsStore::SetFloat(std::string_view key, float value) {
    if (PrepareWrite("SetFloat", key)) FinishWrite(db->PutFloat(key, value), "SetFloat", key);
}

void PrefsStore::DeleteKey(std::string_view key) {
    if (PrepareWrite("DeleteKey", key)) FinishWrite(db->Delete(key), "DeleteKey", key);
}

void PrefsStore::DeleteAll() {
    if (PrepareWrite("DeleteAll", "")) FinishWrite(db->DeleteAll(), "DeleteAll", "");
}

// True means that the store has a file, no write was dropped since the last flush and the commit,
// if one was needed, succeeded.
bool PrefsStore::Flush() {
    if (!db) {
        Log::Error("[PrefsStore] Flush on a closed store");
        return false;
    }
    bool ok = true;
    if (writeFailed) {
        Log::Error("[PrefsStore] flush of {}: writes since the last flush were dropped (logged above)",
                   Describe());
        // Cleared so that one dropped write fails one Flush and not the later ones. The writes
        // that did succeed are still committed below.
        writeFailed = false;
        ok = false;
    }
    if (db->InTransaction() && !db->Commit()) {
        ok = false;
        Log::Error("[PrefsStore] flush of {} failed: {}; {}", Describe(), db->LastError(),
                   db->InTransaction() ? "the writes stay pending" : "the pending writes were rolled back");
    }
    // Checked after the commit, so the in-memory transaction is ended as well. The result is false
    // on each call, but the message is logged once per store.
    if (IsInMemory()) {
        if (!warnedInMemory)
            Log::Error("[PrefsStore] prefs are kept in memory only; they will be lost when the program ends");
        warnedInMemory = true;
        return false;
    }
    return ok;
}

// May be called repeatedly; the destructor calls it too. The commit has to come before the reset,
// because destroying PrefsDatabase rolls back what is pending.
void PrefsStore::Close() {
    if (!db) return;
    if (db->InTransaction() && !db->Commit())
        Log::Error("[PrefsStore] closing {}: commit failed, unflushed writes are lost: {}", Describe(),
                   db->LastError());
    db.reset();
}

}  // namespace arena
