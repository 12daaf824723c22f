// Price maps, both price options, every buy form, one-time purchases, items and packages.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/base/log.h"
#include "src/data/in_game_package_data.h"
#include "src/data/weapon_data.h"
#include "tests/src/data/data_fixture.h"

namespace arena {
namespace {

// Buys products through a fixture that starts a manager, makes products priced at 100 COIN or 5
// GEM, and reads balances and bought names back from the manager's store. A test sets balances,
// calls CanBuy or Buy, then compares the callback's arguments with what the store now holds. Buy
// is expected to run its callback before it returns, so results are read at once. The test body
// owns the products, while packages refer to them by raw pointer, so the products must outlive the
// purchase.
struct BuyResult {
    bool success = false;
    std::string message;
};

class ProductTest : public testing::DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        CreateManager();
    }

    /// 100 COIN, or 5 GEM (the second currency).
    template <typename T = InGameProductData>
    std::unique_ptr<T> Product(const char* name, PricesOption option = PricesOption::Alternative) {
        auto p = std::make_unique<T>();
        p->SetName(name);
        p->pricesOption = option;
        p->price = {"COIN", 100};
        p->prices = {{"GEM", 5}};
        return p;
    }
    void SetBalances(int32_t coin, int32_t gem) {
        Save().SetCurrency("COIN", coin);
        Save().SetCurrency("GEM", gem);
    }
    std::pair<int32_t, int32_t> Balances() { return {Save().GetCurrency("COIN"), Save().GetCurrency("GEM")}; }
    std::vector<std::string> Bought() { return Save().GetPurchasedItems().itemNames; }

    // The callback writes through a reference, so the optional must outlive the Buy call. A second
    // call overwrites the first result, and a callback that never runs leaves the old value in
    // place.
    static BaseProductData::BuyCallback Into(std::optional<BuyResult>& out) {
        return [&out](bool success, const std::string& message) { out = BuyResult{success, message}; };
    }
};

TEST_F(ProductTest, PriceMapKeepsFirstInsertionOrderAndLetsLaterEntriesOverride) {
    auto p = Product("Sword");
    // COIN takes the first slot from the main price at 100; the list entry then changes its value
    // to 80 without moving it, so GEM stays second.
    p->prices = {{"GEM", 5}, {"COIN", 80}};
    ASSERT_EQ(p->Prices().Size(), 2u);
    EXPECT_EQ(p->Prices().At(0), (std::pair<std::string, int32_t>{"COIN", 80}));
    EXPECT_EQ(p->Prices().At(1), (std::pair<std::string, int32_t>{"GEM", 5}));
    EXPECT_EQ(p->GetPriceText(), "100$");  // the main price, not the map
    EXPECT_EQ(p->GetPriceText("COIN"), "80$");
    EXPECT_EQ(p->GetPriceText("GEM"), "5G");

    // Built once: later edits are not seen.
    p->prices.clear();
    EXPECT_EQ(p->Prices().Size(), 2u);
}

TEST_F(ProductTest, PriceTextsUseGroupingAndSayNAForUnknownCurrencies) {
    auto p = Product("Sword");
    p->price = {"COIN", 1234567};
    EXPECT_EQ(p->GetPriceText(), "1,234,567$");
    EXPECT_EQ(p->GetPriceText("GOLD"), "N/A");  // neither in the map nor registered
    p->prices = {{"GOLD", 3}};
    EXPECT_EQ(p->GetPriceText("GOLD"), "N/A");  // in the map, not registered
    p->price = {"GOLD", 10};
    EXPECT_EQ(p->GetPriceText(), "N/A");
}

TEST_F(ProductTest, AlternativePricesChargeTheFirstCurrencyThatCovers) {
    struct Case {
        int32_t coin, gem;
        bool canBuy;
        int32_t coinAfter, gemAfter;
    };
    // COIN is tried before GEM. With 150 and 10 the price is 100 COIN and GEM stays at 10; with 50
    // and 10 COIN falls short, so 5 GEM are paid.
    for (const Case& c : {Case{50, 10, true, 50, 5}, Case{150, 10, true, 50, 10}, Case{150, 4, true, 50, 4},
                          Case{50, 4, false, 50, 4}}) {
        SCOPED_TRACE(::testing::Message() << c.coin << " COIN, " << c.gem << " GEM");
        // Forgets the previous case's purchase, so the bought list below can hold nothing but this
        // one. The balances have to be set after this, since it wipes them too.
        Prefs().DeleteAll();
        SetBalances(c.coin, c.gem);
        auto p = Product("Sword");
        EXPECT_EQ(p->CanBuy(), c.canBuy);
        std::optional<BuyResult> result;
        p->Buy(Into(result));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->success, c.canBuy);
        EXPECT_EQ(result->message, c.canBuy ? "" : "Cannot buy item.");
        EXPECT_EQ(Balances(), std::make_pair(c.coinAfter, c.gemAfter));
        EXPECT_EQ(Bought(), c.canBuy ? std::vector<std::string>{"Sword"} : std::vector<std::string>{});
    }
}

TEST_F(ProductTest, RequisitePricesChargeEveryCurrencyTogether) {
    auto p = Product("Sword", PricesOption::Requisite);
    // 150 covers the 100 COIN but 4 GEM is one short of 5, so the whole purchase fails and neither
    // balance is touched.
    SetBalances(150, 4);
    EXPECT_FALSE(p->CanBuy());
    EXPECT_FALSE(p->CanBuy("COIN"));  // answered for the whole map
    std::optional<BuyResult> result;
    p->Buy("COIN", Into(result));
    EXPECT_FALSE(result->success);
    EXPECT_EQ(Balances(), std::make_pair(150, 4));

    SetBalances(150, 5);
    p->Buy("COIN", Into(result));  // the chosen currency is ignored
    EXPECT_TRUE(result->success);
    EXPECT_EQ(Balances(), std::make_pair(50, 0));
}

TEST_F(ProductTest, BuyingInAChosenCurrencyChargesOnlyThatCurrency) {
    auto p = Product("Sword");
    SetBalances(1000, 1000);
    EXPECT_FALSE(p->CanBuy("GOLD"));  // not in the price map, whatever the balance
    std::optional<BuyResult> result;
    p->Buy("GOLD", Into(result));
    EXPECT_FALSE(result->success);
    EXPECT_EQ(result->message, "Cannot buy item.");

    EXPECT_TRUE(p->CanBuy("GEM"));
    // COIN comes first in the map and would cover the price, yet only 5 GEM are taken: 1000 - 5 =
    // 995.
    p->Buy("GEM", Into(result));
    EXPECT_TRUE(result->success);
    EXPECT_EQ(Balances(), std::make_pair(1000, 995));

    SetBalances(1000, 4);
    EXPECT_FALSE(p->CanBuy("GEM"));
    EXPECT_TRUE(p->CanBuy("COIN"));
}

TEST_F(ProductTest, OneTimeProductsRefuseOnceBoughtAndOthersMayBeBoughtAgain) {
    SetBalances(1000, 0);
    auto repeatable = Product("Potion");
    repeatable->Buy(nullptr);  // no callback: the same work, nothing reported
    repeatable->Buy(nullptr);
    // Two purchases at 100 each leave 800, while the bought list still holds the name once.
    EXPECT_EQ(Balances().first, 800);
    EXPECT_EQ(Bought(), std::vector<std::string>{"Potion"});

    auto once = Product("Crown");
    once->canBuyOnlyOnce = true;
    // Writes the record straight into the store, so the refusal comes from the stored name and not
    // from an earlier Buy on this object. The 800 COIN left would cover the price.
    Save().AddPurchasedItem("Crown");
    EXPECT_FALSE(once->CanBuy());
    EXPECT_FALSE(once->CanBuy("COIN"));
    std::optional<BuyResult> result;
    once->Buy("COIN", Into(result));
    EXPECT_EQ(result->message, "Cannot buy item.");
    once->Buy(Into(result));
    EXPECT_EQ(result->message, "Cannot buy item.");
    EXPECT_EQ(Balances().first, 800);
}

TEST_F(ProductTest, ItemsAreOneTimePurchasesWhateverTheAssetSays) {
    SetBalances(1000, 0);
    auto item = Product<WeaponData>("Rifle");
    item->canBuyOnlyOnce = false;
    item->isLock = true;
    EXPECT_FALSE(item->IsUnlock());
    // The chosen-currency form refuses a second purchase even before anything asked CanBuy().
    item->Buy("COIN", nullptr);
    item->Buy("COIN", nullptr);
    // One charge of 100 for two Buy calls.
    EXPECT_EQ(Balances().first, 900);
    EXPECT_TRUE(item->IsUnlock());
    EXPECT_FALSE(item->CanBuy());
    EXPECT_FALSE(item->CanBuy("COIN"));
    item->Buy(nullptr);
    EXPECT_EQ(Balances().first, 900);

    auto unlocked = Product<WeaponData>("Knife");
    EXPECT_TRUE(unlocked->IsUnlock());
}

TEST_F(ProductTest, PackagesRecordThemselvesTheirItemsAndGrantCurrencies) {
    SetBalances(1000, 0);
    auto a = Product("A");
    auto b = Product("B");
    auto inner = Product<InGamePackageData>("Inner");
    inner->currencies = {{"GEM", 3}};
    // B is reachable both through Inner and directly from the bundle, which checks that it is
    // recorded once.
    inner->items = {b.get()};
    auto package = Product<InGamePackageData>("Bundle");
    package->currencies = {{"COIN", 500}, {"GOLD", 9}};  // unregistered: ignored
    package->items = {a.get(), nullptr, inner.get(), b.get()};

    package->Buy("COIN", nullptr);
    // The package records itself first, then goes through its items in depth: Inner is followed by
    // its own B, and the null entry is skipped.
    EXPECT_EQ(Bought(), (std::vector<std::string>{"Bundle", "A", "Inner", "B"}));
    // Only the bundle's own price is charged, not those of its items. The 3 GEM come from the
    // nested package.
    EXPECT_EQ(Balances(), std::make_pair(1000 - 100 + 500, 3));
}

TEST_F(ProductTest, APackageThatContainsItselfIsGrantedOnce) {
    SetBalances(1000, 0);
    auto outer = Product<InGamePackageData>("Outer");
    auto inner = Product<InGamePackageData>("Inner");
    outer->currencies = {{"GEM", 1}};
    outer->items = {inner.get()};
    // Closes the loop Outer, Inner, Outer, which would recurse without end if packages already
    // being granted were not recognised.
    inner->items = {outer.get()};
    LogCapture log;
    outer->Buy(nullptr);
    EXPECT_EQ(Bought(), (std::vector<std::string>{"Outer", "Inner"}));
    // A second grant of Outer would make this 2.
    EXPECT_EQ(Balances().second, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "contains itself"));
}

TEST_F(ProductTest, NothingCanBeBoughtWithoutAManager) {
    World::Reset();
    auto p = Product("Sword");
    // With a zero price and no other currencies, cost cannot be the reason for the refusal.
    p->price = {"COIN", 0};
    p->prices.clear();
    EXPECT_FALSE(p->CanBuy());
    EXPECT_FALSE(p->IsBought());
    std::optional<BuyResult> result;
    p->Buy(Into(result));
    EXPECT_FALSE(result->success);
}

}  // namespace
}  // namespace arena
