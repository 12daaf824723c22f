#pragma once
// The persistent key-value store: string, int and float values by string key, in one SQLite file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace arena {

namespace storage_detail {
class PrefsDatabase;
struct StoredValue;
}  // namespace storage_detail

/// Writes go into an open transaction: reads see them at once, Flush() commits them durably (WAL
/// with full sync, so a flushed value survives a killed process), and Close() or the destructor
/// commits what is still pending.
///
/// Each value keeps the type it was written with: reading it as another type gives the caller's
/// default, and writing another type under the same key replaces it.
///
/// A file that cannot be opened or is corrupt is moved aside to "<file>.corrupt-<UTC time>" (with
/// its -wal and -shm files), an error line names both paths, and the store starts empty; if no file
/// can be used at all, the store lives in memory for this run and says so in the log. Failures at
/// run time are logged and read as defaults; nothing throws.
///
/// Main thread only. Several processes may share a file: a writer holds the file's write lock from
/// its first unflushed write to the flush, and others wait for it (up to a few seconds).
class PrefsStore {
public:
    static constexpr std::string_view FileName = "prefs.sqlite";

    /// Opens (or creates, with its folders) the store file. An empty path gives an in-memory store.
    explicit PrefsStore(std::filesystem::path file);
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    /// The process-wide store at DataDir()/prefs.sqlite, opened on first use and closed at exit.
    static PrefsStore& Default();
    /// Closes the default store (committing it); the next Default() opens it again, so a test can
    /// point ARENA_DATA_DIR somewhere else first.
    static void ResetDefaultForTests();
    /// The user's data folder: $ARENA_DATA_DIR, else $XDG_DATA_HOME/arena, else
    /// $HOME/.local/share/arena; empty when none of them is set.
    static std::filesystem::path DataDir();

    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);

    /// The value under `key` when it is stored as a readable value of that type; nullopt when the
    /// key is absent or holds another type or a malformed value. Unlike Get*, a malformed value is
    /// not logged: the caller knows what the key means and reports it.
    std::optional<std::string> FindString(std::string_view key) const;
    std::optional<int32_t> FindInt(std::string_view key) const;
    /// The text of whatever is stored under `key`, of any type: a string as it is, an int in
    /// decimal, a float in its shortest exact form ("nan", "inf"), a hand-edited value as its bytes.
    /// Nullopt when absent. For keeping a value before it is replaced by one of another type.
    std::optional<std::string> GetValueText(std::string_view key) const;

    /// True for a key holding a value of any type.
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Commits pending writes durably. False (with an error line) when something written since the
    /// last flush is not on disk: a write or the commit failed, or the store lives in memory.
    bool Flush();
    /// Commits what is pending and closes the file; later calls log an error and change nothing.
    void Close();

    /// The file in use ("" for an in-memory store).
    const std::filesystem::path& FilePath() const { return file; }
    bool IsInMemory() const { return file.empty(); }

private:
    std::optional<storage_detail::StoredValue> Read(std::string_view key) const;
    bool PrepareWrite(std::string_view operation, std::string_view key);
    void FinishWrite(bool ok, std::string_view operation, std::string_view key);
    std::string Describe() const;

    std::filesystem::path file;
    std::unique_ptr<storage_detail::PrefsDatabase> db;
    bool writeFailed = false;
    bool warnedInMemory = false;
};

}  // namespace arena
