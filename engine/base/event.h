#pragma once
// Multicast event: a list of handlers called in the order they were added.
//
// Handlers may add and remove subscriptions, their own included, while the event is being
// raised. A raise calls the handlers that were subscribed when it started; one removed during
// the raise before its turn is skipped, and one added during the raise waits for the next
// raise. Nested raises of the same event are allowed. A handler must not destroy the event
// it is called from. Main thread only, like the rest of the engine.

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

    /// Subscribes obj->method (a method of T or of a base of T). obj must stay alive until
    /// removed: components remove their handlers when they are destroyed.
    template <typename T, typename C>
    requires std::is_base_of_v<C, T> Subscription Add(T* obj, void (C::*method)(Args...)) {
        C* target = obj;
        return Push([target, method](Args... args) { (target->*method)(args...); },
                    detail::HandlerKey::Make(target, method));
    }
    template <typename T, typename C>
    requires std::is_base_of_v<C, T> Subscription Add(const T* obj, void (C::*method)(Args...) const) {
        const C* target = obj;
        return Push([target, method](Args... args) { (target->*method)(args...); },
                    detail::HandlerKey::Make(target, method));
    }

    Subscription Add(void (*fn)(Args...)) { return Push(fn, detail::HandlerKey::Make(nullptr, fn)); }

    /// Removes the subscription of the token; false when it is not (or no longer) here.
    bool Remove(Subscription token) {
        if (!token) return false;
        for (size_t i = handlers.size(); i-- > 0;) {
            if (handlers[i]->id == token.id && !handlers[i]->removed) return Erase(i);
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
            if (!entry->removed) entry->handler(args...);
        }
    }
    void operator()(Args... args) { Raise(args...); }

    /// Removes every subscription (handlers of a raise in progress that have not run are skipped).
    void Clear() {
        if (raiseDepth > 0) {
            for (auto& h : handlers) h->removed = true;
            removedDuringRaise = true;
            live = 0;
        } else {
            handlers.clear();
            live = 0;
        }
    }

    /// Number of subscriptions.
    int Count() const { return live; }
    bool Empty() const { return live == 0; }

private:
    struct Entry {
        uint64_t id;
        Handler handler;
        detail::HandlerKey key;
        bool removed = false;
    };

    Subscription Push(Handler handler, detail::HandlerKey key) {
        const uint64_t id = detail::nextSubscriptionId.fetch_add(1, std::memory_order_relaxed);
        handlers.push_back(std::make_unique<Entry>(Entry{id, std::move(handler), key}));
        ++live;
        return Subscription(id);
    }

    bool RemoveKey(const detail::HandlerKey& key) {
        for (size_t i = handlers.size(); i-- > 0;) {
            if (!handlers[i]->removed && handlers[i]->key == key) return Erase(i);
        }
        return false;
    }

    bool Erase(size_t i) {
        --live;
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
        std::erase_if(handlers, [](const std::unique_ptr<Entry>& e) { return e->removed; });
        removedDuringRaise = false;
    }

    std::vector<std::unique_ptr<Entry>> handlers;
    int live = 0;
    int raiseDepth = 0;
    bool removedDuringRaise = false;
};

}  // namespace arena
