/*
 * Launches damage entities, steers them through the physics steps and turns their first effective
 * touch into damage. InstantiateNewEntity resolves a template, StartOf works out the common start,
 * and Launch takes a pooled entity or clones one and fills in its attack data. The first hook to
 * run begins the life time, OnPhysicsStep then sets the velocity, and OnTriggerEnter decides
 * whether a touch ends the flight. Ending is deferred: Release only marks the entity, and the
 * pool's end-of-frame pass calls FinishRelease, which parks or destroys it. The lifeBegun,
 * tracked, releasing, released and parked flags carry that order, so a reused entity must have
 * them all cleared before it flies again.
 */
#include "src/combat/damage_entity.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/base/random.h"
#include "engine/base/time.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_manager.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/audio/audio_manager.h"
#include "src/catalog/game_instance.h"
#include "src/combat/character_entity.h"
#include "src/combat/damage_entity_pool.h"
#include "src/combat/gameplay_manager.h"
#include "src/combat/pickup_entity.h"
#include "src/combat/power_up_entity.h"
#include "src/match/op_msgs.h"

namespace arena {

ARENA_REGISTER(DamageEntity)

namespace {

// Used only when there is no GameInstance; the mask is then 1 << 8 = 256.
constexpr int kDefaultCharacterLayer = 8;

// One list for the whole process, shared by all entities and extended by PassThrough. Being a
// function-local static, it is built at first use, so a PassThrough call made during static
// initialisation still finds it ready.
std::vector<const TypeInfo*>& PassThroughTypes() {
    static std::vector<const TypeInfo*> types{&DamageEntity::StaticType(), &PickupEntity::StaticType(),
                                              &PowerUpEntity::StaticType()};
    return types;
}

/// Impacts pass through these.
bool IsPassThrough(const SceneObject& object) {
    // Only the touched object's own components count, not its parents', unlike the character
    // lookup in OnTriggerEnter. A collider on a child of a pickup is therefore not passed through
    // unless that child carries a listed type itself.
    for (const auto& component : object.Components()) {
        for (const TypeInfo* type : PassThroughTypes())
            if (component->GetType().IsA(*type)) return true;
    }
    return false;
}

bool ServerActive() {
    const NetManager* manager = NetManager::Singleton();
    return manager && manager->IsServerActive();
}

}  // namespace

uint32_t CharacterLayerMask() {
    if (const GameInstance* catalog = GameInstance::Singleton()) return catalog->CharacterLayerMask();
    return 1u << kDefaultCharacterLayer;
}

// Cloning and the pool's reuse both copy the fields described here. A template setting missing
// from this list would keep its old value in a reused entity. The per-flight fields are left out
// on purpose of launch order: Launch and ResetLaunchState set them.
void DamageEntity::Describe(Fields<DamageEntity>& f) {
    f("spawnEffectTemplate", &DamageEntity::spawnEffectTemplate);
    f("explodeEffectTemplate", &DamageEntity::explodeEffectTemplate);
    f("hitEffectTemplate", &DamageEntity::hitEffectTemplate);
    f("hitFx", &DamageEntity::hitFx)("radius", &DamageEntity::radius)("lifeTime", &DamageEntity::lifeTime);
    f("spawnForwardOffset", &DamageEntity::spawnForwardOffset)("speed", &DamageEntity::speed);
    f("relateToAttacker", &DamageEntity::relateToAttacker)("weaponDamage", &DamageEntity::weaponDamage);
}

void DamageEntity::PassThrough(const TypeInfo& type) {
    auto& types = PassThroughTypes();
    if (std::find(types.begin(), types.end(), &type) == types.end()) types.push_back(&type);
}

// A successful lookup is kept in the reference; a failed one is not remembered, so an attacker
// that appears after the launch is found by a later call.
CharacterEntity* DamageEntity::Attacker() {
    if (!attacker && attackerNetId != EmptyNetId) {
        if (const NetManager* manager = NetManager::Singleton())
            if (NetIdentity* identity = manager->FindObject(attackerNetId))
                attacker = Ref<CharacterEntity>(identity->GetComponent<CharacterEntity>());
    }
    return attacker.Get();
}

void DamageEntity::InitAttackData(bool leftHand, NetId attackerId, float pitch, float yaw) {
    isLeftHandWeapon = leftHand;
    attackerNetId = attackerId;
    addRotationX = pitch;
    addRotationY = yaw;
    // The cached attacker has to go before InitTransform, which calls Attacker() and would
    // otherwise attach the entity to the previous one.
    attacker.Reset();
    InitTransform();
}

Transform* DamageEntity::LaunchPoint() {
    CharacterEntity* a = Attacker();
    if (!a) return nullptr;
    Transform* point = a->GetDamageLaunchTransform(isLeftHandWeapon);
    // A character without a launch transform for this hand serves as its own launch point, so the
    // result is null only without an attacker.
    return point ? point : &a->GetTransform();
}

Quaternion DamageEntity::AttachedRotation(const CharacterEntity& a) const {
    return Quaternion::Euler(a.GetTransform().EulerAngles() + Vector3{addRotationX, addRotationY, 0});
}

void DamageEntity::InitTransform() {
    CharacterEntity* a = Attacker();
    // A free-flying entity keeps the pose Launch gave it. An attached one whose attacker is not
    // found yet also stays put, and OnPhysicsStep tries the parenting again.
    if (!a || !relateToAttacker) return;
    GetTransform().SetParent(LaunchPoint(), true);
    GetTransform().SetRotation(AttachedRotation(*a));
}

// With speed 300 the entity moves 30 units per second along its forward axis.
Vector3 DamageEntity::GetForwardVelocity() const {
    return GetTransform().Forward() * (speed * 0.1f);
}

// With speed 300, lifeTime 2 and radius 4 this gives 60 + 2 = 62.
float DamageEntity::GetAttackRange() const {
    return speed * lifeTime * 0.1f + radius * 0.5f;
}

int32_t DamageEntity::RollDamage(const CharacterEntity& a) const {
    const float d = static_cast<float>(weaponDamage);
    const float r = a.TotalWeaponDamageRate();
    // The scene's tuning; its defaults when a test scene has no manager.
    const GameplayManager* g = GameplayManager::Singleton();
    const float v = g ? Random::Range(g->minAttackVaryRate, g->maxAttackVaryRate)
                      : Random::Range(GameplayManager::kDefaultMinAttackVaryRate, GameplayManager::kDefaultMaxAttackVaryRate);
    // Rounds up, so fractions favour the attacker: d = 10, r = 1.5 and v = 0.25 give 15 + 3.75 =
    // 18.75, dealt as 19.
    return static_cast<int32_t>(std::ceil(r * d + r * d * v));
}

DamageEntity* DamageEntity::InstantiateNewEntity(const OpMsgCharacterAttack& m) {
    return InstantiateNewEntity(m.weaponId, m.isLeftHandWeapon, m.position, m.direction, m.attackerNetId,
                                m.addRotationX, m.addRotationY);
}

DamageEntity* DamageEntity::InstantiateNewEntity(const std::string& weaponId, bool isLeftHandWeapon,
                                                 Vector3 position, Vector3 direction, NetId attackerNetId,
                                                 float addRotationX, float addRotationY) {
    const WeaponData* weapon = GameInstance::GetWeapon(weaponId);
    if (!weapon) return nullptr;
    const SceneObject* templ = weapon->damageTemplate.Get();
    // A weapon without a template, or a template without this component, passes null on, and the
    // overload below returns null for it.
    return InstantiateNewEntity(templ ? templ->GetComponent<DamageEntity>() : nullptr, isLeftHandWeapon,
                                position, direction, attackerNetId, addRotationX, addRotationY);
}

DamageEntity* DamageEntity::InstantiateNewEntity(const DamageEntity* templ, bool isLeftHandWeapon,
                                                 Vector3 position, Vector3 direction, NetId attackerNetId,
                                                 float addRotationX, float addRotationY) {
    if (!templ) return nullptr;
    return Launch(*templ, StartOf(*templ, isLeftHandWeapon, position, direction, attackerNetId),
                  isLeftHandWeapon, attackerNetId, addRotationX, addRotationY);
}

DamageEntity::LaunchStart DamageEntity::StartOf(const DamageEntity& templ, bool isLeftHandWeapon,
                                                Vector3 position, Vector3 direction, NetId attackerNetId) {
    LaunchStart start;
    start.position = position;
    if (const NetManager* manager = NetManager::Singleton()) {
        if (NetIdentity* identity = manager->FindObject(attackerNetId)) {
            if (CharacterEntity* a = identity->GetComponent<CharacterEntity>()) {
                const Transform* point = a->GetDamageLaunchTransform(isLeftHandWeapon);
                // The attacker's current launch point replaces the given position, which remains
                // in use only when the attacker is not found. The offset follows the character's
                // forward axis, not the launch direction.
                start.position = (point ? point : &a->GetTransform())->Position() +
                                 a->GetTransform().Forward() * templ.spawnForwardOffset;
                start.attacker = a;
            }
        }
    }
    // A zero vector has no direction to look along, so it gets the identity rotation.
    const Quaternion look = direction.SqrMagnitude() > 0 ? Quaternion::LookRotation(direction, Vector3::Up())
                                                         : Quaternion::Identity();
    start.lookAngles = look.EulerAngles();
    return start;
}

DamageEntity* DamageEntity::Launch(const DamageEntity& templ, const LaunchStart& start, bool isLeftHandWeapon,
                                   NetId attackerNetId, float addRotationX, float addRotationY) {
    // The angles are added as Euler components: look angles (0, 90, 0) with an added pitch of -5
    // and yaw of 10 face (-5, 100, 0). An attached entity has this replaced in InitTransform.
    const Quaternion rotation = Quaternion::Euler(start.lookAngles + Vector3{addRotationX, addRotationY, 0});
    // Take returns null when no idle entity of this template can be reused yet, and a fresh clone
    // is made instead.
    DamageEntity* entity = DamageEntityPool::Take(templ, start.position, rotation);
    if (!entity) entity = World::Get().Clone(templ, start.position, rotation);
    // The pool files the entity under this template; without it Put refuses and the entity is
    // destroyed after its flight.
    entity->source = Ref<const DamageEntity>(&templ);
    entity->attackerNetId = attackerNetId;
    entity->isLeftHandWeapon = isLeftHandWeapon;
    entity->addRotationX = addRotationX;
    entity->addRotationY = addRotationY;
    entity->attacker = Ref<CharacterEntity>(start.attacker);  // what Attacker() would look up
    // Needs the attacker, hand and added angles set above, since it parents and turns an attached
    // entity by them.
    entity->InitTransform();
    entity->Object().SetActive(true);
    return entity;
}

void DamageEntity::OnCreate() {
    PrepareForFlight();
}

void DamageEntity::PrepareForFlight() {
    // The catalog's layer, on which damage entities never touch each other. Templates authored on
    // it (the shipped ones are) change nothing here; any other is moved there at the next step.
    if (const GameInstance* catalog = GameInstance::Singleton())
        if (catalog->damageEntityLayer >= 0 && catalog->damageEntityLayer < Physics::kLayerCount)
            Object().SetLayer(catalog->damageEntityLayer);
    // The first collider and body, as GetComponent finds them, by the described type: a reused
    // entity comes here at every launch.
    Collider* collider = nullptr;
    Rigidbody* body = nullptr;
    for (const auto& c : Object().Components()) {
        if (!collider && c->GetType().IsA(Collider::StaticType())) collider = static_cast<Collider*>(c.get());
        if (!body && c->GetType().IsA(Rigidbody::StaticType())) body = static_cast<Rigidbody*>(c.get());
    }
    // Impacts arrive through OnTriggerEnter, so the collider must be a trigger even if the
    // template's is solid.
    if (collider) collider->SetIsTrigger(true);
    if (tempRigidbody.Get() != body) tempRigidbody = Ref<Rigidbody>(body);
}

// Called by the pool after it has copied the template's described fields; this clears what that
// copy does not cover. Any new per-flight field needs its reset here, or it leaks from one flight
// into the next.
void DamageEntity::ResetLaunchState() {
    isDead = false;
    isLeftHandWeapon = false;
    attackerNetId = EmptyNetId;
    addRotationX = 0;
    addRotationY = 0;
    attacker.Reset();
    expireAt = 0;
    lifeBegun = false;
    tracked = false;
    releasing = false;
    released = false;
    parked = false;
    // Comes after the pool's copy, which has put the template's own layer back on the object.
    PrepareForFlight();
}

void DamageEntity::OnStart() {
    if (!lifeBegun) BeginLife();
}

// A reused entity has started before, so it gets no OnStart: its first hook stands for it. That
// is where a new one's OnStart would come (before the first physics step after the launch, or in
// the frame), except for a launch from inside another component's OnFrame, where a reused one may
// begin one frame earlier.
void DamageEntity::OnFrame() {
    if (!lifeBegun && !parked) BeginLife();
}

void DamageEntity::OnLateFrame() {
    if (!lifeBegun && !parked) BeginLife();
}

// Runs once per flight, guarded by lifeBegun in each caller. A negative lifeTime counts as zero:
// begun at 12.5 s, a lifeTime of 2 expires at 14.5 s and one of -1 at 12.5 s, which the next
// end-of-frame pass picks up.
void DamageEntity::BeginLife() {
    lifeBegun = true;
    // As a destruction delayed by lifeTime: due once the game time reaches this.
    expireAt = Time::TimeSinceStart() + std::max(0.0f, lifeTime);
    // A touch may come before the first hook, in which case Release has already tracked the
    // entity; the flag keeps it from entering the pool's list twice.
    if (!tracked) {
        tracked = true;
        DamageEntityPool::Track(*this);
    }
}

void DamageEntity::Release() {
    releasing = true;
    if (!tracked) {
        tracked = true;
        DamageEntityPool::Track(*this);
    }
}

void DamageEntity::FinishRelease() {
    releasing = false;
    released = true;
    // isDead is set by wall impacts as well as by hits on characters, so this effect is left to
    // entities whose time ran out.
    if (!isDead) EffectEntity::PlayEffect(explodeEffectTemplate, GetTransform());
    // Put refuses when the idle list is full, the template is gone or the object is inactive. The
    // destruction that follows runs OnDestroy, where the released flag set above prevents a second
    // explosion effect.
    if (!DamageEntityPool::Put(*this)) World::Get().Destroy(&Object());
}

void DamageEntity::OnPhysicsStep() {
    Rigidbody* body = tempRigidbody.Get();
    if (parked) {
        if (body) body->SetVelocity({});  // gravity would have it fall for ever
        return;
    }
    if (!lifeBegun) BeginLife();
    CharacterEntity* a = Attacker();
    if (a && relateToAttacker) {
        // Catches up on the parenting when the attacker was unknown at the launch.
        if (!GetTransform().Parent()) GetTransform().SetParent(LaunchPoint(), true);
        GetTransform().SetRotation(AttachedRotation(*a));
        if (body) {
            const Rigidbody* attackerBody = a->TempRigidbody();
            // The attacker's own velocity is added so that the body keeps up with a moving
            // character.
            body->SetVelocity((attackerBody ? attackerBody->Velocity() : Vector3{}) + GetForwardVelocity());
        }
        return;
    }
    // Written anew every step, so gravity or drag cannot build up over the flight. An attached
    // entity whose attacker is not found also moves this way.
    if (body) body->SetVelocity(GetForwardVelocity());
}

void DamageEntity::OnTriggerEnter(Collider& other) {
    if (isDead || parked) return;  // leaves at the end of the frame; later touches of this frame do nothing
    if (IsPassThrough(other.Object())) return;
    CharacterEntity* target = other.Object().GetComponentInParent<CharacterEntity>();
    if (target && target->GetNetId() == attackerNetId) return;

    bool hit = false;
    // Set on clients too, although ApplyDamage does nothing there: their copies must stop and
    // sound like the server's.
    if (target && target->Hp() > 0) {
        ApplyDamage(*target);
        hit = true;
    }
    if (radius > 0) {
        // The pointers stay valid: damage destroys nothing before the end of the frame.
        static std::vector<Collider*> found;
        Physics::OverlapSphere(GetTransform().Position(), radius, found, CharacterLayerMask());
        for (Collider* c : found) {
            CharacterEntity* splashed = c->Object().GetComponentInParent<CharacterEntity>();
            // The touched character is skipped because it was either damaged above or is dead.
            if (!splashed || splashed == target || splashed->GetNetId() == attackerNetId || splashed->Hp() <= 0)
                continue;
            ApplyDamage(*splashed);
            hit = true;
        }
    }
    // A dead character alone does not stop the entity, but one with a living character inside the
    // radius does, because the splash has set hit. A wall leaves target null and always ends the
    // flight.
    if (target && !hit) return;  // touched only dead characters: keeps flying

    if (hit) PlayHitSound();
    // Set at once, while the object stays until the end of the frame, so further touches in
    // between are ignored.
    isDead = true;
    Release();
}

void DamageEntity::PlayHitSound() {
    if (hitFx.empty()) return;
    const AudioManager* audio = AudioManager::Singleton();
    if (!audio) return;
    const int count = static_cast<int>(hitFx.size());
    const int index = count == 1 ? 0 : Random::Range(0, count - 1);
    AudioSource::PlayClipAtPoint(hitFx[static_cast<size_t>(index)], GetTransform().Position(),
                                 AudioManager::GetVolumeLevel(audio->sfxVolumeSetting.id));
}

void DamageEntity::ApplyDamage(CharacterEntity& target) {
    if (!ServerActive()) return;
    CharacterEntity* a = Attacker();
    // If the attacker has left, the impact still ends the flight but deals no damage.
    if (!a) return;
    DealDamage(target, *a, RollDamage(*a));
}

void DamageEntity::DealDamage(CharacterEntity& target, CharacterEntity& a, int32_t damage) {
    target.ReceiveDamage(&a, damage);
}

void DamageEntity::OnDestroy() {
    // Destroyed while flying (a scene load, its attacker's object); a released one has played it.
    if (!isDead && !released) EffectEntity::PlayEffect(explodeEffectTemplate, GetTransform());
}

}  // namespace arena
