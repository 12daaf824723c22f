#pragma once
// Internal to engine/storage: one SQLite connection to a prefs file with its statements prepared.
// It reports failures as text and leaves policy (moving files aside, logging) to PrefsStore.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace arena::storage_detail {

/// Stored in the row next to the value, so a value keeps the type it was written with.
enum class ValueKind : int { String = 1, Int = 2, Float = 3 };

struct StoredValue {
    int kind = 0;          ///< a ValueKind, or something else in a file edited by hand
    int storageClass = 0;  ///< SQLite's type of the value column (SQLITE_INTEGER, ...)
    int64_t integer = 0;
    double real = 0;
    std::string text;  ///< the text, or the bytes of a blob
};

struct OpenFailure {
    std::string message;
    /// The file may be fine but could not be used now (locked, disk full, out of memory):
    /// it must not be treated as corrupt.
    bool transient = false;
};

class PrefsDatabase {
public:
    /// Opens the file (":memory:" for a store without a file), checks its header, the quick check and
    /// the schema, then switches it to WAL with full sync and creates the table in a new file.
    static std::unique_ptr<PrefsDatabase> Open(const std::string& path, OpenFailure& failure);

    ~PrefsDatabase();  // does not commit; rolls back what is pending
    PrefsDatabase(const PrefsDatabase&) = delete;
    PrefsDatabase& operator=(const PrefsDatabase&) = delete;

    /// Nullopt when the key is absent or the read failed (then `error` is set).
    std::optional<StoredValue> Find(std::string_view key, std::string& error);
    bool PutText(std::string_view key, std::string_view value);
    bool PutInt(std::string_view key, int32_t value);
    bool PutFloat(std::string_view key, float value);
    bool Delete(std::string_view key);
    bool DeleteAll();

    bool InTransaction() const;
    bool Begin();
    bool Commit();

    /// SQLite's message for the last failed call.
    std::string LastError() const;

private:
    PrefsDatabase() = default;
    int Prepare();  // an SQLite result code
    /// The upsert statement with key and kind bound; the caller binds the value and calls Run.
    sqlite3_stmt* StartPut(std::string_view key, ValueKind kind);
    bool Run(sqlite3_stmt* statement);

    struct Statements;
    sqlite3* db = nullptr;
    std::unique_ptr<Statements> statements;
};

}  // namespace arena::storage_detail
