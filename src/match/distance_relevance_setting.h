#pragma once
// DistanceRelevanceSetting: a large map's relevance, placed in its scene. While the scene runs, the
// network manager's server sends each client only the replicated objects near that client's own
// characters (NetDistanceRelevance: other characters, pickups and power-ups); objects flagged
// NetIdentity::alwaysRelevant (the map's gameplay manager) and each client's own objects still go
// to everyone who needs them. Maps without one keep "everything to everyone".

#include "engine/net/net_relevance.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class NetManager;

class DistanceRelevanceSetting : public SceneComponent {
    ARENA_OBJECT(DistanceRelevanceSetting, SceneComponent)
public:
    float radius = 60;     ///< metres from a client's character within which it has an object
    float hysteresis = 5;  ///< metres beyond the radius before an object the client has goes

    static void Describe(Fields<DistanceRelevanceSetting>& f);

    /// The manager whose relevance this setting decides now; null before one exists.
    NetManager* Installed() const { return installed.Get(); }

protected:
    void OnEnable() override;
    /// The network manager may come after the scene (a test's, or one created later).
    void OnFrame() override;
    void OnDisable() override;

private:
    void Install();

    Ref<NetManager> installed;
};

}  // namespace arena
