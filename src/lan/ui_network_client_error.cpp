/*
 * Keeps one instance alive across scene loads and opens a dialog when the client reports that the
 * room is full. The first instance created claims a static slot and subscribes to client errors.
 */
#include "src/lan/ui_network_client_error.h"

#include "engine/scene/ref_fields.h"
#include "engine/scene/world.h"
#include "src/core/static_reset.h"
#include "src/match/base_network_game_manager.h"
#include "src/ui/ui_message_dialog.h"

namespace arena {

void UINetworkClientError::Describe(Fields<UINetworkClientError>& f) {
    f("messageDialog", &UINetworkClientError::messageDialog);
    f("roomFullMessage", &UINetworkClientError::roomFullMessage);
}

ARENA_REGISTER(UINetworkClientError)

namespace {

// Being local to the function, the reference is built on first use, whatever the order of static
// initialisation.
Ref<UINetworkClientError>& Slot() {
    static Ref<UINetworkClientError> slot;
    return slot;
}

// The constant exists only for its initialiser, which registers the slot's reset.
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { Slot().Reset(); });

}  // namespace

UINetworkClientError* UINetworkClientError::Singleton() {
    return Slot().Get();
}

void UINetworkClientError::OnCreate() {
    // Returns before subscribing, so a duplicate cannot show the message twice.
    if (Singleton() && Singleton() != this) {
        World::Get().Destroy(&Object());
        return;
    }
    // Scene loads keep a whole tree by its root: out of a menu's canvas, it keeps only itself.
    if (GetTransform().Parent()) GetTransform().SetParent(nullptr, false);
    Object().SetSurviveSceneLoads();
    Slot().Reset(this);
    BaseNetworkGameManager::onClientError().Add(this, &UINetworkClientError::OnClientError);
}

void UINetworkClientError::OnClientError(int32_t error) {
    // An empty message turns the dialog off.
    if (error != kRoomFullCode || roomFullMessage.empty()) return;
    if (UIMessageDialog* dialog = messageDialog.Get()) dialog->Show(roomFullMessage);
}

}  // namespace arena
