#pragma once
// UIBRGameplay: the battle-royale part of the match screen, beside the general HUD. It tells what
// the safe zone does and how long the phase lasts, how many characters are alive, offers the drop
// button while the local player rides the spawner (a click, or `dropKey` on a desktop) and shows
// the final rank when it arrives. It reads only replicated state: the battle-royale manager's and
// the local character's battle-royale part.
//
// Every authored reference may be empty; what is not there is skipped.

#include <string>
#include <vector>

#include "engine/base/vector.h"

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"
#include "src/battleroyale/br_gameplay_manager.h"

namespace arena {

class Image;
class Text;

/// A part of the general HUD this mode shows or places otherwise (the minimap takes the top-right
/// corner): found by its path of names below the general HUD's root.
struct UIBRGameplayHudPart {
    ARENA_RECORD(UIBRGameplayHudPart, void)
public:
    std::string path;          ///< "hud/content/scores"
    bool active = true;        ///< shown
    bool moved = false;        ///< takes `anchoredPosition`
    Vector2 anchoredPosition;  ///< canvas units, as its RectTransform's

    static void Describe(Fields<UIBRGameplayHudPart>& f);
};

class UIBRGameplay : public SceneComponent {
    ARENA_OBJECT(UIBRGameplay, SceneComponent)
public:
    Ref<SceneObject> uiSpawn;                   ///< the drop button
    Ref<SceneObject> uiRankResult;              ///< the rank panel; hidden when the HUD is created
    Ref<Text> textRank;                         ///< "rank/room size"
    Ref<Text> textGameState;                    ///< the phase message
    Ref<Text> textAlivePlayers;                 ///< "alive/room size"
    Ref<Text> textCurrentTimeCount;             ///< time left in the phase, "mm:ss"
    Ref<Image> currentTimeCountGage;            ///< share of the phase that has passed
    float gameStateWarnVisibleDuration = 3.0f;  ///< seconds a waiting or shrinking message stays
    /// The desktop key that drops, by key name ("F"); none when empty. Shown by `textSpawnKey`.
    std::string dropKey;
    Ref<Text> textSpawnKey;  ///< the key's hint on the drop button; hidden on a phone
    /// The general HUD, made beside this one (its own canvas) and removed with it; optional.
    TemplateRef<SceneObject> gameplayHudTemplate;
    /// What of the general HUD is shown or placed otherwise in this mode.
    std::vector<UIBRGameplayHudPart> gameplayHudParts;

    static void Describe(Fields<UIBRGameplay>& f);

    /// The last one created; null when none lives.
    static UIBRGameplay* Singleton();

    /// The drop button: asks the server to drop the local character. The server decides.
    void OnClickSpawn();
    /// Shows `rank` of the room's size. Runs on the rank routine's event (3 s after the result).
    void ShowRankResult(int rank);

    /// The phase time text: minutes and seconds of `seconds`, two digits each ("01:05"); hours
    /// are not shown.
    static std::string TimeText(float seconds);
    /// The message of the manager's phase after `passed` seconds of it, with `timeText` in it;
    /// empty when none is shown.
    std::string GameStateText(const BRGameplayManager& manager, float passed,
                              const std::string& timeText) const;

    /// The general HUD made beside this one; null when none.
    SceneObject* GameplayHud() const { return gameplayHud.Get(); }

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    void UpdateSpawnButton(const BRGameplayManager& manager);
    void ArrangeGameplayHud(SceneObject& hud) const;
    bool DropKeyPressed() const;

    Ref<SceneObject> gameplayHud;
    BRState seenState = BRState::WaitingForPlayers;  ///< the phase of the last frame
};

}  // namespace arena
