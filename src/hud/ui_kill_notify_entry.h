#pragma once
// UIKillNotifyEntry: one line of the kill feed: the killer, the victim and the weapon, as one
// formatted text and as separate texts with the weapon's icon.

#include <string>

#include "engine/reflect/data_asset.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class RawImage;
class Text;

class UIKillNotifyEntry : public SceneComponent {
    ARENA_OBJECT(UIKillNotifyEntry, SceneComponent)
public:
    /// {0} the killer's name, {1} the victim's, {2} the weapon's.
    std::string fullKillTextFormat = "{1} was killed by {0}'s {2}";
    Ref<Text> fullKillText;
    Ref<Text> killerNameText;
    Ref<Text> victimNameText;
    Ref<Text> weaponNameText;
    Ref<RawImage> weaponIconRawImage;

    static void Describe(Fields<UIKillNotifyEntry>& f);

    void SetData(const std::string& killerName, const std::string& victimName, const std::string& weaponName,
                 const AssetPath& weaponIcon);
    /// Empties the four texts and the icon.
    void Clear();
};

/// `format` with {0}, {1}, {2} replaced by the three names; any other brace text stays as it is,
/// so an authored format with a typo still shows (names are never read as a format).
std::string FormatKillText(const std::string& format, const std::string& killer, const std::string& victim,
                           const std::string& weapon);

}  // namespace arena
