#pragma once
// UILanGameCreate: the host-creation screen. The host picks a map, a mode the map offers and the
// mode's settings (rows only for the options the mode has), then hosts a LAN game with them.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/ref.h"
#include "src/match/map_selection.h"
#include "src/ui/ui_base.h"

namespace arena {

class BaseNetworkGameRule;
class Dropdown;
class InputField;
class RawImage;

class UILanGameCreate : public UIBase {
    ARENA_OBJECT(UILanGameCreate, UIBase)
public:
    int32_t maxPlayerCustomizable = 32;  ///< largest connection limit the host may type
    Ref<InputField> inputRoomName;       ///< names the broadcast room when not empty
    Ref<InputField> inputMaxPlayer;
    Ref<SceneObject> containerBotCount;
    Ref<SceneObject> containerMatchTime;
    Ref<SceneObject> containerMatchKill;
    Ref<SceneObject> containerMatchScore;
    Ref<InputField> inputBotCount;
    Ref<InputField> inputMatchTime;
    Ref<InputField> inputMatchKill;
    Ref<InputField> inputMatchScore;
    Ref<RawImage> previewImage;
    std::vector<MapSelection> maps;  ///< copied from the catalog when the screen is created
    Ref<Dropdown> mapList;
    Ref<Dropdown> gameRuleList;

    /// Rebuilds the map list, puts the connection limit at its largest and selects the first map.
    void Show() override;
    /// Writes the chosen map, mode, settings, room name and connection limit into the LAN manager
    /// and hosts.
    virtual void OnClickCreateGame();

    void OnMapListChange(int value);
    void OnGameRuleListChange(int value);
    void OnMaxPlayerChanged(const std::string& value);
    void OnBotCountChanged(const std::string& value);
    void OnMatchTimeChanged(const std::string& value);
    void OnMatchKillChanged(const std::string& value);
    void OnMatchScoreChanged(const std::string& value);

    /// The map named by the map list's caption; null when none matches.
    const MapSelection* GetSelectedMap() const;
    /// The mode of the selected map named by the mode list's caption; null when none matches.
    BaseNetworkGameRule* GetSelectedGameRule() const;
    /// Copies the catalog's maps.
    void UpdateNetworkGameInstanceMaps();

    /// Modes of the selected map, as last listed.
    const std::vector<BaseNetworkGameRule*>& GameRules() const { return gameRules; }

    static void Describe(Fields<UILanGameCreate>& f);

protected:
    /// Replaces the base step: the maps are copied and `hideOnAwake` does not apply.
    void Awake() override;

private:
    // Rule assets are owned by the asset database for the process.
    std::vector<BaseNetworkGameRule*> gameRules;
};

}  // namespace arena
