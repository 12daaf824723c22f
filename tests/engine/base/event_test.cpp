/*
 * Checks how an Event stores, raises and removes handlers, above all when a handler changes the
 * list in the middle of a raise. Handlers leave traces in a log, a list or a counter, and the
 * tests compare the exact result, so a wrong order or an extra call shows up as well as a missing
 * one. The fixture points a file-level pointer at its own log before each test and resets it
 * afterwards, because a free function has no object to carry the log in.
 */
#include "engine/base/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace arena {
namespace {

struct Listener {
    std::vector<std::string>* log;
    std::string name;
    void OnValue(int v) { log->push_back(name + std::to_string(v)); }
    void OnOther(int v) { log->push_back(name + "other" + std::to_string(v)); }
    void OnConst(int v) const { log->push_back(name + "const" + std::to_string(v)); }
};

// Adds nothing; it makes the object pointer's class differ from the class that owns the method.
struct DerivedListener : Listener {};

// Null outside a running EventTest, so FreeHandler may only be raised from tests that use this
// fixture.
std::vector<std::string>* freeLog = nullptr;
void FreeHandler(int v) {
    freeLog->push_back("free" + std::to_string(v));
}

class EventTest : public ::testing::Test {
protected:
    void SetUp() override { freeLog = &log; }
    void TearDown() override { freeLog = nullptr; }
    std::vector<std::string> log;
};

TEST_F(EventTest, RaisesHandlersInOrderWithArguments) {
    Event<int> e;
    Listener a{&log, "a"};
    e.Add(&a, &Listener::OnValue);
    e.Add([this](int v) { log.push_back("lambda" + std::to_string(v)); });
    e.Add(FreeHandler);
    e.Add(&a, &Listener::OnConst);
    EXPECT_EQ(e.Count(), 4);
    e.Raise(7);
    // The call operator must reach the same four handlers in the same order as Raise.
    e(8);
    EXPECT_EQ(log, (std::vector<std::string>{"a7", "lambda7", "free7", "aconst7", "a8", "lambda8", "free8",
                                             "aconst8"}));
}

TEST_F(EventTest, RemovingAnIdenticalSubscriptionRemovesTheLastOne) {
    Event<int> e;
    Listener a{&log, "a"}, b{&log, "b"};
    e.Add(&a, &Listener::OnValue);
    e.Add(&b, &Listener::OnValue);
    e.Add(&a, &Listener::OnOther);
    e.Add(&a, &Listener::OnValue);
    e.Add(FreeHandler);
    e.Add(FreeHandler);

    EXPECT_TRUE(e.Remove(&a, &Listener::OnValue));  // the fourth, not the first
    EXPECT_TRUE(e.Remove(FreeHandler));
    e.Raise(1);
    // The order shows which copy went: had the first a.OnValue been removed, the log would read
    // b1, aother1, a1, free1.
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "aother1", "free1"}));

    // Another object, another method or one already gone removes nothing.
    Listener c{&log, "c"};
    EXPECT_FALSE(e.Remove(&c, &Listener::OnValue));
    EXPECT_TRUE(e.Remove(&a, &Listener::OnValue));
    EXPECT_FALSE(e.Remove(&a, &Listener::OnValue));
    // Six were added and three removed, leaving b's OnValue, a's OnOther and one FreeHandler.
    EXPECT_EQ(e.Count(), 3);
}

TEST_F(EventTest, BaseClassMethodsOfDerivedObjectsMatch) {
    Event<int> e;
    DerivedListener d;
    d.log = &log;
    d.name = "d";
    e.Add(&d, &Listener::OnValue);
    EXPECT_TRUE(e.Remove(&d, &Listener::OnValue));
    EXPECT_TRUE(e.Empty());
}

TEST_F(EventTest, TokensRemoveTheirOwnSubscriptionOnly) {
    Event<int> e, other;
    int calls = 0;
    const Subscription first = e.Add([&](int) { ++calls; });
    const Subscription second = e.Add([&](int) { calls += 10; });
    // This is also the first subscription of its event, so a token that held only a per-event
    // number could be taken for the one in first.
    const Subscription foreign = other.Add([](int) {});
    EXPECT_FALSE(e.Remove(foreign));
    EXPECT_FALSE(e.Remove(Subscription{}));
    EXPECT_TRUE(e.Remove(first));
    EXPECT_FALSE(e.Remove(first));
    e.Raise(0);
    // Only the second handler ran; 1 or 11 would mean the token removed the wrong one or none.
    EXPECT_EQ(calls, 10);
    EXPECT_NE(first, second);
    e.Clear();
    EXPECT_TRUE(e.Empty());
    e.Raise(0);
    EXPECT_EQ(calls, 10);
}

TEST_F(EventTest, TiedHandlersEndWithTheirOwnerEvenDuringARaise) {
    Event<int> e;
    // The test holds the only owning pointers, so the resets below end the owners only if the
    // event keeps no share in them.
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    e.Add(first, [&](int v) {
        log.push_back("first" + std::to_string(v));
        second.reset();  // the next handler's owner goes before its turn
    });
    e.Add(second, [&](int v) { log.push_back("second" + std::to_string(v)); });
    e.Add([&](int v) { log.push_back("plain" + std::to_string(v)); });
    e.Raise(1);
    EXPECT_EQ(log, (std::vector<std::string>{"first1", "plain1"}));
    EXPECT_EQ(e.Count(), 2);
    first.reset();
    // The count drops as soon as the owner is gone, with no raise in between to tidy the list.
    EXPECT_EQ(e.Count(), 1);
    e.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"first1", "plain1", "plain2"}));
}

TEST_F(EventTest, HandlerAddedDuringRaiseWaitsForTheNextRaise) {
    Event<> e;
    int late = 0;
    e.Add([&] { e.Add([&] { ++late; }); });
    e.Raise();
    EXPECT_EQ(late, 0);
    EXPECT_EQ(e.Count(), 2);
    // This raise adds yet another handler, which waits in its turn, so late ends at 1 and not 2.
    e.Raise();
    EXPECT_EQ(late, 1);
}

TEST_F(EventTest, HandlerRemovedDuringRaiseBeforeItsTurnIsSkipped) {
    Event<> e;
    std::vector<std::string> calls;
    // Declared ahead of the handlers because the second one captures it by reference; it gets its
    // value before the raise reads it.
    Subscription third;
    e.Add([&] { calls.push_back("first"); });
    e.Add([&] {
        calls.push_back("second");
        e.Remove(third);
    });
    third = e.Add([&] { calls.push_back("third"); });
    e.Add([&] { calls.push_back("fourth"); });
    e.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "fourth"}));
    EXPECT_EQ(e.Count(), 3);
}

TEST_F(EventTest, HandlerMayRemoveItselfAndOthersAlreadyCalled) {
    Event<int> e;
    int selfCalls = 0, firstCalls = 0;
    Subscription first = e.Add([&](int) { ++firstCalls; });
    Subscription self;
    self = e.Add([&](int) {
        ++selfCalls;
        // The lambda's captures must stay valid after its own removal for the rest of this call.
        EXPECT_TRUE(e.Remove(self));
        EXPECT_TRUE(e.Remove(first));
        ++selfCalls;
    });
    e.Raise(1);
    e.Raise(2);
    // Both increments come from the single call made by the first raise; the second raise finds an
    // empty list.
    EXPECT_EQ(selfCalls, 2);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_TRUE(e.Empty());
}

TEST_F(EventTest, ClearDuringRaiseStopsTheRestAndNestedRaisesWork) {
    Event<int> e;
    std::vector<int> seen;
    e.Add([&](int v) {
        seen.push_back(v);
        if (v == 0) e.Raise(1);  // nested raise sees the same list
    });
    e.Add([&](int v) {
        seen.push_back(10 + v);
        if (v == 0) e.Clear();
    });
    e.Add([&](int v) { seen.push_back(100 + v); });
    e.Raise(0);
    // Raise(0) logs 0, then the nested raise runs all three handlers for 1, 11 and 101. Back in
    // the outer raise the second handler logs 10 and clears the list, so 100 never appears.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 11, 101, 10}));
    EXPECT_EQ(e.Count(), 0);
    e.Raise(5);
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(EventTest, ArgumentsReachEveryHandlerUnchanged) {
    Event<const std::string&, std::string> e;
    std::vector<std::string> got;
    e.Add([&](const std::string& a, std::string b) {
        got.push_back(a + b);
        b.clear();  // a handler's by-value copy must not affect the next
    });
    e.Add([&](const std::string& a, std::string b) { got.push_back(a + b); });
    // The second argument is a temporary: if the raise moved it into the first handler, the second
    // would see only "x".
    e.Raise("x", std::string("yz"));
    EXPECT_EQ(got, (std::vector<std::string>{"xyz", "xyz"}));
}

}  // namespace
}  // namespace arena
