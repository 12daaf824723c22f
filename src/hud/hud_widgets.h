#pragma once
// Small helpers of the HUD's components: writes to authored references that may be empty, and
// the end-of-match panel's lines.

#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/wire/net_id.h"
#include "src/match/network_game_score.h"

namespace arena {

class Image;
class Text;

namespace hud {

/// Each does nothing for an empty reference; the widgets themselves skip unchanged values.
void SetText(const Ref<Text>& text, std::string_view value);
void SetFill(const Ref<Image>& image, float amount);
void SetActive(const Ref<SceneObject>& object, bool active);
/// Shows `value`, cut at a character boundary with "…" when it is wider than the text's own
/// rectangle: a name of another device may be as long as the join allows and must not run into
/// the next column.
void SetFittedText(Text& text, std::string_view value);

/// "You won!" or "Ann wins - you placed #3 of 6" from the last score table (rows with an empty
/// NetId do not count); "Match over" without a table.
std::string MatchResultLine(const std::vector<NetworkGameScore>& rankings, NetId localId);
/// "Reward: 100 Coins, 1 item" of the reward waiting for this device, empty when none.
std::string MatchRewardLine();

}  // namespace hud
}  // namespace arena
