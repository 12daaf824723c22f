// Both balance and bought-items stores: shared behaviour, the stored layout, encryption, unreadable
// stored values and durability across a killed process.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "engine/base/log.h"
#include "engine/crypto/base64.h"
#include "src/data/encryption_utility.h"
#include "tests/src/data/data_fixture.h"

namespace arena {
namespace {

using testing::DataTest;
using testing::kTestSalt;

// Runs the behaviour shared by the plain and the encrypted store as typed tests, then checks what
// each one keeps under its own keys. The fixture puts one store type on a new manager; tests act
// through the base interface and inspect the raw prefs keys, or plant raw values and read them
// through the store. Unreadable data is reported and left alone by reads, and copied to a kept key
// when an add replaces it. The kill tests fork a child that writes and dies, after which the
// parent reopens the same file. The last tests call EncryptionUtility directly.
template <typename Store>
class StoreTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        CreateManager<Store>();
    }
};

using StoreTypes = ::testing::Types<KeyValueMonetizationSave, AesKeyValueMonetizationSave>;
TYPED_TEST_SUITE(StoreTest, StoreTypes);

TYPED_TEST(StoreTest, IsTheStoreAuthoredOnTheManager) {
    EXPECT_NE(dynamic_cast<TypeParam*>(MonetizationManager::Save()), nullptr);
}

TYPED_TEST(StoreTest, FreshStoreReadsStartAmountsAndAnEmptyRecordWithoutWriting) {
    BaseMonetizationSave& save = this->Save();
    EXPECT_EQ(save.GetCurrency("COIN"), 100);
    EXPECT_EQ(save.GetCurrency("GEM"), 0);
    EXPECT_TRUE(save.GetPurchasedItems().itemNames.empty());
    // Looks at the keys of both stores, so a read that writes its default back, or one that
    // touches the other store's keys, is caught.
    for (const char* key : {"SaveCurrency_COIN", "SavePurchasedItems", "AesSaveCurrency_COIN",
                            "AesSaveCurrencyIV_COIN", "AesSavePurchasedItems", "AesSavePurchasedItemsIV"})
        EXPECT_FALSE(this->Prefs().HasKey(key)) << key;
}

TYPED_TEST(StoreTest, AddCurrencyRefusesNegativeAndOverflowingResults) {
    BaseMonetizationSave& save = this->Save();
    EXPECT_TRUE(save.AddCurrency("COIN", -100));  // exactly zero is allowed
    EXPECT_EQ(save.GetCurrency("COIN"), 0);
    EXPECT_FALSE(save.AddCurrency("COIN", -1));
    EXPECT_EQ(save.GetCurrency("COIN"), 0);

    EXPECT_TRUE(save.AddCurrency("GEM", 1500));
    EXPECT_EQ(save.GetCurrency("GEM"), 1500);
    EXPECT_FALSE(save.AddCurrency("GEM", -1501));
    // 1500 plus the largest int32 does not fit in 32 bits; the add has to be refused, not wrapped
    // to a negative balance.
    EXPECT_FALSE(save.AddCurrency("GEM", std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(save.GetCurrency("GEM"), 1500);

    // A stored negative balance cannot wrap round to a positive one.
    save.SetCurrency("COIN", -2000000000);
    // The true sum is -4000000000, which wrapped to 32 bits would be 294967296 and pass a check
    // for negative results. SetCurrency, unlike AddCurrency, accepts a negative amount, which is
    // how this state is reached.
    EXPECT_FALSE(save.AddCurrency("COIN", -2000000000));
    EXPECT_EQ(save.GetCurrency("COIN"), -2000000000);
}

TYPED_TEST(StoreTest, UnregisteredCurrenciesReadZeroAndAreNeverWritten) {
    BaseMonetizationSave& save = this->Save();
    // SetCurrency returns nothing, so the refusal shows only in the later read and in the missing
    // keys.
    save.SetCurrency("GOLD", 10);
    EXPECT_FALSE(save.AddCurrency("GOLD", 10));
    EXPECT_EQ(save.GetCurrency("GOLD"), 0);
    EXPECT_FALSE(this->Prefs().HasKey("SaveCurrency_GOLD"));
    EXPECT_FALSE(this->Prefs().HasKey("AesSaveCurrency_GOLD"));
}

TYPED_TEST(StoreTest, PurchasedItemsKeepOrderAndHoldEachIdOnce) {
    BaseMonetizationSave& save = this->Save();
    save.AddPurchasedItem("Sword");
    save.AddPurchasedItem("Shield");
    // The repeated add neither duplicates Sword nor moves it behind Shield.
    save.AddPurchasedItem("Sword");
    EXPECT_EQ(save.GetPurchasedItems().itemNames, (std::vector<std::string>{"Sword", "Shield"}));
    // Removing a name that was never bought changes nothing.
    save.RemovePurchasedItem("Helmet");
    EXPECT_EQ(save.GetPurchasedItems().itemNames, (std::vector<std::string>{"Sword", "Shield"}));
    save.RemovePurchasedItem("Sword");
    EXPECT_EQ(save.GetPurchasedItems().itemNames, (std::vector<std::string>{"Shield"}));
    EXPECT_FALSE(save.GetPurchasedItems().Contains("shield"));  // case-sensitive
}

TYPED_TEST(StoreTest, NothingWrittenIsLostWhenTheProcessIsKilled) {
    // The child opens the store file itself: an SQLite connection must not cross a fork.
    PrefsStore::ResetDefaultForTests();
    // The child inherits a copy of the manager and its store component, so it can call Save() at
    // once; only the prefs connection is opened anew on each side.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        BaseMonetizationSave& save = *MonetizationManager::Save();
        // _exit leaves without running the exit handlers and static destructors copied from the
        // parent's test process.
        if (!save.AddCurrency("COIN", 250)) _exit(1);
        save.SetCurrency("GEM", 7);
        save.AddPurchasedItem("Sword");
        save.AddPurchasedItem("Shield");
        // SIGKILL cannot be caught, so no destructor or close gets a chance to write pending data.
        // What the parent finds was written by the calls themselves.
        raise(SIGKILL);
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Demands death by the signal, so a child that left early with code 1 or 2 fails here with its
    // status instead of passing for a killed one.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    // Makes the parent open the file again, so the values below are read from what the child left
    // behind.
    PrefsStore::ResetDefaultForTests();
    BaseMonetizationSave& save = this->Save();
    // The start amount of 100 plus the 250 added by the child.
    EXPECT_EQ(save.GetCurrency("COIN"), 350);
    EXPECT_EQ(save.GetCurrency("GEM"), 7);
    EXPECT_EQ(save.GetPurchasedItems().itemNames, (std::vector<std::string>{"Sword", "Shield"}));
}

// A device killed in the middle of a write: the child adds coins one by one and reports each
// balance once its flush has returned; it dies at a random moment. The reopened store opens clean
// and holds at least the last reported balance (one more when the flush in flight committed).
TYPED_TEST(StoreTest, EveryReportedBalanceSurvivesAKillAtAnyMoment) {
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Shows the seed with a failure, so the same sequence of delays can be tried again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Carried from run to run: the store is not emptied in between, so each child continues from
    // the balance the previous one left.
    int32_t balance = this->Save().GetCurrency("COIN");
    for (int run = 0; run < 5; ++run) {
        PrefsStore::ResetDefaultForTests();  // an SQLite connection must not cross a fork
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // With the read end held by the parent alone, a child whose parent has gone fails on
            // its next write and does not loop for ever.
            close(report[0]);
            BaseMonetizationSave& save = *MonetizationManager::Save();
            for (;;) {
                if (!save.AddCurrency("COIN", 1)) _exit(1);
                const std::string line = std::to_string(save.GetCurrency("COIN")) + "\n";
                if (write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
            }
        }
        // The parent has to give up its write end, or the draining loop after the kill would wait
        // for an end of file that never comes.
        close(report[1]);
        // Wait for the first report, so each run kills a writer that is under way.
        std::string reported;
        // Reads byte by byte up to the first newline. It also stops at end of file, so a child
        // that exits early cannot hang the test.
        char c = 0;
        while (reported.find('\n') == std::string::npos && read(report[0], &c, 1) == 1) reported += c;
        // Waits between 0 and 199999 microseconds, so the kill lands at varying points of an add.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 200000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
        char buffer[4096];
        // Data already in the pipe outlives its writer. The loop collects it and ends when read
        // returns 0, as no write end is open any more.
        for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) reported.append(buffer, size_t(n));
        close(report[0]);
        // Only whole lines count: the child may die mid-line.
        const size_t lastEnd = reported.rfind('\n');
        ASSERT_NE(lastEnd, std::string::npos);
        // Finds the start of the last whole line. For "101\n102\n10" lastEnd is 7 and lastStart is
        // 3, so the number is read from index 4 and gives 102; the cut-off 10 is ignored. With a
        // single line there is no earlier newline and reading starts at 0.
        const size_t lastStart = reported.rfind('\n', lastEnd - 1);
        const int32_t last = std::stoi(reported.substr(lastStart == std::string::npos ? 0 : lastStart + 1));
        EXPECT_GT(last, balance) << "run " << run << " wrote something";

        PrefsStore::ResetDefaultForTests();
        // Installed before the first read, so that errors logged while the file is being opened
        // are counted too.
        LogCapture log;
        balance = this->Save().GetCurrency("COIN");
        EXPECT_GE(balance, last) << "run " << run;
        // The child can die after its add was committed but before the line reached the pipe,
        // which puts the stored balance one ahead of the report.
        EXPECT_LE(balance, last + 1) << "run " << run;
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << "run " << run << ": the store opens clean";
        // A store that had fallen back to memory would not be reading the file the child wrote.
        EXPECT_FALSE(this->Prefs().IsInMemory());
    }
}

// Where each store keeps the COIN balance and the bought items (IV keys empty for the plain store).
template <typename Store>
struct Layout {
    static constexpr const char* balance = "SaveCurrency_COIN";
    static constexpr const char* balanceIv = "";
    static constexpr const char* items = "SavePurchasedItems";
    static constexpr const char* itemsIv = "";
};
// The IV key cannot be built from the value key by one rule: the balance has IV before the
// currency name, the items have it at the end. Both are therefore spelled out.
template <>
struct Layout<AesKeyValueMonetizationSave> {
    static constexpr const char* balance = "AesSaveCurrency_COIN";
    static constexpr const char* balanceIv = "AesSaveCurrencyIV_COIN";
    static constexpr const char* items = "AesSavePurchasedItems";
    static constexpr const char* itemsIv = "AesSavePurchasedItemsIV";
};

constexpr const char* kGarbage = "garbage!";  // a string neither store can read as a balance or a record
// Sixteen characters, the size of one AES block, so the IV itself is well formed and the fault
// lies in the value.
constexpr const char* kIv = "0123456789abcdef";

// Builds the name of the n-th kept copy, counting from 1. The first has no number: n = 1 gives
// "key.unreadable" and n = 2 gives "key.unreadable.2".
std::string Kept(const std::string& key, int n) {
    return key + (n == 1 ? ".unreadable" : ".unreadable." + std::to_string(n));
}

// Stores an unreadable value (with an IV where the store keeps one) under a value key.
void StoreUnreadable(PrefsStore& prefs, const char* key, const char* ivKey,
                     const std::string& text = kGarbage) {
    prefs.SetString(key, text);
    // Looks at the first character of the key name; a name of length zero means the store keeps no
    // IV.
    if (*ivKey) prefs.SetString(ivKey, kIv);
}

TYPED_TEST(StoreTest, UnreadableValuesAreReportedOncePerKeyUntilReplaced) {
    using L = Layout<TypeParam>;
    BaseMonetizationSave& save = this->Save();
    StoreUnreadable(this->Prefs(), L::balance, L::balanceIv);
    StoreUnreadable(this->Prefs(), L::items, L::itemsIv);
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        (void)save.GetCurrency("COIN");
        (void)save.GetPurchasedItems();
    }
    // Three rounds read two bad keys, six reads in all, yet each key is reported once.
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    // The quotes are part of the match, so a longer key that begins with the same text, such as
    // the one for the items' IV, does not count.
    EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("'") + L::balance + "'"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("'") + L::items + "'"));

    // Once replaced, a new unreadable value under the same key is a new fault worth a line.
    save.AddPurchasedItem("Sword");
    // The add above put a readable record in place, which ends the silence for this key. Without
    // it this second bad value would go unreported.
    StoreUnreadable(this->Prefs(), L::items, L::itemsIv, "garbage again!");
    log.Clear();
    (void)save.GetPurchasedItems();
    (void)save.GetPurchasedItems();
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("'") + L::items + "'"));
}

TYPED_TEST(StoreTest, AnUnreadableValueIsKeptOnceInABoundedNumberOfCopies) {
    using L = Layout<TypeParam>;
    BaseMonetizationSave& save = this->Save();
    PrefsStore& prefs = this->Prefs();
    // Pairs a value key with the add that would replace it. The lambdas capture nothing, so they
    // convert to plain function pointers, and they return whether the add took hold.
    struct Key {
        const char* value;
        const char* iv;
        bool (*add)(BaseMonetizationSave&);
    };
    const Key keys[] = {
        {L::balance, L::balanceIv, [](BaseMonetizationSave& s) { return s.AddCurrency("COIN", 5); }},
        {L::items, L::itemsIv,
         [](BaseMonetizationSave& s) {
             // Whether the item was added is found out by reading the record back.
             s.AddPurchasedItem("Sword");
             return s.GetPurchasedItems().Contains("Sword");
         }},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.value);
        // An earlier run kept this value but its replacement never landed: it is not copied again.
        prefs.DeleteAll();
        // The same bad value now sits both under its own key and in the first kept slot, as if a
        // run had ended between copying and replacing.
        StoreUnreadable(prefs, k.value, k.iv);
        StoreUnreadable(prefs, Kept(k.value, 1).c_str(), *k.iv ? Kept(k.iv, 1).c_str() : "");
        EXPECT_TRUE(k.add(save));
        // The add recognises the identical copy and goes ahead without using a second slot.
        EXPECT_FALSE(prefs.HasKey(Kept(k.value, 2)));

        // Every copy slot holds another value: the unreadable one stays where it is and the add is
        // refused rather than losing it.
        prefs.DeleteAll();
        // Fills slots 1 to the limit with texts that all differ from the bad value, so none can be
        // taken for its copy.
        for (int n = 1; n <= BaseMonetizationSave::MaxKeptUnreadable; ++n)
            prefs.SetString(Kept(k.value, n), "older " + std::to_string(n));
        StoreUnreadable(prefs, k.value, k.iv);
        LogCapture log;
        EXPECT_FALSE(k.add(save));
        EXPECT_EQ(prefs.GetString(k.value), kGarbage);
        // The limit holds: no slot past the last one is opened to make room.
        EXPECT_FALSE(prefs.HasKey(Kept(k.value, BaseMonetizationSave::MaxKeptUnreadable + 1)));
        EXPECT_TRUE(log.Contains(LogLevel::Error, Kept(k.value, 1)));
    }
}

TYPED_TEST(StoreTest, AddCurrencyReportsAFailedFlush) {
    // Each entry breaks the store in its own way; the add must then return false even if the new
    // balance could be held in memory.
    const struct {
        const char* what;
        void (*breakStore)(const std::filesystem::path& dir);
    } cases[] = {
        {"closed store", [](const std::filesystem::path&) { PrefsStore::Default().Close(); }},
        {"store kept in memory",
         [](const std::filesystem::path& dir) {
             // A regular file cannot contain a folder, so the path blocker/data cannot be created
             // and the store falls back to memory.
             std::ofstream(dir / "blocker") << "a file where the data folder should be";
             setenv("ARENA_DATA_DIR", (dir / "blocker" / "data").c_str(), 1);
             PrefsStore::ResetDefaultForTests();
             // A fatal assertion leaves only this lambda; the loop that called it carries on.
             ASSERT_TRUE(PrefsStore::Default().IsInMemory());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.breakStore(this->dataDir.Path());
        EXPECT_FALSE(this->Save().AddCurrency("COIN", 5));
        // The variable has to point back to the real folder before the reset, since the next store
        // opened takes its location from it.
        setenv("ARENA_DATA_DIR", this->dataDir.Path().c_str(), 1);
        PrefsStore::ResetDefaultForTests();
    }
}

// Plain store.

using PlainStoreTest = StoreTest<KeyValueMonetizationSave>;

TEST_F(PlainStoreTest, StoresBalancesAsIntsAndItemsAsCompactJson) {
    Save().SetCurrency("COIN", 1500);
    EXPECT_EQ(Prefs().GetInt("SaveCurrency_COIN"), 1500);
    Save().SetPurchasedItems({});
    EXPECT_EQ(Prefs().GetString("SavePurchasedItems"), R"({"itemNames":[]})");
    // Exactly 16 bytes, one AES block. The padding test of the encrypted store depends on this
    // length.
    EXPECT_EQ(Prefs().GetString("SavePurchasedItems").size(), 16u);
    Save().AddPurchasedItem("Sword");
    EXPECT_EQ(Prefs().GetString("SavePurchasedItems"), R"({"itemNames":["Sword"]})");
}

TEST_F(PlainStoreTest, RecordTextWithoutTheFieldReadsEmpty) {
    // A record without the field is valid and means that nothing was bought, so no error is
    // logged. Surrounding white space is accepted too.
    for (const char* text : {"{}", R"({"other":1})", "  {}\n"}) {
        Prefs().SetString("SavePurchasedItems", text);
        LogCapture log;
        EXPECT_TRUE(Save().GetPurchasedItems().itemNames.empty()) << text;
        EXPECT_EQ(log.Count(LogLevel::Error), 0) << text;
    }
}

TEST_F(PlainStoreTest, UnreadableRecordIsReportedKeptOnReadAndSetAsideBeforeAWrite) {
    // Three ways to be unreadable: no JSON at all, the right field with the wrong type, and an
    // array where an object is expected.
    for (const char* text : {"not json", R"({"itemNames":"Sword"})", "[]"}) {
        Prefs().DeleteAll();
        Prefs().SetString("SavePurchasedItems", text);
        LogCapture log;
        EXPECT_TRUE(Save().GetPurchasedItems().itemNames.empty()) << text;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "'SavePurchasedItems'")) << text;
        // The read returned an empty record but left the stored text as it was; only the add below
        // moves it.
        EXPECT_EQ(Prefs().GetString("SavePurchasedItems"), text);

        // Also leaves a readable record behind, so the next case's bad text is reported again
        // although the key is the same.
        Save().AddPurchasedItem("Sword");
        EXPECT_EQ(Save().GetPurchasedItems().itemNames, std::vector<std::string>{"Sword"});
        EXPECT_EQ(Prefs().GetString("SavePurchasedItems.unreadable"), text);
    }
}

TEST_F(PlainStoreTest, AValueOfAnotherTypeIsSetAsideAsTextBeforeAnAdd) {
    // The stored value has a type the store does not use for that key. Even the string "1500" is
    // not converted to a balance.
    const struct {
        const char* key;
        void (*store)(PrefsStore&, const char* key);
        const char* text;
    } cases[] = {
        {"SaveCurrency_COIN", [](PrefsStore& p, const char* k) { p.SetString(k, "1500"); }, "1500"},
        {"SaveCurrency_COIN", [](PrefsStore& p, const char* k) { p.SetFloat(k, 2.5f); }, "2.5"},
        {"SavePurchasedItems", [](PrefsStore& p, const char* k) { p.SetInt(k, 7); }, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Prefs().DeleteAll();
        c.store(Prefs(), c.key);
        LogCapture log;
        // A balance of the wrong type reads as the start amount, as if it were absent. In the
        // items case COIN really is absent, with the same result.
        EXPECT_EQ(Save().GetCurrency("COIN"), 100);
        EXPECT_TRUE(Save().GetPurchasedItems().itemNames.empty());
        EXPECT_TRUE(log.Contains(LogLevel::Error, std::string("'") + c.key + "'"));

        EXPECT_TRUE(Save().AddCurrency("COIN", 5));
        Save().AddPurchasedItem("Sword");
        EXPECT_EQ(Save().GetCurrency("COIN"), 105);
        EXPECT_EQ(Save().GetPurchasedItems().itemNames, std::vector<std::string>{"Sword"});
        // Numbers are kept in text form: the float 2.5 becomes "2.5" and the int 7 becomes "7".
        EXPECT_EQ(Prefs().GetString(std::string(c.key) + ".unreadable"), c.text);
    }
}

// Encrypted store.

class AesStoreTest : public StoreTest<AesKeyValueMonetizationSave> {
protected:
    // The unchecked cast relies on the fixture having put this very store type on the manager. It
    // gives the tests access to salt, which the base interface lacks.
    AesKeyValueMonetizationSave& Aes() { return *static_cast<AesKeyValueMonetizationSave*>(&Save()); }
    // Text that is not Base64 gives an empty vector, so a size check fails plainly and no missing
    // value is dereferenced.
    std::vector<uint8_t> StoredCipherBytes(const char* key) {
        auto bytes = Base64::Decode(Prefs().GetString(key));
        return bytes ? bytes.value() : std::vector<uint8_t>{};
    }
};

TEST_F(AesStoreTest, BalanceRoundTripsUnderAFreshIvEveryWrite) {
    Save().SetCurrency("COIN", 1500);
    const std::string firstCipher = Prefs().GetString("AesSaveCurrency_COIN");
    const std::string firstIv = Prefs().GetString("AesSaveCurrencyIV_COIN");
    EXPECT_EQ(Save().GetCurrency("COIN"), 1500);
    Save().SetCurrency("COIN", 1500);
    // The balance is the same as before, so the new cipher text comes from the new IV alone.
    EXPECT_NE(Prefs().GetString("AesSaveCurrency_COIN"), firstCipher);
    EXPECT_NE(Prefs().GetString("AesSaveCurrencyIV_COIN"), firstIv);
    EXPECT_EQ(Save().GetCurrency("COIN"), 1500);
    Save().SetCurrency("COIN", -42);
    EXPECT_EQ(Save().GetCurrency("COIN"), -42);
    EXPECT_FALSE(Prefs().HasKey("SaveCurrency_COIN"));  // the stores share no keys
}

TEST_F(AesStoreTest, StoredValuesAreZeroPaddedBlocksUnderTheStoredIv) {
    Save().SetCurrency("COIN", 1500);
    const std::string iv = Prefs().GetString("AesSaveCurrencyIV_COIN");
    ASSERT_EQ(iv.size(), 16u);
    // The IV is the first 16 characters of a UUID, whose dashes fall at positions 8 and 13.
    EXPECT_EQ(iv[8], '-');
    EXPECT_EQ(iv[13], '-');
    EXPECT_EQ(StoredCipherBytes("AesSaveCurrency_COIN").size(), 16u);
    auto plain = EncryptionUtility::AESDecrypt(Prefs().GetString("AesSaveCurrency_COIN"), kTestSalt, iv);
    ASSERT_TRUE(plain.ok());
    // Decryption does not strip the padding: 4 digits plus 12 zero bytes fill the block, so
    // whoever reads the text has to deal with the zeros.
    EXPECT_EQ(plain.value(), std::string("1500") + std::string(12, '\0'));

    Save().SetPurchasedItems({});  // 16 bytes of JSON: one block, no padding block
    EXPECT_EQ(StoredCipherBytes("AesSavePurchasedItems").size(), 16u);
    plain = EncryptionUtility::AESDecrypt(Prefs().GetString("AesSavePurchasedItems"), kTestSalt,
                                          Prefs().GetString("AesSavePurchasedItemsIV"));
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.value(), R"({"itemNames":[]})");
}

TEST_F(AesStoreTest, LogsTheRecordTextOnEveryReadAndWrite) {
    LogCapture log;
    Save().AddPurchasedItem("Sword");
    // An add loads the record before saving it; with nothing stored yet, the loaded text is logged
    // as {}.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[AesKeyValueMonetizationSave] Loading Items From Json: {}"));
    EXPECT_TRUE(log.Contains(
        LogLevel::Info, R"([AesKeyValueMonetizationSave] Saving Items To Json: {"itemNames":["Sword"]})"));
    log.Clear();
    (void)Save().GetPurchasedItems();
    // A read logs the load and nothing else, so no save may have happened.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text,
              R"([AesKeyValueMonetizationSave] Loading Items From Json: {"itemNames":["Sword"]})");
}

TEST_F(AesStoreTest, UnreadableStoredTextIsReportedNeverRewrittenByReadsAndSetAsideByAdds) {
    const auto validCipher = [](const std::string& text, const std::string& salt) {
        // Taking value() directly assumes that encryption succeeds, so the salts passed in must
        // have a valid key length; both used here have 16 characters.
        return EncryptionUtility::AESEncrypt(text, salt, "0123456789abcdef").value();
    };
    struct Case {
        const char* what;
        std::string cipherText;
    };
    // Each case fails a step later than the one before: decoding, then the block size (10 bytes is
    // not a multiple of 16), then decryption under the wrong key, then parsing of correctly
    // decrypted text.
    const std::vector<Case> cases = {
        {"not Base64", "not base64!"},
        {"not whole blocks", Base64::Encode(std::vector<uint8_t>(10, 7))},
        {"another key", validCipher("1234", "another-salt-16b")},
        {"not a number / not JSON", validCipher("twelve", kTestSalt)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs().DeleteAll();
        // The same text goes under both keys; "twelve" is neither a number nor JSON, so one case
        // serves the balance and the items.
        Prefs().SetString("AesSaveCurrency_COIN", c.cipherText);
        Prefs().SetString("AesSaveCurrencyIV_COIN", "0123456789abcdef");
        Prefs().SetString("AesSavePurchasedItems", c.cipherText);
        Prefs().SetString("AesSavePurchasedItemsIV", "0123456789abcdef");

        LogCapture log;
        // An unreadable balance reads 0 here and not the start amount of 100, so adding 30 below
        // gives 30.
        EXPECT_EQ(Save().GetCurrency("COIN"), 0);
        EXPECT_TRUE(Save().GetPurchasedItems().itemNames.empty());
        EXPECT_TRUE(log.Contains(LogLevel::Error, "AesSaveCurrency_COIN"));
        EXPECT_TRUE(log.Contains(LogLevel::Error, "AesSavePurchasedItems"));
        EXPECT_EQ(Prefs().GetString("AesSaveCurrency_COIN"), c.cipherText);
        EXPECT_EQ(Prefs().GetString("AesSavePurchasedItems"), c.cipherText);

        EXPECT_TRUE(Save().AddCurrency("COIN", 30));
        Save().AddPurchasedItem("Sword");
        EXPECT_EQ(Save().GetCurrency("COIN"), 30);
        EXPECT_EQ(Save().GetPurchasedItems().itemNames, std::vector<std::string>{"Sword"});
        EXPECT_EQ(Prefs().GetString("AesSaveCurrency_COIN.unreadable"), c.cipherText);
        // The IV is set aside with its cipher text, since the value could not be decrypted later
        // without it.
        EXPECT_EQ(Prefs().GetString("AesSaveCurrencyIV_COIN.unreadable"), "0123456789abcdef");
        EXPECT_EQ(Prefs().GetString("AesSavePurchasedItems.unreadable"), c.cipherText);
    }
}

TEST_F(AesStoreTest, ASecondUnreadableValueNeverReplacesAnEarlierKeptOne) {
    Prefs().SetString("AesSavePurchasedItems", "first");
    Prefs().SetString("AesSavePurchasedItemsIV", "0123456789abcdef");
    Save().AddPurchasedItem("Sword");
    // Replaces the cipher text alone; the IV left by the first add stays. The bad text differs
    // from the copy already kept, so it needs a slot of its own.
    Prefs().SetString("AesSavePurchasedItems", "second");
    Save().AddPurchasedItem("Shield");
    EXPECT_EQ(Prefs().GetString("AesSavePurchasedItems.unreadable"), "first");
    EXPECT_EQ(Prefs().GetString("AesSavePurchasedItems.unreadable.2"), "second");
    // Sword is gone because its record was overwritten with bad text, and the add starts again
    // from an empty record.
    EXPECT_EQ(Save().GetPurchasedItems().itemNames, std::vector<std::string>{"Shield"});
}

TEST_F(AesStoreTest, AValueOfAnotherTypeIsSetAsideAsTextBeforeAnAdd) {
    // Properly encrypted under the right key, so in the IV case nothing but the type of the stored
    // IV makes the balance unreadable.
    const std::string cipher = EncryptionUtility::AESEncrypt("40", kTestSalt, kIv).value();
    const struct {
        const char* what;
        std::function<void(PrefsStore&)> store;
        std::vector<std::pair<std::string, std::string>> kept;
    } cases[] = {
        {"balance as an int",
         [](PrefsStore& p) { p.SetInt("AesSaveCurrency_COIN", 1500); },
         {{"AesSaveCurrency_COIN.unreadable", "1500"}}},
        {"IV as an int",
         [&](PrefsStore& p) {
             p.SetString("AesSaveCurrency_COIN", cipher);
             p.SetInt("AesSaveCurrencyIV_COIN", 3);
         },
         {{"AesSaveCurrency_COIN.unreadable", cipher}, {"AesSaveCurrencyIV_COIN.unreadable", "3"}}},
        {"record as a float",
         [](PrefsStore& p) { p.SetFloat("AesSavePurchasedItems", 0.5f); },
         {{"AesSavePurchasedItems.unreadable", "0.5"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs().DeleteAll();
        c.store(Prefs());
        LogCapture log;
        (void)Save().GetCurrency("COIN");
        (void)Save().GetPurchasedItems();
        // Cuts the kept key at its first dot to get the original one:
        // "AesSaveCurrency_COIN.unreadable" becomes "AesSaveCurrency_COIN".
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.kept[0].first.substr(0, c.kept[0].first.find('.'))));

        EXPECT_TRUE(Save().AddCurrency("COIN", 5));
        Save().AddPurchasedItem("Sword");
        EXPECT_EQ(Save().GetPurchasedItems().itemNames, std::vector<std::string>{"Sword"});
        for (const auto& [key, text] : c.kept) EXPECT_EQ(Prefs().GetString(key), text) << key;
    }
}

TEST_F(AesStoreTest, UnreadableValuesAreSetAsideOnlyWhenTheirReplacementIsWritten) {
    StoreUnreadable(Prefs(), "AesSaveCurrency_COIN", "AesSaveCurrencyIV_COIN");
    StoreUnreadable(Prefs(), "AesSavePurchasedItems", "AesSavePurchasedItemsIV");
    // Nine characters is not a valid AES key length, so encryption fails before there is anything
    // to store.
    Aes().salt = "short-key";  // every write fails
    // Repeats the failing adds, because copying the old value before knowing that the new one can
    // be written would show up here as kept copies.
    for (int reward = 0; reward < 3; ++reward) {
        EXPECT_FALSE(Save().AddCurrency("COIN", 5));
        Save().AddPurchasedItem("Sword");
    }
    for (const char* key : {"AesSaveCurrency_COIN", "AesSaveCurrencyIV_COIN", "AesSavePurchasedItems",
                            "AesSavePurchasedItemsIV"}) {
        EXPECT_FALSE(Prefs().HasKey(Kept(key, 1))) << key;
        EXPECT_FALSE(Prefs().HasKey(Kept(key, 2))) << key;
    }
    EXPECT_EQ(Prefs().GetString("AesSaveCurrency_COIN"), kGarbage);
    EXPECT_EQ(Prefs().GetString("AesSavePurchasedItems"), kGarbage);

    // With a valid key the same adds succeed, and the bad values are copied exactly once despite
    // the three failed attempts.
    Aes().salt = kTestSalt;
    EXPECT_TRUE(Save().AddCurrency("COIN", 5));
    Save().AddPurchasedItem("Sword");
    EXPECT_EQ(Prefs().GetString(Kept("AesSaveCurrency_COIN", 1)), kGarbage);
    EXPECT_EQ(Prefs().GetString(Kept("AesSavePurchasedItems", 1)), kGarbage);
    EXPECT_FALSE(Prefs().HasKey(Kept("AesSaveCurrency_COIN", 2)));
    // The unreadable balance counted as 0, so the total is 5 and not 105.
    EXPECT_EQ(Save().GetCurrency("COIN"), 5);
}

TEST_F(AesStoreTest, BadKeysStoreNothingAndReportTheFailure) {
    for (const char* salt : {"", "short-key"}) {
        SCOPED_TRACE(salt);
        Prefs().DeleteAll();
        Aes().salt = salt;
        LogCapture log;
        Save().SetCurrency("COIN", 5);
        EXPECT_FALSE(Save().AddCurrency("COIN", 5));
        Save().AddPurchasedItem("Sword");
        EXPECT_FALSE(Prefs().HasKey("AesSaveCurrency_COIN"));
        EXPECT_FALSE(Prefs().HasKey("AesSaveCurrencyIV_COIN"));
        EXPECT_FALSE(Prefs().HasKey("AesSavePurchasedItems"));
        EXPECT_FALSE(Prefs().HasKey("AesSavePurchasedItemsIV"));
        // Nothing was stored, so the balance is still the start amount.
        EXPECT_EQ(Save().GetCurrency("COIN"), 100);
        // The set, the balance add and the item add each fail and are reported; other errors may
        // come on top.
        EXPECT_GE(log.Count(LogLevel::Error), 3);
        if (*salt == '\0') {
            EXPECT_TRUE(log.Contains(LogLevel::Error, "Key"));
        }
    }
}

TEST_F(AesStoreTest, TheKeyNeverReachesTheLog) {
    LogCapture log;
    Save().AddCurrency("COIN", 5);
    Save().AddPurchasedItem("Sword");
    // Adds a failing read to the two successful writes, since an error message is another place
    // where the key could slip into the log.
    Prefs().SetString("AesSaveCurrency_COIN", "broken");
    (void)Save().GetCurrency("COIN");
    for (const LogLine& line : log.Lines())
        EXPECT_EQ(line.text.find(kTestSalt), std::string::npos) << line.text;
}

// EncryptionUtility.

TEST(EncryptionUtilityTest, GeneratedIvsAreTheStartOfARandomUuid) {
    const std::string a = EncryptionUtility::GenerateIV();
    ASSERT_EQ(a.size(), 16u);
    for (size_t i = 0; i < a.size(); ++i) {
        // Cutting a UUID after 16 characters leaves 8 hex digits, a dash, 4 digits, a dash and 2
        // digits.
        if (i == 8 || i == 13)
            EXPECT_EQ(a[i], '-');
        else
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(a[i])) && !std::isupper(a[i])) << a;
    }
    EXPECT_NE(EncryptionUtility::GenerateIV(), a);
}

TEST(EncryptionUtilityTest, MissingArgumentsAreNamedInOrder) {
    EXPECT_EQ(EncryptionUtility::AESEncrypt("", kTestSalt, "0123456789abcdef").error().parameter,
              "plainText");
    // Key and IV are both missing here, and the error names the first of them.
    EXPECT_EQ(EncryptionUtility::AESEncrypt("1500", "", "").error().parameter, "Key");
    EXPECT_EQ(EncryptionUtility::AESEncrypt("1500", kTestSalt, "").error().parameter, "IV");
    EXPECT_EQ(EncryptionUtility::AESDecrypt("", kTestSalt, "0123456789abcdef").error().parameter,
              "cipherText");
}

TEST(EncryptionUtilityTest, TextAndByteOverloadsAgree) {
    const std::string key = kTestSalt;
    const std::string iv = "0123456789abcdef";
    // The spans look into the strings without copying, so key and iv have to stay alive and
    // unchanged while they are used.
    const std::span<const uint8_t> keyBytes(reinterpret_cast<const uint8_t*>(key.data()), key.size());
    const std::span<const uint8_t> ivBytes(reinterpret_cast<const uint8_t*>(iv.data()), iv.size());
    const std::string cipher = EncryptionUtility::AESEncrypt("héllo", key, iv).value();
    EXPECT_EQ(EncryptionUtility::AESEncrypt("héllo", keyBytes, ivBytes).value(), cipher);
    // The é takes two bytes in UTF-8, so the text is 6 bytes long and 10 zero bytes fill the
    // block.
    EXPECT_EQ(EncryptionUtility::AESDecrypt(cipher, keyBytes, ivBytes).value(),
              std::string("héllo") + std::string(10, '\0'));
}

TEST(EncryptionUtilityTest, Md5IsLowercaseHex) {
    EXPECT_EQ(EncryptionUtility::MD5Encrypt(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(EncryptionUtility::MD5Encrypt("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // A plain array without a terminating zero, so the byte overload hashes the same three bytes
    // as the text "abc".
    const uint8_t bytes[] = {'a', 'b', 'c'};
    EXPECT_EQ(EncryptionUtility::MD5Encrypt(std::span<const uint8_t>(bytes)),
              "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace arena
