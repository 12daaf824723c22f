#pragma once
// Multicast event: a list of handlers called in the order they were added.
//
// Handlers may add and remove subscriptions, their own included, while the event is being
// raised. A raise calls the handlers that were subscribed when it started; one removed during
// the raise before its turn is skipped, and one added during the raise waits for the next
// raise. Nested raises of the same event are allowed. A handler must not destroy the event
// it is called from. Main thread only, like the rest of the engine.
//
// A subscription can be tied to an owner's life token (components and objects have one): once
// the owner is gone its handler is never called again and the entry is dropped, so the owner
// never has to unsubscribe, and an event that goes first simply takes the entry with it.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace arena {

/// Names one subscription of one event; a default token names none.
class Subscription {
public:
    constexpr Subscription() = default;
    explicit operator bool() const { return id != 0; }
    bool operator==(const Subscription&) const = default;

private:
    template <typename...>
    friend class Event;
    explicit constexpr Subscription(uint64_t id) : id(id) {}
    uint64_t id = 0;
};

namespace detail {
// Shared by every event type, so a token from one event never removes a handler of another.
inline std::atomic<uint64_t> nextSubscriptionId{1};

// Identity of a (object, method) or function subscription, compared as a whole.
struct HandlerKey {
    const void* object = nullptr;
    const std::type_info* type = nullptr;
    unsigned char bytes[32] = {};

    template <typename P>
    static HandlerKey Make(const void* object, P pointer) {
        static_assert(sizeof(P) <= sizeof(bytes), "member function pointer too large");
        HandlerKey k;
        k.object = object;
        k.type = &typeid(P);
        std::memcpy(k.bytes, &pointer, sizeof(P));
        return k;
    }
    bool operator==(const HandlerKey& o) const {
        return object == o.object && type != nullptr && o.type != nullptr && *type == *o.type &&
               std::memcmp(bytes, o.bytes, sizeof(bytes)) == 0;
    }
};
}  // namespace detail

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Subscribes a callable; the token removes it again.
    Subscription Add(Handler handler) { return Push(std::move(handler), {}); }
    /// Lambdas and other callables (a captureless lambda is not taken as a function pointer).
    template <typename F>
    requires(std::is_invocable_v<F&, Args...> && !std::is_same_v<std::decay_t<F>, Handler> &&
             !std::is_pointer_v<std::decay_t<F>>) Subscription Add(F&& callable) {
        return Push(Handler(std::forward<F>(callable)), {});
    }

    /// Subscribes a callable for as long as `owner` lives (a component's or object's Life()).
    template <typename L, typename F>
    requires std::is_invocable_v<F&, Args...> Subscription Add(const std::shared_ptr<L>& owner, F&& callable) {
        return Push(Handler(std::forward<F>(callable)), {}, owner);
    }

    /// Subscribes obj->method (a method of T or of a base of T). An obj with a life token (a
    /// component or object) is tied to it; any other obj must stay alive until removed.
    template <typename T, typename C>
    requires std::is_base_of_v<C, T> Subscription Add(T* obj, void (C::*method)(Args...)) {
        C* target = obj;
        return Push([target, method](Args... args) { (target->*method)(args...); },
                    detail::HandlerKey::Make(target, method), LifeOf(obj));
    }
    template <typename T, typename C>
    requires std::is_base_of_v<C, T> Subscription Add(const T* obj, void (C::*method)(Args...) const) {
        const C* target = obj;
        return Push([target, method](Args... args) { (target->*method)(args...); },
                    detail::HandlerKey::Make(target, method), LifeOf(obj));
    }

    Subscription Add(void (*fn)(Args...)) { return Push(fn, detail::HandlerKey::Make(nullptr, fn)); }

    /// Removes the subscription of the token; false when it is not (or no longer) here.
    bool Remove(Subscription token) {
        if (!token) return false;
        for (size_t i = handlers.size(); i-- > 0;) {
            if (handlers[i]->id == token.id && handlers[i]->Live()) return Erase(i);
        }
        return false;
    }

    /// Removes the last added obj->method subscription; false when there is none.
    template <typename T, typename C>
    requires std::is_base_of_v<C, T>
    bool Remove(T* obj, void (C::*method)(Args...)) {
        return RemoveKey(detail::HandlerKey::Make(static_cast<C*>(obj), method));
    }
    template <typename T, typename C>
    requires std::is_base_of_v<C, T>
    bool Remove(const T* obj, void (C::*method)(Args...) const) {
        return RemoveKey(detail::HandlerKey::Make(static_cast<const C*>(obj), method));
    }

    /// Removes the last added subscription of fn; false when there is none.
    bool Remove(void (*fn)(Args...)) { return RemoveKey(detail::HandlerKey::Make(nullptr, fn)); }

    /// Calls every subscribed handler in order (see the file comment for changes during a raise).
    void Raise(Args... args) {
        const size_t count = handlers.size();
        ++raiseDepth;
        struct DepthGuard {
            Event* e;
            ~DepthGuard() {
                if (--e->raiseDepth == 0 && e->removedDuringRaise) e->Compact();
            }
        } guard{this};
        for (size_t i = 0; i < count; ++i) {
            Entry* entry = handlers[i].get();  // re-read: handlers may grow while we call
            // Checked at each call: an earlier handler may have freed a later one's owner.
            if (entry->Live())
                entry->handler(args...);
            else if (!entry->removed)
                removedDuringRaise = true;  // an owner went: drop its entry after the raise
        }
    }
    void operator()(Args... args) { Raise(args...); }

    /// Removes every subscription (handlers of a raise in progress that have not run are skipped).
    void Clear() {
        if (raiseDepth > 0) {
            for (auto& h : handlers) h->removed = true;
            removedDuringRaise = true;
        } else {
            handlers.clear();
        }
    }

    /// Number of subscriptions (those of owners that are gone do not count).
    int Count() const {
        int n = 0;
        for (const auto& h : handlers) n += h->Live() ? 1 : 0;
        return n;
    }
    bool Empty() const { return Count() == 0; }

private:
    struct Entry {
        uint64_t id;
        Handler handler;
        detail::HandlerKey key;
        std::weak_ptr<const void> owner;
        bool tied = false;
        bool removed = false;
        bool Live() const { return !removed && !(tied && owner.expired()); }
    };

    template <typename T>
    static std::shared_ptr<const void> LifeOf(const T* obj) {
        if constexpr (requires { obj->Life(); })
            return obj->Life();
        else
            return nullptr;
    }

    Subscription Push(Handler handler, detail::HandlerKey key, std::shared_ptr<const void> owner = nullptr) {
        const uint64_t id = detail::nextSubscriptionId.fetch_add(1, std::memory_order_relaxed);
        const bool tied = owner != nullptr;
        if (tied && raiseDepth == 0 && handlers.size() >= pruneAt) {
            // Owners that come and go without a raise in between would otherwise pile up.
            Compact();
            pruneAt = std::max<size_t>(16, handlers.size() * 2);
        }
        handlers.push_back(std::make_unique<Entry>(Entry{id, std::move(handler), key, owner, tied}));
        return Subscription(id);
    }

    bool RemoveKey(const detail::HandlerKey& key) {
        for (size_t i = handlers.size(); i-- > 0;) {
            if (handlers[i]->Live() && handlers[i]->key == key) return Erase(i);
        }
        return false;
    }

    bool Erase(size_t i) {
        if (raiseDepth > 0) {
            // Entries stay in place until the outermost raise ends, so its indices stay valid
            // and the handler being called is not destroyed under it.
            handlers[i]->removed = true;
            removedDuringRaise = true;
        } else {
            handlers.erase(handlers.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return true;
    }

    void Compact() {
        std::erase_if(handlers, [](const std::unique_ptr<Entry>& e) { return !e->Live(); });
        removedDuringRaise = false;
    }

    std::vector<std::unique_ptr<Entry>> handlers;
    size_t pruneAt = 16;  ///< size at which the next tied subscription first drops gone owners
    int raiseDepth = 0;
    bool removedDuringRaise = false;
};

}  // namespace arena
