/*
 * Exercises a key-value store kept in an SQLite file: typed reads and writes, persistence across
 * closing and killing, and recovery from files it cannot use. Many tests write through one store,
 * let it close, then open a second one on the same path, so that the checks read the file and not
 * memory. Others prepare or alter the file behind the store's back, with raw bytes or plain SQL,
 * and then look at the values read, the files left in the folder and the captured log. Each test
 * has its own temporary folder, and the shared default store is reset after each one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/storage/prefs_store.h"
#include "tests/support/test_support.h"

namespace arena {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact for the comparisons with moved files. A file that cannot be
// opened gives an empty string.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement and a
// store can open it straight away.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs SQL on a file with a plain connection, the way a foreign program or a hand edit would.
void RunSql(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // SQLite allocates the message, so it has to be freed with SQLite's own function; for null
    // this does nothing.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Lists the databases that a store has renamed out of the way, leaving out their -wal and -shm
// companions so that each move counts once. Directory order is unspecified, so the result is
// sorted by name and tests can index into it.
std::vector<fs::path> MovedAside(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("prefs.sqlite.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Both paths have to appear in the same Error line; two lines with one path each do not count.
bool HasErrorNaming(const LogCapture& log, const fs::path& a, const fs::path& b) {
    for (const auto& line : log.Lines())
        if (line.level == LogLevel::Error && line.text.find(a.string()) != std::string::npos &&
            line.text.find(b.string()) != std::string::npos)
            return true;
    return false;
}

// Sets or, for nullopt, removes an environment variable for the lifetime of the object, then puts
// back what was there before. A variable that did not exist is removed again, not left with some
// value.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name(name) {
        // The old value is copied into a string before the change, because setenv and unsetenv may
        // invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name)) previous = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (previous) {
            setenv(name, previous->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name;
    std::optional<std::string> previous;
};

class PrefsStoreTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the default store is let go while the temporary
    // folder object still exists.
    void TearDown() override { PrefsStore::ResetDefaultForTests(); }
    testing::TempDir dir;
    // Initialised from dir, so it has to stay declared after it.
    fs::path file = dir.Path() / "prefs.sqlite";
};

TEST_F(PrefsStoreTest, ValuesKeepTheirTypeAndOtherTypesReadAsTheDefault) {
    PrefsStore store(file);
    EXPECT_EQ(store.GetString("absent"), "");
    EXPECT_EQ(store.GetInt("absent"), 0);
    EXPECT_EQ(store.GetFloat("absent"), 0.0f);
    EXPECT_FALSE(store.HasKey("absent"));

    store.SetString("s", "text");
    store.SetInt("i", 42);
    store.SetFloat("f", 1.5f);
    struct Case {
        const char* key;
        std::string asString;
        int asInt;
        float asFloat;
    };
    // The defaults passed below are "dflt", -7 and -7.5.
    const Case cases[] = {
        {"s", "text", -7, -7.5f},
        {"i", "dflt", 42, -7.5f},
        {"f", "dflt", -7, 1.5f},
    };
    // Each key is read as all three types. Only the type that was written gives the value; the
    // other two give the passed default, with no conversion: the int 42 does not read as "42" or
    // 42.0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(store.HasKey(c.key));
        EXPECT_EQ(store.GetString(c.key, "dflt"), c.asString);
        EXPECT_EQ(store.GetInt(c.key, -7), c.asInt);
        EXPECT_EQ(store.GetFloat(c.key, -7.5f), c.asFloat);
    }

    // Writing another type replaces the value and its type.
    store.SetInt("s", 5);
    EXPECT_EQ(store.GetString("s", "dflt"), "dflt");
    EXPECT_EQ(store.GetInt("s"), 5);
}

TEST_F(PrefsStoreTest, ValuesRoundTripExactlyThroughTheFile) {
    // The explicit length 3 keeps the zero byte inside the string, where a plain literal would end
    // at "a". The long string checks that large values are not cut.
    const std::vector<std::string> strings = {"", "plain", "h\xc3\xa9llo \xe2\x9c\x93",
                                              std::string("a\0b", 3), std::string(100000, 'x')};
    const std::vector<int32_t> ints = {0, -1, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()};
    const std::vector<float> floats = {0.1f,
                                       -0.0f,
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
    {
        PrefsStore store(file);
        for (size_t i = 0; i < strings.size(); ++i) store.SetString("s" + std::to_string(i), strings[i]);
        for (size_t i = 0; i < ints.size(); ++i) store.SetInt("i" + std::to_string(i), ints[i]);
        for (size_t i = 0; i < floats.size(); ++i) store.SetFloat("f" + std::to_string(i), floats[i]);
        ASSERT_TRUE(store.Flush());
    }
    // The first store is closed by now, so these reads come from the file. The fallbacks "?" and 7
    // are not among the written values, so a lost entry cannot pass as a correct one.
    PrefsStore store(file);
    for (size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(store.GetString("s" + std::to_string(i), "?"), strings[i]) << i;
    for (size_t i = 0; i < ints.size(); ++i)
        EXPECT_EQ(store.GetInt("i" + std::to_string(i), 7), ints[i]) << i;
    for (size_t i = 0; i < floats.size(); ++i) {
        const float read = store.GetFloat("f" + std::to_string(i), 7);
        // NaN compares unequal even to itself, so it needs its own check.
        if (std::isnan(floats[i])) {
            EXPECT_TRUE(std::isnan(read));
        } else {
            // Comparing bits tells -0.0f from 0.0f, which == treats as equal.
            EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(floats[i])) << floats[i];
        }
    }
}

TEST_F(PrefsStoreTest, UnflushedWritesAreVisibleAndSurviveANormalClose) {
    {
        PrefsStore store(file);
        store.SetInt("coins", 10);
        EXPECT_EQ(store.GetInt("coins"), 10);
    }  // destructor
    {
        PrefsStore store(file);
        EXPECT_EQ(store.GetInt("coins"), 10);
        // This write is never flushed by hand; Close has to save it, as the destructor did for the
        // 10 above.
        store.SetInt("coins", 20);
        store.Close();
        EXPECT_EQ(store.GetInt("coins", -1), -1) << "a closed store reads defaults";
    }
    EXPECT_EQ(PrefsStore(file).GetInt("coins"), 20);
}

TEST_F(PrefsStoreTest, DeletesPersist) {
    {
        PrefsStore store(file);
        for (const char* key : {"a", "b", "c"}) store.SetString(key, key);
        ASSERT_TRUE(store.Flush());
        // The key is already in the file, so this delete has to reach the file and cannot merely
        // cancel a pending write.
        store.DeleteKey("b");
        store.DeleteKey("never-written");
        EXPECT_FALSE(store.HasKey("b"));
        EXPECT_TRUE(store.HasKey("a"));
        ASSERT_TRUE(store.Flush());
    }
    {
        PrefsStore store(file);
        EXPECT_TRUE(store.HasKey("a"));
        EXPECT_FALSE(store.HasKey("b"));
        store.DeleteAll();
        EXPECT_FALSE(store.HasKey("a"));
        // Written after DeleteAll and saved by the same Flush, so the order of the two matters:
        // clearing must not take the newer key with it.
        store.SetInt("after", 1);
        ASSERT_TRUE(store.Flush());
    }
    PrefsStore store(file);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("c"));
    EXPECT_EQ(store.GetInt("after"), 1);
}

TEST_F(PrefsStoreTest, FlushedValuesSurviveAKilledProcess) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The child opens its own store after the fork; an SQLite connection must not be carried
        // across one.
        PrefsStore store(file);
        store.SetString("name", "flushed");
        store.SetInt("coins", 1500);
        // _exit leaves without running destructors or the test framework's own exit work, which
        // belongs to the parent.
        if (!store.Flush()) _exit(1);
        store.SetInt("coins", 9999);  // pending when the process dies
        store.SetString("late", "x");
        // SIGKILL cannot be caught, so no destructor saves the pending writes. Reaching the _exit
        // below would show up as an ordinary exit, which the parent rejects.
        raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    // The flushed commit lives only in the WAL the dead process left behind.
    ASSERT_TRUE(fs::exists(file.string() + "-wal"));

    LogCapture log;
    PrefsStore store(file);
    EXPECT_EQ(store.GetString("name"), "flushed");
    EXPECT_EQ(store.GetInt("coins"), 1500);
    EXPECT_FALSE(store.HasKey("late"));
    // Picking up a leftover WAL is normal recovery and must not be logged as an error.
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(PrefsStoreTest, ProcessesOpeningANewFileTogetherShareIt) {
    // Programs started side by side (a server and its headless clients) may create the file at once.
    constexpr int Children = 6;
    int gate[2];
    // The pipe works as a starting gate. Nothing is ever written to it; a read returns 0 once
    // every write end is closed, which releases all the children at nearly the same moment.
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < Children; ++i) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // Each child inherits a copy of the write end. Keeping it open would hold the gate
            // shut for itself and the others.
            close(gate[1]);
            char go;
            if (read(gate[0], &go, 1) != 0) _exit(3);  // wait until the parent closes the gate
            PrefsStore store(file);
            store.SetInt("child" + std::to_string(i), i);
            // Status 0 needs a successful flush to a real file. _exit skips the store's
            // destructor, so Flush is the only thing that saves the value here.
            _exit(store.Flush() && !store.IsInMemory() ? 0 : 1);
        }
        children.push_back(child);
    }
    close(gate[0]);
    // The parent's write end is the last one left once the children have closed theirs, so this
    // opens the gate.
    close(gate[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    PrefsStore store(file);
    for (int i = 0; i < Children; ++i) EXPECT_EQ(store.GetInt("child" + std::to_string(i), -1), i);
    // No process may take a file that another one is still creating for a corrupt one and move it
    // away.
    EXPECT_TRUE(MovedAside(dir.Path()).empty());
}

// One way of spoiling the file. The lambdas in the table capture nothing, so they convert to plain
// function pointers.
struct CorruptCase {
    const char* name;
    void (*make)(const fs::path& file);
};

const CorruptCase CorruptCases[] = {
    {"garbage bytes with a WAL",
     [](const fs::path& file) {
         std::string garbage(8192, '\0');
         // A fixed pattern that is the same on every run: the first bytes are 7, 38 and 69, and
         // the cast wraps larger values to one byte.
         for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(i * 31 + 7);
         WriteFile(file, garbage);
         WriteFile(file.string() + "-wal", "not a wal either");
     }},
    {"foreign database",
     [](const fs::path& file) { RunSql(file, "CREATE TABLE scores (name TEXT, points INT)"); }},
    {"prefs table of another shape",
     [](const fs::path& file) {
         // A valid database whose prefs table has two columns, while the store's own rows have
         // three.
         RunSql(file, "CREATE TABLE prefs (key TEXT, value TEXT); PRAGMA user_version = 1");
     }},
    {"truncated store",
     [](const fs::path& file) {
         {
             // The inner scope closes the store before the file is cut. With 2000 values of 100
             // bytes, at least 200,000 bytes of data are stored, so half the file takes real pages
             // with it.
             PrefsStore store(file);
             for (int i = 0; i < 2000; ++i) store.SetString("key" + std::to_string(i), std::string(100, 'v'));
         }
         fs::resize_file(file, fs::file_size(file) / 2);
     }},
};

TEST_F(PrefsStoreTest, CorruptFilesAreMovedAsideAndTheStoreStartsEmpty) {
    for (const auto& c : CorruptCases) {
        SCOPED_TRACE(c.name);
        testing::TempDir caseDir;
        const fs::path path = caseDir.Path() / "prefs.sqlite";
        c.make(path);
        // Read before any store opens the path, since opening is what moves the files.
        const std::string original = ReadFile(path);
        const bool hadWal = fs::exists(path.string() + "-wal");
        const std::string originalWal = hadWal ? ReadFile(path.string() + "-wal") : "";

        LogCapture log;
        {
            PrefsStore store(path);
            EXPECT_FALSE(store.IsInMemory());
            // The truncated case did write key1, so this shows that nothing is salvaged from a
            // damaged file.
            EXPECT_FALSE(store.HasKey("key1"));
            store.SetInt("fresh", 1);
            EXPECT_TRUE(store.Flush());
        }
        const auto moved = MovedAside(caseDir.Path());
        ASSERT_EQ(moved.size(), 1u);
        // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of raw bytes.
        EXPECT_TRUE(ReadFile(moved[0]) == original) << "bytes changed";
        if (hadWal) {
            EXPECT_TRUE(ReadFile(moved[0].string() + "-wal") == originalWal) << "WAL bytes changed";
        }
        EXPECT_TRUE(HasErrorNaming(log, path, moved[0]));
        // A second opening finds the value, so the replacement file is itself a usable store.
        EXPECT_EQ(PrefsStore(path).GetInt("fresh"), 1);
    }
}

TEST_F(PrefsStoreTest, MovingAsideNeverOverwritesAnEarlierCopy) {
    WriteFile(file, std::string(4096, 'A'));
    { PrefsStore store(file); }
    // Overwrites the fresh store that the first opening left behind, so the second opening has to
    // move a file aside again while the first copy is still in the folder.
    WriteFile(file, std::string(4096, 'B'));
    { PrefsStore store(file); }
    const auto moved = MovedAside(dir.Path());
    ASSERT_EQ(moved.size(), 2u);
    // The names have to sort in the order of the moves, also when the two happen right after each
    // other.
    EXPECT_TRUE(ReadFile(moved[0]) == std::string(4096, 'A'));
    EXPECT_TRUE(ReadFile(moved[1]) == std::string(4096, 'B'));
}

TEST_F(PrefsStoreTest, UnusableFolderFallsBackToMemory) {
    WriteFile(dir.Path() / "blocker", "a file where the folder should be");
    LogCapture log;
    // A regular file stands where a parent folder is needed, so the path cannot be created,
    // whatever the user's permissions are.
    PrefsStore store(dir.Path() / "blocker" / "data" / "prefs.sqlite");
    EXPECT_TRUE(store.IsInMemory());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "blocker"));
    store.SetString("name", "kept for this run");
    EXPECT_EQ(store.GetString("name"), "kept for this run");
    // Values can be read back within this run, yet Flush reports false so that a caller does not
    // take them for saved.
    EXPECT_FALSE(store.Flush()) << "nothing reaches a disk";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "memory only"));
    EXPECT_EQ(ReadFile(dir.Path() / "blocker"), "a file where the folder should be");
}

TEST_F(PrefsStoreTest, HandEditedRowsReadAsTheDefaultWithAWarning) {
    { PrefsStore store(file); }
    // The store opened and closed just before has created the prefs table that this INSERT needs.
    // 4294967296 is 2 to the power of 32, too large for a 32-bit int, so reading it must not wrap
    // round to 0.
    RunSql(file,
           "INSERT INTO prefs VALUES ('big', 2, 4294967296), ('textInt', 2, 'twelve'),"
           " ('intFloat', 3, X'00'), ('unknownKind', 9, 'x')");
    LogCapture log;
    PrefsStore store(file);
    EXPECT_EQ(store.GetInt("big", -1), -1);
    EXPECT_EQ(store.GetInt("textInt", -1), -1);
    EXPECT_EQ(store.GetFloat("intFloat", -1), -1);
    // The key exists even though its value cannot be read, so HasKey and the getters can disagree.
    EXPECT_TRUE(store.HasKey("unknownKind"));
    EXPECT_EQ(store.GetString("unknownKind", "d"), "d");
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "'textInt'"));
}

TEST_F(PrefsStoreTest, FindReadsOnlyItsOwnTypeAndValueTextReadsAnyValue) {
    {
        PrefsStore store(file);
        store.SetString("s", "1500");
        store.SetInt("i", -42);
        store.SetFloat("f", 0.1f);
        store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.SetFloat("inf", std::numeric_limits<float>::infinity());
    }
    // X'610062' is a blob with the bytes a, zero and b. These rows are added once the store has
    // closed, as its setters take only strings, ints and floats.
    RunSql(file, "INSERT INTO prefs VALUES ('big', 2, 4294967296), ('blob', 1, X'610062')");
    using Text = std::optional<std::string>;
    using Int = std::optional<int32_t>;
    struct Case {
        const char* key;
        Text asString;
        Int asInt;
        Text text;
    };
    // The string "1500" is not parsed into an int, and the oversized number is refused as an int
    // but still shown as text. 0.1f comes out as "0.1", without the digits of its binary rounding.
    const Case cases[] = {
        {"s", "1500", std::nullopt, "1500"},
        {"i", std::nullopt, -42, "-42"},
        {"f", std::nullopt, std::nullopt, "0.1"},
        {"nan", std::nullopt, std::nullopt, "nan"},
        {"inf", std::nullopt, std::nullopt, "inf"},
        {"big", std::nullopt, std::nullopt, "4294967296"},
        {"blob", std::nullopt, std::nullopt, std::string("a\0b", 3)},
        {"absent", std::nullopt, std::nullopt, std::nullopt},
    };
    LogCapture log;
    PrefsStore store(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.FindString(c.key), c.asString);
        EXPECT_EQ(store.FindInt(c.key), c.asInt);
        EXPECT_EQ(store.GetValueText(c.key), c.text);
    }
    // Unlike the getters with defaults in the test above, these lookups stay silent about rows
    // they cannot read.
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
}

TEST_F(PrefsStoreTest, DataDirFollowsTheEnvironment) {
    using Env = std::optional<std::string>;
    struct Case {
        Env arena, xdg, home;
        fs::path expected;
    };
    // ARENA_DATA_DIR wins and is used as it is, while the other two get a subfolder. A relative
    // XDG_DATA_HOME is ignored and HOME is used in its place.
    const Case cases[] = {
        {"/a", "/x", "/h", "/a"},
        {std::nullopt, "/x", "/h", "/x/arena"},
        {"", "/x", "/h", "/x/arena"},
        {std::nullopt, "relative", "/h", "/h/.local/share/arena"},
        {std::nullopt, std::nullopt, "/h", "/h/.local/share/arena"},
        {std::nullopt, std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // All three are set for each row, so nothing from the real environment leaks in; they are
        // restored at the end of each pass.
        ScopedEnv arena("ARENA_DATA_DIR", c.arena), xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(PrefsStore::DataDir(), c.expected);
    }
}

TEST_F(PrefsStoreTest, DefaultStoreOpensInTheDataDirAndReopensAfterReset) {
    const fs::path data = dir.Path() / "nested" / "data";
    ScopedEnv env("ARENA_DATA_DIR", data.string());
    // The variable is set first and the reset follows, so the next call to Default opens a store
    // in the new folder even if one was open already.
    PrefsStore::ResetDefaultForTests();

    PrefsStore::Default().SetInt("flushed", 7);
    ASSERT_TRUE(PrefsStore::Default().Flush());
    EXPECT_EQ(PrefsStore::Default().FilePath(), data / "prefs.sqlite");
    EXPECT_TRUE(fs::exists(data / "prefs.sqlite"));
    // Not flushed: the reset below has to close the store in the normal way, or the 8 read at the
    // end would be lost.
    PrefsStore::Default().SetInt("pending", 8);

    PrefsStore::ResetDefaultForTests();
    EXPECT_EQ(PrefsStore::Default().GetInt("flushed"), 7);
    EXPECT_EQ(PrefsStore::Default().GetInt("pending"), 8);
}

}  // namespace
}  // namespace arena
