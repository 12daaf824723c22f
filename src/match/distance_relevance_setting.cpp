#include "src/match/distance_relevance_setting.h"

#include "engine/net/net_manager.h"
#include "engine/scene/ref_fields.h"

namespace arena {

void DistanceRelevanceSetting::Describe(Fields<DistanceRelevanceSetting>& f) {
    f("radius", &DistanceRelevanceSetting::radius)("hysteresis", &DistanceRelevanceSetting::hysteresis);
}

ARENA_REGISTER(DistanceRelevanceSetting)

void DistanceRelevanceSetting::OnEnable() {
    Install();
}

void DistanceRelevanceSetting::OnFrame() {
    if (!installed) Install();
}

void DistanceRelevanceSetting::OnDisable() {
    // The manager outlives the scene; the next map must not inherit this one's policy.
    if (NetManager* manager = installed.Get()) manager->relevance = nullptr;
    installed.Reset();
}

void DistanceRelevanceSetting::Install() {
    NetManager* manager = NetManager::Singleton();
    if (manager == nullptr) return;
    // Only a server asks the hook; a client keeping it costs nothing.
    manager->relevance = NetDistanceRelevance{radius, hysteresis};
    installed = manager;
}

}  // namespace arena
