#pragma once
// PowerUpEntity: restores hit points and armour, grants experience and can credit currency, taken
// by walking into its trigger. The server grants the stats; the taking player's own device credits
// the currency to its saved balance. A taken power-up vanishes at once, is destroyed DestroyDelay
// seconds later and is always replaced at a new random power-up position.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/net_behaviour.h"
#include "engine/scene/template_ref.h"
#include "src/data/in_game_currency.h"

namespace arena {

class CharacterEntity;
class EffectEntity;

class PowerUpEntity : public NetBehaviour {
    ARENA_OBJECT(PowerUpEntity, NetBehaviour)
public:
    static constexpr float DestroyDelay = 1.0f;  ///< seconds between being taken and being removed

    std::string templateName;                ///< the template it was cloned from; set by the gameplay manager
    int32_t hp = 0;                          ///< before the taker's hit-point recovery rate
    int32_t armor = 0;                       ///< before the taker's armour recovery rate
    int32_t exp = 0;                         ///< before the taker's experience rate
    std::vector<InGameCurrency> currencies;  ///< credited on the taking player's device
    TemplateRef<EffectEntity> powerUpEffect;  ///< played at the taker when taken
    bool isDead = false;                      ///< taken on this process; later contacts are ignored

    static void Describe(Fields<PowerUpEntity>& f);

protected:
    void OnCreate() override;
    void OnTriggerEnter(Collider& other) override;

private:
    TimedRoutine DestroyRoutine();
};

}  // namespace arena
