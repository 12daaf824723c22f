// CharacterEntity: the local player's input, movement, facing, jumping, dashing and the animator
// parameters every process writes.

#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "engine/anim/animator.h"
#include "engine/app/application.h"
#include "engine/base/time.h"
#include "engine/input/input.h"
#include "engine/net/net_transform.h"
#include "engine/physics/contact.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/ui/event_system.h"
#include "src/combat/character_entity.h"
#include "src/combat/character_model.h"
#include "src/combat/gameplay_manager.h"
#include "src/data/weapon_data.h"
#include "src/input/input_manager.h"

namespace arena {

namespace {

/// Highest vertical speed an owner's pose may show: falls (a drop from the spawner) are fast, and
/// refusing them would pin a falling player in the air. Horizontal speed stays bound tightly.
constexpr float kMaxPoseFallSpeed = 30.0f;

/// Share of a dash by which the owner's next dash may reach the server early (see OnCmdDash).
constexpr float kDashArrivalSlack = 0.25f;

bool AttackAllowed(CharacterEntity& character) {
    GameplayManager* gameplay = GameplayManager::Singleton();
    return gameplay == nullptr || gameplay->CanAttack(character);
}

// Written every frame: by id, not by name.
const int kIsDead = Animator::ParameterId("IsDead");
const int kJumpSpeed = Animator::ParameterId("JumpSpeed");
const int kMoveSpeed = Animator::ParameterId("MoveSpeed");
const int kIsGround = Animator::ParameterId("IsGround");
const int kIsDash = Animator::ParameterId("IsDash");
const int kWeaponAnimId = Animator::ParameterId("WeaponAnimId");
const int kDoAction = Animator::ParameterId("DoAction");
const int kIsIdle = Animator::ParameterId("IsIdle");

}  // namespace

void CharacterEntity::UpdateAnimation() {
    CharacterModel* model = characterModel.Get();
    Animator* animator = model != nullptr ? model->TempAnimator() : nullptr;
    if (animator == nullptr) return;
    if (hp <= 0) {
        animator->SetBool(kIsDead, true);
        animator->SetFloat(kJumpSpeed, 0);
        animator->SetFloat(kMoveSpeed, 0);
        animator->SetBool(kIsGround, true);
        animator->SetBool(kIsDash, false);
    } else {
        const Rigidbody* body = TempRigidbody();
        const Vector3 velocity = body != nullptr ? body->Velocity() : Vector3{};
        animator->SetBool(kIsDead, false);
        animator->SetFloat(kJumpSpeed, velocity.y);
        animator->SetFloat(kMoveSpeed, Vector3{velocity.x, 0, velocity.z}.Magnitude());
        animator->SetBool(kIsGround, std::abs(velocity.y) < 0.5f);
        animator->SetBool(kIsDash, motionState.isDashing);
    }
    if (const WeaponData* weapon = GetWeaponData()) animator->SetInteger(kWeaponAnimId, weapon->weaponAnimId);
    const bool busy = animator->GetBool(kIsDead) || animator->GetBool(kDoAction);
    animator->SetBool(kIsIdle, !busy && animator->GetBool(kIsGround));
    if (attackingActionId >= 0 && !attackState.isPlayingAttackAnim)
        attackState.attackRoutine = StartRoutine(AttackRoutine(attackingActionId));
}

void CharacterEntity::UpdateInput() {
    if (!IsLocalPlayer() || hp <= 0) return;
    // Typing in chat must not also walk, shoot or switch weapons.
    const bool canControl = !EventSystem::IsTextInputFocused();
    isMobileInput = Application::IsMobilePlatform();
    InputManager::useMobileInputOnNonMobile = isMobileInput;
    // On desktop a click on a button is not a shot; on-screen sticks fire on purpose.
    const bool canAttack = isMobileInput || !EventSystem::IsPointerOverUi();

    inputMove = Vector2::Zero();
    inputDirection = Vector2::Zero();
    inputAttack = false;
    if (!canControl) return;

    inputMove = {InputManager::GetAxis("Horizontal", false), InputManager::GetAxis("Vertical", false)};
    if (!inputJump)
        inputJump = InputManager::GetButtonDown("Jump") && motionState.isGround && !motionState.isDashing;

    if (!motionState.isDashing) {
        if (isMobileInput) {
            inputDirection = {InputManager::GetAxis("Mouse X", false), InputManager::GetAxis("Mouse Y", false)};
            if (canAttack) inputAttack = inputDirection != Vector2::Zero();
        } else {
            if (const Camera* camera = targetCamera.Get()) inputDirection = PointerAim(*camera);
            if (canAttack) inputAttack = InputManager::GetButton("Fire1");
        }

        if (InputManager::GetButtonDown("Reload")) Reload();
        const GameplayManager* gameplay = GameplayManager::Singleton();
        if (gameplay != nullptr && gameplay->autoReload) {
            const EquippedWeapon slot = CurrentEquippedWeapon();
            if (slot.currentAmmo == 0 && slot.CanReload()) Reload();
        }

        motionState.isDashing = InputManager::GetButtonDown("Dash") && motionState.isGround;
        if (motionState.isDashing) {
            inputAttack = false;
            const Vector3 forward = TempTransform().Forward();
            motionState.dashInputMove = Vector2{forward.x, forward.z}.Normalized();
            motionState.dashingTime = static_cast<float>(Time::UnscaledTime());
            CmdDash();
        }
    }

    if (Input::GetKeyDown(KeyCode::Alpha1)) CmdChangeWeapon(0);
    if (Input::GetKeyDown(KeyCode::Alpha2)) CmdChangeWeapon(1);
    if (Input::GetKeyDown(KeyCode::Alpha3)) CmdChangeWeapon(2);
}

Vector2 CharacterEntity::PointerAim(const Camera& camera) {
    // The pointer's way on screen is not the way on the ground under a tilted camera: aim at the
    // point the pointer shows, where its ray meets the plane the shots fly in.
    const Vector3 self = TempTransform().Position();
    const float shotHeight = GetDamageLaunchTransform(false)->Position().y;
    const Ray ray = camera.ScreenPointToRay(InputManager::MousePosition());
    const std::optional<Vector3> aimed = ray.PointAtHeight(shotHeight);
    // Above the horizon the ray never comes down: face the way it looks.
    const Vector2 way = aimed ? (*aimed - self).XZ() : ray.direction.XZ();
    // Rotate adds the camera's yaw back.
    const float cameraYaw = camera.GetTransform().EulerAngles().y;
    return (Quaternion::Euler(0, -cameraYaw, 0) * way.ToXZ()).XZ().Normalized();
}

float CharacterEntity::GetMoveSpeed() const {
    return static_cast<float>(TotalMoveSpeed()) * GameplayManager::REAL_MOVE_SPEED_RATE;
}

void CharacterEntity::Move(Vector3 direction) {
    if (direction.Magnitude() == 0) return;
    Rigidbody* body = TempRigidbody();
    if (body == nullptr) return;
    // Only longer inputs are cut to unit length, so a half-pushed stick walks at half speed.
    if (direction.Magnitude() > 1) direction = direction.Normalized();
    float speed = GetMoveSpeed();
    if (motionState.isDashing) speed *= dashMoveSpeedMultiplier;
    Vector3 change = direction * speed - body->Velocity();
    change.x = std::clamp(change.x, -speed, speed);
    change.z = std::clamp(change.z, -speed, speed);
    change.y = 0;  // gravity and jumps own the vertical speed
    body->AddVelocityChange(change);
}

void CharacterEntity::UpdateMovements() {
    if (!IsLocalPlayer() || hp <= 0) return;
    const Vector3 moveDirection{inputMove.x, 0, inputMove.y};
    const Vector3 dashDirection{motionState.dashInputMove.x, 0, motionState.dashInputMove.y};
    Move(motionState.isDashing ? dashDirection : moveDirection);
    // Aim wins over movement for facing: the second call overrides the first when aiming.
    Rotate(motionState.isDashing ? motionState.dashInputMove : inputMove);
    Rotate(motionState.isDashing ? motionState.dashInputMove : inputDirection);

    if (inputAttack && AttackAllowed(*this))
        Attack();
    else
        StopAttack();

    if (motionState.isGround && inputJump) {
        if (Rigidbody* body = TempRigidbody()) {
            const Vector3 velocity = body->Velocity();
            body->SetVelocity({velocity.x, CalculateJumpVerticalSpeed(), velocity.z});
        }
        motionState.isGround = false;
        inputJump = false;
    }
}

void CharacterEntity::Rotate(Vector2 direction) {
    if (direction.Magnitude() == 0) return;
    // Yaw of a look towards (x, 0, y): 0 = screen up (+z), 90 = screen right (+x).
    float inputYaw = std::atan2(direction.x, direction.y) * 180.0f / static_cast<float>(M_PI);
    if (inputYaw < 0) inputYaw += 360.0f;
    const Camera* camera = targetCamera.Get();
    const float cameraYaw = camera != nullptr ? camera->GetTransform().EulerAngles().y : 0.0f;
    const float yaw = std::trunc(inputYaw + cameraYaw);
    TempTransform().SetRotation(Quaternion::Euler(0, yaw, 0));
}

float CharacterEntity::CalculateJumpVerticalSpeed() const {
    return std::sqrt(2.0f * jumpHeight * -Physics::Gravity().y);
}

void CharacterEntity::OnCollisionBegin(const Contact& contact) {
    if (!motionState.isGround && contact.impulse.y > 0) motionState.isGround = true;
}

void CharacterEntity::OnCollisionStay(const Contact& contact) {
    if (!motionState.isGround && contact.impulse.y > 0) motionState.isGround = true;
}

void CharacterEntity::OnCmdDash() {
    // A host's own player started its dash before asking; everyone else's starts here, so that the
    // pose bound knows the owner is dashing (a dedicated server runs no client call of its own).
    if (!IsLocalPlayer()) {
        const auto now = static_cast<float>(Time::UnscaledTime());
        // Only a dash that starts is relayed: the owner cannot start one while one runs. Commands
        // ride the reliable channel, where one held back by a resend arrives late and the next can
        // then come less than a whole dash after it; a quarter of the dash allows for that.
        if (motionState.isDashing && now - motionState.dashingTime < dashDuration * (1 - kDashArrivalSlack)) {
            RefuseCommand("dash during a dash",
                          fmt::format("[CharacterEntity] dash of character {} refused: its dash of {} s runs "
                                      "since {:.2f} s",
                                      GetNetId(), dashDuration, now - motionState.dashingTime));
            return;
        }
        motionState.isDashing = true;
        motionState.dashingTime = now;
    }
    ClientCall(&CharacterEntity::RpcDash);
}

void CharacterEntity::RpcDash() {
    // The owner started its dash itself; other copies only show it.
    if (IsLocalPlayer()) return;
    motionState.isDashing = true;
    motionState.dashingTime = static_cast<float>(Time::UnscaledTime());
}

void CharacterEntity::InstallPoseBound() {
    NetTransform* sync = GetComponent<NetTransform>();
    if (sync == nullptr || sync->authority != NetTransform::Authority::Owner) return;
    Ref<CharacterEntity> self(this);
    sync->poseBound.speed = [self] {
        const CharacterEntity* character = self.Get();
        if (character == nullptr) return 0.0f;
        const float speed = character->GetMoveSpeed();
        return character->MotionState().isDashing ? speed * character->dashMoveSpeedMultiplier : speed;
    };
    sync->poseBound.verticalSpeed = [self] {
        const CharacterEntity* character = self.Get();
        return character != nullptr ? std::max(character->CalculateJumpVerticalSpeed(), kMaxPoseFallSpeed) : 0.0f;
    };
    // Walls, floors and the height of a jump (character_pose_check.h); a new life starts from its
    // spawn point.
    poseCheck.Reset();
    sync->poseBound.refusal = [self](Vector3 from, Vector3 to) -> const char* {
        CharacterEntity* character = self.Get();
        return character != nullptr ? character->poseCheck.Refusal(*character, from, to) : nullptr;
    };
}

}  // namespace arena
