#pragma once
// UISavedInGameCurrency: feeds the UIInGameCurrency on its object the live balance of one
// currency from the store, every frame.

#include <string>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class UIInGameCurrency;

class UISavedInGameCurrency : public SceneComponent {
    ARENA_OBJECT(UISavedInGameCurrency, SceneComponent)
public:
    std::string currencyId;
    Ref<UIInGameCurrency> uiInGameCurrency;  ///< found on this object when created

    static void Describe(Fields<UISavedInGameCurrency>& f);

protected:
    void OnCreate() override;
    void OnFrame() override;
};

}  // namespace arena
