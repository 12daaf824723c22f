#pragma once
// TemplateRef<T>: an authored template ("$Name" in asset files) whose root carries a T (or is the
// object itself when T is SceneObject). Cloned at run time; the name is the template's id.

#include <string>

#include "engine/scene/ref.h"

namespace arena {

class SceneObject;

template <typename T>
class TemplateRef {
public:
    TemplateRef() = default;
    TemplateRef(T* root, std::string templateName) : target(root), name(std::move(templateName)) {}

    T* Get() const { return target.Get(); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    /// The template's id (its file name without extension); empty when not set.
    const std::string& Name() const { return name; }

    friend bool operator==(const TemplateRef& a, const TemplateRef& b) { return a.Get() == b.Get(); }

private:
    Ref<T> target;
    std::string name;
};

}  // namespace arena
