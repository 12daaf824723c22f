/*
 * Checks how a character model hangs head and weapon clones on its containers, first with small
 * templates made in the tests and then with the game's own assets. Setting a head or weapon marks
 * the old clones for destruction at once, but they stay attached until the frame ends. The tests
 * therefore either filter out such children or step a frame before counting them. Launch points
 * are checked with the weapons, since each swap has to renew or clear them.
 */
#include "src/combat/character_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/anim/animator_controller.h"
#include "engine/app/frame_loop.h"
#include "engine/assets/asset_database.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "src/combat/weapon_damage_launch_transform.h"
#include "src/data/character_data.h"
#include "src/data/head_data.h"
#include "src/data/weapon_data.h"
#include "tests/engine/base/printers.h"
#include "tests/support/engine_test.h"

namespace arena {
namespace {

using Template = TemplateRef<SceneObject>;

class CharacterModelTest : public testing::EngineTest {
protected:
    // The body is inactive while its containers are assigned and is switched on last, so whatever
    // runs on activation finds all four in place.
    void SetUp() override {
        EngineTest::SetUp();
        SceneObject* o = World::Get().CreateObject("Body");
        o->SetActive(false);
        model = o->AddComponent<CharacterModel>();
        model->headContainer = Container("Head");
        model->rightHandContainer = Container("RightHand");
        model->leftHandContainer = Container("LeftHand");
        model->shieldContainer = Container("Shield");
        o->SetActive(true);
    }

    // Parents the new object to the model, so it may be called only once model is set. It is left
    // at the model's own origin, which the world position check relies on.
    Ref<Transform> Container(const char* name) {
        return Ref<Transform>(&World::Get().CreateObject(name, &model->GetTransform())->GetTransform());
    }
    /// A template authored off the origin, scaled, turned and inactive, so a clone that keeps any
    /// of it shows. `marked`: its root carries the launch marker.
    static Template MakeTemplate(const std::string& name, bool marked = false) {
        SceneObject* root = World::Get().CreateTemplate(name);
        Transform& t = root->GetTransform();
        t.SetLocalPosition({1, 2, 3});
        t.SetLocalRotation(Quaternion::Euler(10, 20, 30));
        t.SetLocalScale({2, 2, 2});
        root->SetActive(false);
        if (marked) root->AddComponent<WeaponDamageLaunchTransform>();
        // The offset sits on a child, so a test can tell the two rules apart: the pose of the root
        // is reset, but the layout below it is kept.
        World::Get().CreateObject("Part", &t)->GetTransform().SetLocalPosition({0, 0, -0.5f});
        return Template(root, name);
    }
    /// The clones under a container that are not on their way out.
    static std::vector<SceneObject*> LiveChildren(const Ref<Transform>& container) {
        // A replaced clone is still listed as a child until the frame ends, so counting children
        // right after a swap would find the old one too.
        std::vector<SceneObject*> out;
        for (Transform* child : container->Children())
            if (!child->Object().IsDestroying()) out.push_back(&child->Object());
        return out;
    }
    // Steps one frame, which carries out the pending destructions. Pointers to replaced clones
    // must not be used after this.
    static void EndFrame() { FrameLoop::StepFrames(1, 0.02f); }

    CharacterModel* model = nullptr;
};

TEST_F(CharacterModelTest, HeadModelIsReplacedAndClonedAtTheContainersOrigin) {
    const Template cap = MakeTemplate("Cap"), helmet = MakeTemplate("Helmet");
    model->SetHeadModel(cap);
    SceneObject* first = model->HeadModel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTransform().Parent(), model->headContainer.Get());

    model->SetHeadModel(helmet);
    SceneObject* second = model->HeadModel();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->IsDestroying());
    // The old head is still attached at this point and is left out by the filter. Exactly one live
    // child means that the swap neither stacked heads nor lost the new one.
    EXPECT_EQ(LiveChildren(model->headContainer), std::vector<SceneObject*>{second});

    model->SetHeadModel(Template());  // no template: the old head goes, nothing replaces it
    EXPECT_EQ(model->HeadModel(), nullptr);
    EXPECT_TRUE(second->IsDestroying());
    EndFrame();
    // ChildCount includes clones that are on their way out, so it can be zero only after the frame
    // has ended.
    EXPECT_EQ(model->headContainer->ChildCount(), 0);
}

TEST_F(CharacterModelTest, ClonesSitAtZeroLocalPoseWithUnitScaleAndActive) {
    const Template cap = MakeTemplate("Cap"), gun = MakeTemplate("Gun", true),
                   buckler = MakeTemplate("Buckler");
    model->GetTransform().SetPosition({5, 0, 5});  // the model stands somewhere in the world
    model->SetHeadModel(cap);
    // The same template goes into both hands and must give two separate clones. With the buckler
    // and the head that makes the four checked below.
    model->SetWeaponModel(gun, gun, buckler);
    std::vector<SceneObject*> clones = model->WeaponModels();
    clones.push_back(model->HeadModel());
    ASSERT_EQ(clones.size(), 4u);
    for (SceneObject* clone : clones) {
        SCOPED_TRACE(clone->Name());
        const Transform& t = clone->GetTransform();
        EXPECT_EQ(t.LocalPosition(), Vector3::Zero());
        // Compared with a tolerance, unlike position and scale, because a rotation is seldom
        // bit-exact.
        EXPECT_TRUE(Quaternion::ApproxEqual(t.LocalRotation(), Quaternion::Identity()));
        EXPECT_EQ(t.LocalScale(), Vector3::One());
        EXPECT_TRUE(clone->ActiveInHierarchy());
        EXPECT_FALSE(clone->IsTemplate());
        // The template's inner layout comes along unchanged.
        ASSERT_EQ(t.ChildCount(), 1);
        EXPECT_EQ(t.Child(0)->LocalPosition(), Vector3(0, 0, -0.5f));
    }
    // The container lies at the model's origin, so the head must stand where the model does. Had
    // the clone kept the template's offset of (1, 2, 3), it would be at (6, 2, 8).
    EXPECT_VEC3_NEAR(model->HeadModel()->GetTransform().Position(), Vector3(5, 0, 5), 1e-5f);
}

TEST_F(CharacterModelTest, SwappingWeaponsDestroysEveryOldCloneAndBuildsTheNewOnes) {
    const Template hammer = MakeTemplate("Hammer"), offHand = MakeTemplate("OffHand"),
                   shield = MakeTemplate("Shield"), knife = MakeTemplate("Knife");
    model->SetWeaponModel(hammer, offHand, shield);
    // A copy of the list, so the old pointers are still at hand once the model has moved on to
    // other weapons.
    const std::vector<SceneObject*> three = model->WeaponModels();
    ASSERT_EQ(three.size(), 3u);
    // The list runs right hand, left hand, shield, the same order as the arguments.
    EXPECT_EQ(three[0]->GetTransform().Parent(), model->rightHandContainer.Get());
    EXPECT_EQ(three[1]->GetTransform().Parent(), model->leftHandContainer.Get());
    EXPECT_EQ(three[2]->GetTransform().Parent(), model->shieldContainer.Get());

    model->SetWeaponModel(knife, Template(), Template());
    // This has to come before EndFrame, while the old clones still exist and their names can be
    // read.
    for (SceneObject* old : three) EXPECT_TRUE(old->IsDestroying()) << old->Name();
    const std::vector<SceneObject*> one = model->WeaponModels();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(LiveChildren(model->rightHandContainer), one);
    EndFrame();
    EXPECT_EQ(model->leftHandContainer->ChildCount(), 0);
    EXPECT_EQ(model->shieldContainer->ChildCount(), 0);

    model->SetWeaponModel(Template(), Template(), Template());  // unset templates add nothing
    EXPECT_TRUE(model->WeaponModels().empty());
    EndFrame();
    EXPECT_EQ(model->rightHandContainer->ChildCount(), 0);
    EXPECT_EQ(model->headContainer->ChildCount(), 0);
}

TEST_F(CharacterModelTest, LaunchPointsComeOnlyFromMarkedHandRootsAndAreClearedOnEverySwap) {
    const Template rifle = MakeTemplate("Rifle", true), pistol = MakeTemplate("Pistol", true),
                   blade = MakeTemplate("Blade"), markedShield = MakeTemplate("MarkedShield", true);
    // The marker below the root does not count: the root itself is the launch point.
    SceneObject* deep = World::Get().CreateTemplate("DeepMarker");
    // Puts the marker one level down, with none on the root, so a search through the children
    // would wrongly find it.
    World::Get().CreateObject("Muzzle", &deep->GetTransform())->AddComponent<WeaponDamageLaunchTransform>();
    const Template deepMarker(deep, "DeepMarker");

    struct Case {
        const char* what;
        Template right, left, shield;
        bool rightPoint, leftPoint;
    };
    // The rows run in sequence on one model, so their order matters. The second row sets both
    // points, and the third has unmarked hands and must bring both back to null; the marked shield
    // must not stand in for them.
    const Case cases[] = {
        {"marked right hand", rifle, Template(), Template(), true, false},
        {"both hands marked", rifle, pistol, Template(), true, true},
        {"unmarked hands, marked shield", blade, blade, markedShield, false, false},
        {"marker below the root", deepMarker, Template(), Template(), false, false},
        {"marked left hand only", Template(), pistol, Template(), false, true},
        {"nothing", Template(), Template(), Template(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model->SetWeaponModel(c.right, c.left, c.shield);
        // The argument picks the hand: false is the right one and true the left.
        Transform* right = model->TryGetDamageLaunchTransform(false);
        Transform* left = model->TryGetDamageLaunchTransform(true);
        EXPECT_EQ(right != nullptr, c.rightPoint);
        EXPECT_EQ(left != nullptr, c.leftPoint);
        if (right) {
            // The parent is the container itself, so the point is the root of the clone and not
            // some part inside it.
            EXPECT_EQ(right->Parent(), model->rightHandContainer.Get());
            // The first two rows both hold the rifle, yet it is cloned again. A point kept from
            // the earlier row would belong to a clone that is being destroyed.
            EXPECT_FALSE(right->Object().IsDestroying());
        }
        if (left) {
            EXPECT_EQ(left->Parent(), model->leftHandContainer.Get());
        }
    }
}

TEST_F(CharacterModelTest, TempAnimatorIsTheModelsOwnAndIsLookedUpAgainWhenGone) {
    // Asking before there is an animator must not fix the answer at null, since the one added next
    // has to be found.
    EXPECT_EQ(model->TempAnimator(), nullptr);
    Animator* first = model->Object().AddComponent<Animator>();
    EXPECT_EQ(model->TempAnimator(), first);
    World::Get().Destroy(first);
    // The first animator is gone for good only after the frame, so the next call must not hand out
    // the remembered pointer and has to search again.
    EndFrame();
    Animator* second = model->Object().AddComponent<Animator>();
    EXPECT_EQ(model->TempAnimator(), second);
}

/// The shipped body, head and weapon models, built the way a character builds them.
class ShippedModelTest : public testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        (void)db.Load(testing::SourceDir() / "assets");
        // Each load error is reported as a failure of its own without stopping the test, so one
        // run shows them all.
        for (const std::string& e : db.Errors()) ADD_FAILURE() << e;
    }
    // Works on a clone, so heads and weapons attached later never touch the loaded template. It
    // returns null if the record has no model or the model's root lacks the component, so callers
    // check before use.
    CharacterModel* BuildBody(const CharacterData& body) {
        const SceneObject* source = body.modelObject.Get();
        if (!source) return nullptr;
        return World::Get().Clone(*source)->GetComponent<CharacterModel>();
    }
    /// What a viewer tells models apart by: every renderer's primitive and colour, in order.
    static std::string Look(const SceneObject& root) {
        // Only shape and colour count, not position or size: two models with the same parts in
        // another layout would give the same string.
        std::string look;
        for (const MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true))
            look += std::string(PrimitiveName(r->primitive)) + ToHex(r->color) + " ";
        return look;
    }
    // Writes decimal channels cut down to whole numbers and ignores alpha. For example (0.5, 0, 1)
    // becomes "127,0,255;", since 127.5 loses its fraction.
    static std::string ToHex(const Color& c) {
        return std::to_string(static_cast<int>(c.r * 255)) + "," +
               std::to_string(static_cast<int>(c.g * 255)) + "," +
               std::to_string(static_cast<int>(c.b * 255)) + ";";
    }
    AssetDatabase db;
};

TEST_F(ShippedModelTest, EveryBodyCarriesItsContainersAnAnimatorAndTheAnimatedParts) {
    const auto* controller = db.Find<AnimatorController>("CharacterAnimator");
    ASSERT_NE(controller, nullptr);
    std::set<std::string> looks;
    for (const CharacterData* body : db.FindAll<CharacterData>()) {
        SCOPED_TRACE(body->GetId());
        CharacterModel* model = BuildBody(*body);
        ASSERT_NE(model, nullptr);
        for (const Ref<Transform>* c : {&model->headContainer, &model->rightHandContainer,
                                        &model->leftHandContainer, &model->shieldContainer}) {
            ASSERT_TRUE(*c);
            // The references must have been moved over to the clone. One that still pointed into
            // the template would put weapons outside this body.
            EXPECT_TRUE(c->Get()->IsChildOf(model->GetTransform())) << "a container inside the clone";
        }
        ASSERT_NE(model->TempAnimator(), nullptr);
        EXPECT_EQ(model->TempAnimator()->controller, controller);
        for (const AnimatorState& state : controller->states)
            for (const PartPose& pose : state.parts)
                if (!pose.part.empty()) {
                    // Poses find their parts by name, so a renamed or missing part would leave the
                    // state with nothing to move. Entries with an empty name are skipped.
                    EXPECT_NE(model->GetTransform().Find(pose.part), nullptr)
                        << state.name << " poses " << pose.part;
                }
        looks.insert(Look(model->Object()));
    }
    // The set drops repeats, so two bodies that look alike leave it one short. The number is fixed
    // and has to change when a body is added.
    EXPECT_EQ(looks.size(), 4u) << "every body looks different";
}

TEST_F(ShippedModelTest, EveryHeadAndWeaponAttachesAndRangedOnesLaunchFromTheRightHand) {
    const CharacterData* soldier = db.Find<CharacterData>("BodySoldier");
    ASSERT_NE(soldier, nullptr);
    CharacterModel* model = BuildBody(*soldier);
    ASSERT_NE(model, nullptr);

    std::set<std::string> headLooks;
    // One body is reused for all heads, with each call replacing the head before it, so the look
    // is taken from the current head alone.
    for (const HeadData* head : db.FindAll<HeadData>()) {
        model->SetHeadModel(head->modelObject);
        ASSERT_NE(model->HeadModel(), nullptr) << head->GetId();
        headLooks.insert(Look(*model->HeadModel()));
    }
    EXPECT_EQ(headLooks.size(), 4u) << "every head looks different";

    std::set<std::string> weaponLooks;
    size_t mostClones = 0;
    for (const WeaponData* weapon : db.FindAll<WeaponData>()) {
        SCOPED_TRACE(weapon->GetId());
        model->SetWeaponModel(weapon->rightHandObject, weapon->leftHandObject, weapon->shieldObject);
        const std::vector<SceneObject*> clones = model->WeaponModels();
        ASSERT_FALSE(clones.empty());
        mostClones = std::max(mostClones, clones.size());
        std::string look;
        // Joins the looks of all the clones, so two weapons that share a right-hand model still
        // differ if one of them also fills the other hand or the shield.
        for (const SceneObject* clone : clones) look += Look(*clone);
        weaponLooks.insert(look);
        // Slot 2 holds the melee weapons; the guns of slots 0 and 1 launch from their muzzle.
        const bool ranged = weapon->equipPosition != 2;
        Transform* muzzle = model->TryGetDamageLaunchTransform(false);
        // Checked in both directions: a gun without a marker fails, and so does a melee weapon
        // that has one.
        EXPECT_EQ(muzzle != nullptr, ranged);
        if (muzzle) {
            EXPECT_EQ(muzzle->Parent(), model->rightHandContainer.Get());
        }
        EXPECT_EQ(model->TryGetDamageLaunchTransform(true), nullptr);
    }
    EXPECT_EQ(weaponLooks.size(), 9u) << "every weapon looks different";
    EXPECT_EQ(mostClones, 3u) << "one weapon fills both hands and the shield";
}

}  // namespace
}  // namespace arena
