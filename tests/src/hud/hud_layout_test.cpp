// The HUD laid out at the phone and desktop sizes it must fit, in each of its states: no two
// visible texts or buttons overlap (a panel that dims the match is checked on its own, above the
// rest), none is cut by the screen's edge, and no text runs out of its rectangle.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/app/application.h"
#include "engine/ui/button.h"
#include "src/combat/pickup_entity.h"
#include "src/data/character_attributes.h"
#include "src/hud/ui_pause_panel.h"
#include "src/match/chatter_entity.h"
#include "tests/src/hud/hud_fixture.h"

namespace arena::testing {
namespace {

struct Element {
    const SceneObject* object;
    Rect rect;  ///< screen pixels
    bool isText;
};

class HudLayoutTest : public HudTest {
protected:
    /// Everything the player can read or press now, under `under` but not under `skip`.
    static void Collect(const Transform& at, const std::vector<const SceneObject*>& skip,
                        std::vector<Element>& out) {
        const SceneObject& o = at.Object();
        if (!o.ActiveInHierarchy()) return;
        for (const SceneObject* s : skip)
            if (s == &o) return;
        const auto* rect = o.GetComponent<RectTransform>();
        if (rect != nullptr) {
            const Text* text = o.GetComponent<Text>();
            if (text != nullptr && text->IsActiveAndEnabled() && !text->GetText().empty())
                out.push_back({&o, rect->ScreenRect(), true});
            else if (const Button* b = o.GetComponent<Button>(); b != nullptr && b->IsActiveAndEnabled())
                out.push_back({&o, rect->ScreenRect(), false});
        }
        for (const Transform* child : at.Children()) Collect(*child, skip, out);
    }
    static bool IsUnder(const SceneObject& o, const SceneObject& ancestor) {
        for (const Transform* t = &o.GetTransform(); t != nullptr; t = t->Parent())
            if (&t->Object() == &ancestor) return true;
        return false;
    }

    /// The faults of one group of elements, as lines naming the parts.
    static std::vector<std::string> Faults(const std::vector<Element>& elements, Vector2 screen) {
        std::vector<std::string> faults;
        constexpr float kSlack = 0.5f;  // pixels: rounding of touching edges
        for (size_t i = 0; i < elements.size(); ++i) {
            const Element& a = elements[i];
            const Rect& r = a.rect;
            if (r.x < -kSlack || r.y < -kSlack || r.x + r.width > screen.x + kSlack ||
                r.y + r.height > screen.y + kSlack)
                faults.push_back(fmt::format("{} is cut by the screen edge", a.object->Name()));
            if (a.isText) {
                const Text& text = *a.object->GetComponent<Text>();
                const float scale =
                    r.width / std::max(a.object->GetComponent<RectTransform>()->Size().x, 1.0f);
                const Vector2 size = text.Layout().size * scale;
                if (size.x > r.width + 1 || size.y > r.height + 1)
                    faults.push_back(
                        fmt::format("{} \"{}\" runs out of its rectangle", a.object->Name(), text.GetText()));
            }
            for (size_t j = i + 1; j < elements.size(); ++j) {
                const Element& b = elements[j];
                if (IsUnder(*a.object, *b.object) || IsUnder(*b.object, *a.object)) continue;
                const Rect inner{r.x + kSlack, r.y + kSlack, r.width - 2 * kSlack, r.height - 2 * kSlack};
                if (inner.Overlaps(b.rect))
                    faults.push_back(fmt::format("{} overlaps {}", a.object->Name(), b.object->Name()));
            }
        }
        return faults;
    }

    /// Checks the HUD as it is now: the base layer without the open panels, and each panel.
    void ExpectLaidOutCleanly(Vector2 screen, const std::string& state) {
        SCOPED_TRACE(fmt::format("{}x{} {}", screen.x, screen.y, state));
        std::vector<const SceneObject*> panels;
        for (const char* name : {"respawn", "matchEnd", "scoreBoard", "pause"})
            if (Shown(name)) panels.push_back(Part(name));
        std::vector<Element> base;
        Collect(*hud->GetTransform().Root(), panels, base);
        EXPECT_GT(base.size(), 10u);
        for (const std::string& f : Faults(base, screen)) ADD_FAILURE() << f;
        for (const SceneObject* panel : panels) {
            std::vector<Element> own;
            Collect(panel->GetTransform(), {}, own);
            for (const std::string& f : Faults(own, screen)) ADD_FAILURE() << f;
        }
    }

    /// Everything at once that the base layer can show.
    void FillTheHud() {
        rifle->title = "Rocket Launcher";
        player->WriteSlot(0, Slot("Rifle", "Rifle", 88, 1200));
        for (size_t j = 1; j < player->equippedWeapons.Count(); ++j)
            player->WriteSlot(j, Slot("Rifle", "Rifle", 30, 90));
        for (int i = 0; i < 3; ++i) {
            auto* p = SceneObject::Create("lying" + std::to_string(i))->AddComponent<PickupEntity>();
            p->weaponData = rifle;
            p->ammoAmount = 120;
            player->PickableEntities.emplace_back(p);
        }
        player->AttackState().isReloading = true;
        player->AttackState().reloadDuration = 100;
        player->AttackState().startReloadTime = static_cast<float>(Time::UnscaledTime());
        player->level = 5;
        player->exp = 12345;
        player->statPoint = 12;
        std::vector<NetworkGameScore> table;
        for (int i = 0; i < 12; ++i)
            table.push_back(
                {player->GetNetId() + 1 + i, "Commander" + std::to_string(i), 123456, 99, 99, 99});
        table.push_back({player->GetNetId(), std::string(64, 'W'), 0, 0, 0, 0});  // as long as a join allows
        hud->UpdateRankings(table);
        for (int i = 0; i < 4; ++i) hud->KillNotify("Commander1", "Commander" + std::to_string(i), "Rifle");
        hud->KillNotify(std::string(64, 'W'), "Commander4", "Rifle");
        PressKey(KeyCode::Return);  // the chat line
        // The notice line and a vote of the longest names a join allows, both open.
        const std::string name(64, 'W');
        Notice("vote: kick " + name + " (called by " + name + "); say /yes or /no within 30 s");
        Notice("attention " + std::string(246, 'W'));
    }

    /// The touch controls' areas and buttons on the screen as it is now.
    std::vector<Element> TouchControls() {
        SceneObject* controls = World::Get().Clone(*db.FindTemplate("MobileControls"));
        Step();
        std::vector<Element> out;
        for (const Transform* child : controls->GetTransform().Children())
            out.push_back(
                {&child->Object(), child->Object().GetComponent<RectTransform>()->ScreenRect(), false});
        EXPECT_GT(out.size(), 3u) << "no touch controls to compare with";
        World::Get().Destroy(controls);
        Step();
        return out;
    }
};

TEST_F(HudLayoutTest, NothingOverlapsOrIsCutAtPhoneAndDesktopSizes) {
    characterTemplate->AddComponent<ChatterEntity>();  // a player who can answer a vote
    StartMatch([&](GameplayManager& g) {
        for (int i = 0; i < 3; ++i) {
            auto* a = Item<CharacterAttributes>("Attribute" + std::to_string(i));
            a->title = "Sharpshooter " + std::to_string(i);
            a->description = "+10% weapon damage";
            a->randomWeight = 1;
            g.availableAttributes.push_back(a);
        }
    });
    FillTheHud();
    RunFor(1.1f);
    ASSERT_TRUE(Shown("attributes"));
    ASSERT_TRUE(Shown("pickup2"));
    ASSERT_TRUE(Shown("chatEntry"));
    ASSERT_TRUE(Shown("notice"));
    ASSERT_TRUE(Shown("vote"));
    for (const Vector2 screen :
         {Vector2{800, 480}, Vector2{1280, 720}, Vector2{1920, 1080}, Vector2{2400, 1080}}) {
        Canvas::SetScreenSize(screen);
        Step();
        ExpectLaidOutCleanly(screen, "alive, everything shown");
        hud->ToggleScoreBoard();
        Step();
        ExpectLaidOutCleanly(screen, "score board");
        hud->ToggleScoreBoard();
        Part<UIPausePanel>("content")->Show();  // the chat line holds the keyboard
        Step();
        Click("pauseSettings");
        ExpectLaidOutCleanly(screen, "settings");
        Click("settingsBack");
        ExpectLaidOutCleanly(screen, "paused");
        Click("pauseResume");
    }
    Application::SetMobilePlatform(true);  // the pause button of the touch screen
    for (const Vector2 screen : {Vector2{800, 480}, Vector2{2400, 1080}}) {
        Canvas::SetScreenSize(screen);
        Step();
        ASSERT_TRUE(Shown("pauseButton"));
        ExpectLaidOutCleanly(screen, "mobile");
        // A thumb reaches the vote's buttons: of a finger's size, and where no touch area takes it.
        for (const char* name : {"voteYes", "voteNo"}) {
            const Rect button = Part<RectTransform>(name)->ScreenRect();
            EXPECT_GE(button.height, 56 * screen.y / 720 - 0.5f) << name;
            for (const Element& touch : TouchControls())
                EXPECT_FALSE(button.Overlaps(touch.rect)) << name << " under " << touch.object->Name();
        }
    }
    Application::SetMobilePlatform(false);
    player->SetHp(0);
    RunFor(5.1f);
    ASSERT_TRUE(Shown("respawnButton"));
    for (const Vector2 screen : {Vector2{800, 480}, Vector2{2400, 1080}}) {
        Canvas::SetScreenSize(screen);
        Step();
        ExpectLaidOutCleanly(screen, "dead");
    }
    rule->EndMatchNow();
    ASSERT_TRUE(StepUntil([&] { return host->IsMatchEnded(); }, 3));
    for (const Vector2 screen : {Vector2{800, 480}, Vector2{1920, 1080}}) {
        Canvas::SetScreenSize(screen);
        Step();
        ASSERT_TRUE(Shown("matchEnd"));
        ExpectLaidOutCleanly(screen, "match over");
    }
}

}  // namespace
}  // namespace arena::testing
