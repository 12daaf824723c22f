#pragma once
// UINetworkClientError: the process's one watcher of the client's connection errors. A join
// refused because the host is full (code 4) shows the room-full message in its dialog; other
// codes are left to whoever else follows the errors.

#include <cstdint>
#include <string>

#include "engine/base/event.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class UIMessageDialog;

class UINetworkClientError : public SceneComponent {
    ARENA_OBJECT(UINetworkClientError, SceneComponent)
public:
    /// The disconnect reason of a host without a free connection.
    static constexpr int32_t kRoomFullCode = 4;

    Ref<UIMessageDialog> messageDialog;
    std::string roomFullMessage = "The room is full, try another room.";

    /// The live instance; null when there is none.
    static UINetworkClientError* Singleton();

    void OnClientError(int32_t error);

    static void Describe(Fields<UINetworkClientError>& f);

protected:
    /// A second instance destroys its object; the first survives scene loads and follows the errors.
    void OnCreate() override;
};

}  // namespace arena
