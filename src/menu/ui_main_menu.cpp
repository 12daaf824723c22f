/*
 * Drives the menu from the saved profile: OnStart loads the name, head and body, the paging
 * handlers change and store them, and OnFrame refreshes the counters and follows the loadout's
 * weapon. The preview model is rebuilt for each body, while the chosen head and weapon are
 * remembered here and put on every new model. LAN, Online and Play first save the selections, then
 * open a dialog or configure a network manager and start it.
 */
#include "src/menu/ui_main_menu.h"

#include <algorithm>

#include "engine/base/format.h"
#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/storage/prefs_store.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "src/catalog/game_instance.h"
#include "src/combat/character_model.h"
#include "src/combat/game_network_manager.h"
#include "src/core/static_reset.h"
#include "src/data/player_save.h"
#include "src/ui/ui_base.h"

namespace arena {

void UIMainMenu::Describe(Fields<UIMainMenu>& f) {
    f("textLevel", &UIMainMenu::textLevel);
    f("textSelectCharacter", &UIMainMenu::textSelectCharacter);
    f("textSelectHead", &UIMainMenu::textSelectHead);
    f("inputName", &UIMainMenu::inputName);
    f("characterModelTransform", &UIMainMenu::characterModelTransform);
    f("onlineNetworkAddress", &UIMainMenu::onlineNetworkAddress);
    f("onlineNetworkPort", &UIMainMenu::onlineNetworkPort);
    f("enterNetworkAddressDialog", &UIMainMenu::enterNetworkAddressDialog);
    f("lanNetworkingDialog", &UIMainMenu::lanNetworkingDialog);
    f("botCount", &UIMainMenu::botCount);
    f("playerCount", &UIMainMenu::playerCount);
    f("gameRule", &UIMainMenu::gameRule);
    f("scene", &UIMainMenu::scene);
    f("developerButtons", &UIMainMenu::developerButtons);
}

ARENA_REGISTER(UIMainMenu)

ARENA_CALLS(UIMainMenu) {
    calls("OnClickBackCharacter", &UIMainMenu::OnClickBackCharacter);
    calls("OnClickNextCharacter", &UIMainMenu::OnClickNextCharacter);
    calls("OnClickBackHead", &UIMainMenu::OnClickBackHead);
    calls("OnClickNextHead", &UIMainMenu::OnClickNextHead);
    calls("OnInputNameChanged", &UIMainMenu::OnInputNameChanged);
    calls("OnClickLan", &UIMainMenu::OnClickLan);
    calls("OnClickOnline", &UIMainMenu::OnClickOnline);
    calls("OnClickPlay", &UIMainMenu::OnClickPlay);
    calls("UpdateAvailableItems", &UIMainMenu::UpdateAvailableItems);
    calls("OnClickCheat", &UIMainMenu::OnClickCheat);
    calls("OnClickClear", &UIMainMenu::OnClickClear);
}

namespace {
// The flag is static and outlives any one menu, so a registered reset turns it off again. The
// constant exists only so that its initialiser performs the registration.
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { UIMainMenu::SetDeveloperMode(false); });

// Steps past either end come out at the other: with max 4, -1 gives 4 and 5 gives 0. An empty list
// has max -1, and the result is then 0 or -1, neither of them a valid index.
int32_t Wrap(int32_t value, int32_t max) {
    if (value < 0) return max;
    if (value > max) return 0;
    return value;
}
}  // namespace

int32_t UIMainMenu::MaxCharacter() const {
    return static_cast<int32_t>(GameInstance::AvailableCharacters().size()) - 1;
}

int32_t UIMainMenu::MaxHead() const {
    return static_cast<int32_t>(GameInstance::AvailableHeads().size()) - 1;
}

void UIMainMenu::SetSelectCharacter(int32_t value) {
    selectCharacter = Wrap(value, MaxCharacter());
    UpdateCharacter();
}

void UIMainMenu::SetSelectHead(int32_t value) {
    selectHead = Wrap(value, MaxHead());
    UpdateHead();
}

// Filling the name field without notifying keeps the loaded name from being handled as an edit.
// The head is selected before the body so that headData is already known when UpdateCharacter
// builds the first model; the weapon follows in the first OnFrame.
void UIMainMenu::OnStart() {
    if (InputField* field = inputName.Get()) field->SetTextWithoutNotify(PlayerSave::GetPlayerName());
    SetSelectHead(PlayerSave::GetHead());
    SetSelectCharacter(PlayerSave::GetCharacter());
    if (Text* t = textLevel.Get()) t->SetText("Level " + text::FormatN0(PlayerSave::GetLevel()));
    // The buttons' visibility is decided once, here, while the cheat and clear handlers check the
    // mode again at each click.
    if (SceneObject* buttons = developerButtons.Get()) buttons->SetActive(developerMode);
}

void UIMainMenu::OnFrame() {
    // Indices count from 0 and the label from 1, so index 0 of five bodies reads "1/5".
    if (Text* t = textSelectCharacter.Get())
        t->SetText(std::to_string(selectCharacter + 1) + "/" + std::to_string(MaxCharacter() + 1));
    if (Text* t = textSelectHead.Get())
        t->SetText(std::to_string(selectHead + 1) + "/" + std::to_string(MaxHead() + 1));
    // The loadout is polled every frame, so a weapon changed elsewhere, such as in another screen,
    // reaches the preview without a notification.
    UpdateWeapon();
}

void UIMainMenu::UpdateCharacter() {
    if (CharacterModel* old = characterModel.Get()) World::Get().Destroy(&old->Object());
    // The reference is cleared before the early return below, so a body without data or a model
    // leaves no preview instead of a reference to the destroyed one.
    characterModel.Reset();
    const CharacterData* character = GameInstance::GetAvailableCharacter(selectCharacter);
    if (character == nullptr || !character->modelObject) return;
    SceneObject* clone = World::Get().Clone(*character->modelObject.Get(), characterModelTransform.Get());
    Transform& t = clone->GetTransform();
    t.SetLocalPosition({});
    t.SetLocalRotation(Quaternion::Identity());
    t.SetLocalScale({1, 1, 1});
    CharacterModel* model = clone->GetComponent<CharacterModel>();
    characterModel.Reset(model);
    // A new body starts without the player's choices, so the remembered head and weapon are
    // applied to it here; UpdateWeapon alone would not do it, as it returns early while the weapon
    // is unchanged.
    if (model != nullptr) {
        if (headData != nullptr) model->SetHeadModel(headData->modelObject);
        if (weaponData != nullptr) ShowWeapon(*model);
    }
    // Activation comes last, so a clone of an inactive template first appears with its head and
    // weapon on.
    clone->SetActive(true);
}

// The head is swapped on the existing model, with no rebuild. If no model exists yet, headData
// still keeps the choice for the next UpdateCharacter.
void UIMainMenu::UpdateHead() {
    headData = GameInstance::GetAvailableHead(selectHead);
    if (CharacterModel* model = characterModel.Get(); model != nullptr && headData != nullptr)
        model->SetHeadModel(headData->modelObject);
}

void UIMainMenu::UpdateWeapon() {
    const PlayerSave::WeaponMap weapons = PlayerSave::GetWeapons();
    WeaponData* weapon = nullptr;
    // Picks the entry with the lowest key whatever the map's own order: with keys 2 and 0, the
    // weapon under 0 is shown.
    const auto first = std::min_element(weapons.begin(), weapons.end(),
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
    if (first != weapons.end()) weapon = GameInstance::GetAvailableWeapon(first->second);
    // Stops here in most frames, so the models in the hands are replaced only when the weapon
    // differs.
    if (weapon == weaponData) return;
    weaponData = weapon;
    if (CharacterModel* model = characterModel.Get(); model != nullptr && weaponData != nullptr)
        ShowWeapon(*model);
}

// Dereferences weaponData, so callers must check it for null first, as both do.
void UIMainMenu::ShowWeapon(CharacterModel& model) const {
    model.SetWeaponModel(weaponData->rightHandObject, weaponData->leftHandObject, weaponData->shieldObject);
}

// Paging stores the choice as well, so a player who picks a body and quits finds it again.
void UIMainMenu::OnClickBackCharacter() {
    // Selecting comes before saving because the setter wraps the index: going back from 0 with
    // five bodies stores 4, not -1.
    SetSelectCharacter(selectCharacter - 1);
    PlayerSave::SetCharacter(selectCharacter);
}

void UIMainMenu::OnClickNextCharacter() {
    SetSelectCharacter(selectCharacter + 1);
    PlayerSave::SetCharacter(selectCharacter);
}

void UIMainMenu::OnClickBackHead() {
    SetSelectHead(selectHead - 1);
    PlayerSave::SetHead(selectHead);
}

void UIMainMenu::OnClickNextHead() {
    SetSelectHead(selectHead + 1);
    PlayerSave::SetHead(selectHead);
}

void UIMainMenu::OnInputNameChanged(const std::string&) {
    if (InputField* field = inputName.Get()) PlayerSave::SetPlayerName(field->GetText());
}

void UIMainMenu::SaveSelections() const {
    PlayerSave::SetCharacter(selectCharacter);
    PlayerSave::SetHead(selectHead);
    if (InputField* field = inputName.Get()) PlayerSave::SetPlayerName(field->GetText());
}

void UIMainMenu::OnClickLan() {
    SaveSelections();
    if (UIBase* dialog = lanNetworkingDialog.Get()) dialog->Show();
}

void UIMainMenu::OnClickOnline() {
    SaveSelections();
    // Port 0 passes this test and leaves the manager's own port in place; a negative port or an
    // empty address leads to the address dialog instead.
    if (!onlineNetworkAddress.empty() && onlineNetworkPort >= 0) {
        GameNetworkManager* manager = GameNetworkManager::Singleton();
        if (manager == nullptr) {
            Log::Error("[UIMainMenu] Online: there is no game network manager");
            return;
        }
        manager->networkAddress = onlineNetworkAddress;
        if (onlineNetworkPort > 0) manager->networkPort = onlineNetworkPort;
        (void)manager->StartGameClient();
        return;
    }
    if (UIBase* dialog = enterNetworkAddressDialog.Get()) dialog->Show();
}

void UIMainMenu::OnClickPlay() {
    SaveSelections();
    auto* manager = SimpleLanNetworkManager::Singleton();
    if (manager == nullptr) {
        Log::Error("[UIMainMenu] Play: there is no LAN network manager");
        return;
    }
    manager->onlineScene = scene.SceneName();
    // The LAN manager need not be a game manager. If it is not, or no rule is set, hosting goes
    // ahead without touching any rule.
    auto* gameManager = dynamic_cast<BaseNetworkGameManager*>(manager);
    if (gameRule != nullptr && gameManager != nullptr) {
        // No time, kill or score limit: the menu's game runs until the player leaves it.
        gameRule->botCount = botCount;
        // These values are written into the rule object itself, so they stay there after this
        // match for anything else that uses the same rule.
        gameRule->matchTime = 0;
        gameRule->matchKill = 0;
        gameRule->matchScore = 0;
        gameManager->gameRule = gameRule;
    }
    // A limit of none would turn away even the host's own player.
    if (playerCount > 0) manager->maxConnections = playerCount;
    // Comes after the scene, rule and connection limit are set, so that the broadcast data can
    // reflect them, and before the host starts.
    manager->WriteBroadcastData();
    (void)manager->StartLanHost();
}

void UIMainMenu::UpdateAvailableItems() {
    if (GameInstance* catalog = GameInstance::Singleton()) catalog->UpdateAvailableItems();
}

void UIMainMenu::OnClickCheat() {
    if (!developerMode) {
        Log::Warning("[UIMainMenu] The cheat is a developer setting; it is off");
        return;
    }
    PlayerSave::SetExp(0);
    PlayerSave::SetLevel(kCheatLevel);
    PlayerSave::SetMoney(kCheatCoins);
    // OnStart writes the level label only once, so it has to be refreshed here after the change.
    if (Text* t = textLevel.Get()) t->SetText("Level " + text::FormatN0(PlayerSave::GetLevel()));
}

void UIMainMenu::OnClickClear() {
    if (!developerMode) {
        Log::Warning("[UIMainMenu] Clearing all data is a developer setting; it is off");
        return;
    }
    // Empties the whole default store, not just the fields this menu edits. The open menu keeps
    // its selection and name field, so a later start action saves those again.
    PrefsStore::Default().DeleteAll();
    if (!PrefsStore::Default().Flush()) Log::Error("[UIMainMenu] The cleared store could not be written");
}

}  // namespace arena
