#pragma once
// Ref<T>: a non-owning handle to a scene object, transform or component that reads as empty once
// its target is destroyed. Registries, caches and reference fields hold these; raw pointers live
// for one call only.

#include <memory>
#include <type_traits>

namespace arena {

/// Shared by an object and everything that refers to it; dies with the object.
struct LifeToken {};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { Reset(target); }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr(other.ptr), life(other.life) {}

    void Reset(T* target = nullptr) {
        ptr = target;
        life = target ? std::weak_ptr<LifeToken>(target->Life()) : std::weak_ptr<LifeToken>();
    }
    /// The target, or null once it has been destroyed.
    T* Get() const { return life.expired() ? nullptr : ptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    /// True when the handle was never set (a destroyed target is not "unset").
    bool IsUnset() const { return ptr == nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    template <typename U>
    friend class Ref;
    T* ptr = nullptr;
    std::weak_ptr<LifeToken> life;
};

}  // namespace arena
