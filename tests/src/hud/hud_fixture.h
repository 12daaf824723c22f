#pragma once
// A host (server and its own client on the manual clock) playing a deathmatch whose client set-up
// clones the shipped HUD template, and helpers that find the HUD's parts by name and press them
// with the simulated pointer.

#include <string>

#include "engine/assets/asset_database.h"
#include "engine/input/input.h"
#include "engine/scene/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_library.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "src/combat/gameplay_manager.h"
#include "src/hud/ui_gameplay.h"
#include "src/match/op_msgs.h"
#include "tests/src/combat/match_test.h"

namespace arena::testing {

class HudTest : public MatchCombatTest {
protected:
    void SetUp() override {
        MatchCombatTest::SetUp();
        Canvas::SetScreenSize({1280, 720});
        FontLibrary::SetFolder(SourceDir() / "assets");
        ASSERT_TRUE(db.Load(SourceDir() / "assets"));
        knife->unlimitAmmo = true;
    }
    void TearDown() override {
        db.Reset();
        MatchCombatTest::TearDown();
    }

    /// Starts the host with the shipped HUD: levels 1-5 needing 200 ... 600 experience (400 at
    /// level 3), respawns after 5 seconds, two ad respawns. `configure` changes the tuning first.
    void StartMatch(const std::function<void(GameplayManager&)>& configure = {}) {
        MakeMatchCatalog();
        gameplay = MakeGameplay([&](GameplayManager& g) {
            g.maxLevel = 5;
            g.exp = {200, 600, 1};
            g.respawnDuration = 5;
            g.watchAdsRespawnAvailable = 2;
            if (configure) configure(g);
        });
        rule = Rule<DeathMatchNetworkGameRule>("Deathmatch");
        rule->matchTime = 300;
        rule->uiGameplayTemplate = TemplateRef<SceneObject>(db.FindTemplate("UIGameplay"), "UIGameplay");
        host = MakeManager("host", rule);
        ASSERT_TRUE(host->StartHost());
        ASSERT_TRUE(
            StepUntil([&] { return LocalCharacter(*host) != nullptr && LocalCharacter(*host)->isReady; }));
        player = LocalCharacter(*host);
        hud = World::Get().FindFirstOfType<UIGameplay>();
        ASSERT_NE(hud, nullptr) << "the rule's client set-up made no HUD";
        player->isInvincible = false;
        Step();
    }

    /// The HUD's object of that name (anywhere under it, inactive ones too).
    SceneObject* Part(const std::string& name) const {
        SceneObject* found = Find(*hud->GetTransform().Root(), name);
        EXPECT_NE(found, nullptr) << "no part " << name;
        return found;
    }
    template <typename T>
    T* Part(const std::string& name) const {
        SceneObject* o = Part(name);
        return o != nullptr ? o->GetComponent<T>() : nullptr;
    }
    std::string TextOf(const std::string& name) const {
        const Text* t = Part<Text>(name);
        return t != nullptr ? t->GetText() : "<none>";
    }
    bool Shown(const std::string& name) const {
        const SceneObject* o = Part(name);
        return o != nullptr && o->ActiveInHierarchy();
    }

    /// Presses and releases the left button at the middle of the part, a frame each.
    void Click(const std::string& name) {
        const RectTransform* rect = Part<RectTransform>(name);
        ASSERT_NE(rect, nullptr);
        ASSERT_TRUE(Shown(name)) << name << " is hidden";
        const Vector2 at = rect->ScreenRect().Center();
        Input::SetMousePosition(at);
        Input::SetMouseButton(0, true);
        Step();
        Input::SetMouseButton(0, false);
        Step();
    }
    void PressKey(KeyCode key) {
        Input::SetKey(key, true);
        Step();
        Input::SetKey(key, false);
        Step();
    }

    /// Sends `text` as a server notice to every ready client, the host's own among them.
    void Notice(const std::string& text) {
        OpMsgServerNotice notice;
        notice.text = text;
        host->SendToReady(static_cast<MessageId>(OpMsgServerNotice::kOpId), notice);
        Step(2);
    }

    static void Step(int frames = 1) { FrameLoop::StepFrames(frames, 1.0f / 50); }
    static void RunFor(float seconds) {
        FrameLoop::StepFrames(static_cast<int>(seconds * 50 + 0.5f), 1.0f / 50);
    }

    AssetDatabase db;
    GameplayManager* gameplay = nullptr;
    DeathMatchNetworkGameRule* rule = nullptr;
    GameNetworkManager* host = nullptr;
    CharacterEntity* player = nullptr;
    UIGameplay* hud = nullptr;

private:
    static SceneObject* Find(Transform& at, const std::string& name) {
        if (at.Object().Name() == name) return &at.Object();
        for (Transform* child : at.Children())
            if (SceneObject* found = Find(*child, name)) return found;
        return nullptr;
    }
};

}  // namespace arena::testing
