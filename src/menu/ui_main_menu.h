#pragma once
// UIMainMenu: the main menu. The player types a name, pages through the bodies and heads on a 3D
// preview (with the loadout's first weapon in hand), sees the level and starts a game one of
// three ways: Play hosts a LAN game with the menu's own rule settings, LAN opens the LAN screens,
// Online joins the fixed address or opens the address dialog. The cheat and clear buttons are
// for developers only: they work, and their buttons show, only with DeveloperMode() on.

#include <cstdint>
#include <string>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"
#include "src/match/scene_name_field.h"

namespace arena {

class BaseNetworkGameRule;
class CharacterModel;
class HeadData;
class InputField;
class Text;
class Transform;
class UIBase;
class WeaponData;

class UIMainMenu : public SceneComponent {
    ARENA_OBJECT(UIMainMenu, SceneComponent)
public:
    static constexpr int32_t kCheatLevel = 1000;
    static constexpr int32_t kCheatCoins = 100000;

    Ref<Text> textLevel;
    Ref<Text> textSelectCharacter;  ///< "position/count" of the body
    Ref<Text> textSelectHead;       ///< "position/count" of the head
    Ref<InputField> inputName;
    Ref<Transform> characterModelTransform;  ///< parent of the preview model
    std::string onlineNetworkAddress;        ///< OnClickOnline's fixed server; "" = ask for one
    int32_t onlineNetworkPort = 0;           ///< its port; 0 = the network manager's own
    Ref<UIBase> enterNetworkAddressDialog;
    Ref<UIBase> lanNetworkingDialog;
    int32_t botCount = 8;     ///< bots of OnClickPlay's match
    int32_t playerCount = 0;  ///< OnClickPlay's connection limit; 0 or less keeps the manager's
    BaseNetworkGameRule* gameRule = nullptr;  ///< OnClickPlay's rule
    SceneNameField scene;                     ///< OnClickPlay's map
    Ref<SceneObject> developerButtons;        ///< the cheat and clear buttons' parent

    /// The developer setting (the client's --developer); off in a player's build.
    static bool DeveloperMode() { return developerMode; }
    static void SetDeveloperMode(bool on) { developerMode = on; }

    int32_t SelectCharacter() const { return selectCharacter; }
    /// Stores the index, wrapping below 0 to the last body and past the last to 0; rebuilds the preview.
    void SetSelectCharacter(int32_t value);
    int32_t SelectHead() const { return selectHead; }
    void SetSelectHead(int32_t value);
    int32_t MaxCharacter() const;
    int32_t MaxHead() const;
    /// The preview model; null when none is built.
    CharacterModel* PreviewModel() const { return characterModel.Get(); }

    void OnClickBackCharacter();
    void OnClickNextCharacter();
    void OnClickBackHead();
    void OnClickNextHead();
    /// Stores the name field's current text as the profile's name (the argument is not used).
    void OnInputNameChanged(const std::string& eventInput);
    void OnClickLan();
    void OnClickOnline();
    void OnClickPlay();
    void UpdateAvailableItems();
    void OnClickCheat();
    void OnClickClear();

    static void Describe(Fields<UIMainMenu>& f);

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void UpdateCharacter();
    void UpdateHead();
    void UpdateWeapon();
    void ShowWeapon(CharacterModel& model) const;
    /// What every start action stores first: the body, the head and the name.
    void SaveSelections() const;

    int32_t selectCharacter = 0;
    int32_t selectHead = 0;
    Ref<CharacterModel> characterModel;
    HeadData* headData = nullptr;
    WeaponData* weaponData = nullptr;

    static inline bool developerMode = false;
};

}  // namespace arena
