/*
 * Turns the host's choices on screen into settings on the LAN manager and starts hosting. The
 * choices cascade: showing the screen fills the map list, a map refills the mode list, and a mode
 * resets the setting inputs to its defaults. No selection is stored; it is looked up from the
 * dropdown captions whenever it is needed, so option texts must stay equal to map names and mode
 * titles. Typed settings live in the inputs until the create button reads them.
 */
#include "src/lan/ui_lan_game_create.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/base/parse.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/raw_image.h"
#include "src/match/base_network_game_instance.h"
#include "src/match/base_network_game_manager.h"
#include "src/match/base_network_game_rule.h"

namespace arena {

void UILanGameCreate::Describe(Fields<UILanGameCreate>& f) {
    f("maxPlayerCustomizable", &UILanGameCreate::maxPlayerCustomizable);
    f("inputRoomName", &UILanGameCreate::inputRoomName);
    f("inputMaxPlayer", &UILanGameCreate::inputMaxPlayer);
    f("containerBotCount", &UILanGameCreate::containerBotCount);
    f("containerMatchTime", &UILanGameCreate::containerMatchTime);
    f("containerMatchKill", &UILanGameCreate::containerMatchKill);
    f("containerMatchScore", &UILanGameCreate::containerMatchScore);
    f("inputBotCount", &UILanGameCreate::inputBotCount);
    f("inputMatchTime", &UILanGameCreate::inputMatchTime);
    f("inputMatchKill", &UILanGameCreate::inputMatchKill);
    f("inputMatchScore", &UILanGameCreate::inputMatchScore);
    f("previewImage", &UILanGameCreate::previewImage);
    f("maps", &UILanGameCreate::maps);
    f("mapList", &UILanGameCreate::mapList);
    f("gameRuleList", &UILanGameCreate::gameRuleList);
}

ARENA_REGISTER(UILanGameCreate)

ARENA_CALLS(UILanGameCreate) {
    calls("OnClickCreateGame", &UILanGameCreate::OnClickCreateGame);
}

namespace {

/// `handler` follows the field's changes exactly once, however often the screen is shown.
void ListenOnce(InputField& field, UILanGameCreate* screen,
                void (UILanGameCreate::*handler)(const std::string&)) {
    // The set-up code runs again on the same widgets at every show and every map or mode change;
    // adding without removing first would pile up handlers.
    field.onValueChanged.Remove(screen, handler);
    field.onValueChanged.Add(screen, handler);
}

void ListenOnce(Dropdown& list, UILanGameCreate* screen, void (UILanGameCreate::*handler)(int)) {
    list.onValueChanged.Remove(screen, handler);
    list.onValueChanged.Add(screen, handler);
}

/// A settings input: integers only, showing `value`, followed by `handler`.
void SetUpSetting(InputField* field, int32_t value, UILanGameCreate* screen,
                  void (UILanGameCreate::*handler)(const std::string&)) {
    if (!field) return;
    field->SetContentType(InputContentType::IntegerNumber);
    // On a repeated set-up the handler is already attached while this text is set. That does no
    // harm, since a number written by to_string parses and the handler leaves it alone.
    field->SetText(std::to_string(value));
    ListenOnce(*field, screen, handler);
}

/// Replaces the text with the caret after it, so typing goes on behind the corrected value.
void Correct(InputField& field, const std::string& value) {
    field.SetText(value);
    field.SetCaretPosition(static_cast<int>(field.GetText().size()));
}

// Shared by the four setting handlers: "12" is kept, while text that does not parse, such as
// "abc", becomes "0". If setting the text raises another change, "0" parses and the nested call
// ends there.
void ResetIfNotWhole(InputField* field, const std::string& value) {
    int32_t parsed = 0;
    if (field && !text::TryParseInt(value, parsed)) Correct(*field, "0");
}

/// The input's whole number, or `fallback` without an input; an input that does not parse reads 0
/// (it is reset to "0" as soon as it changes, so this is only a text set around the handler).
int32_t ReadSetting(const InputField* field, int32_t fallback) {
    if (!field) return fallback;
    int32_t parsed = 0;
    return text::TryParseInt(field->GetText(), parsed) ? parsed : 0;
}

}  // namespace

void UILanGameCreate::Awake() {
    UpdateNetworkGameInstanceMaps();
}

void UILanGameCreate::UpdateNetworkGameInstanceMaps() {
    // Without a catalog the list keeps the maps it already has, such as those set through the
    // described `maps` field.
    if (BaseNetworkGameInstance* catalog = BaseNetworkGameInstance::Singleton()) maps = catalog->maps;
}

void UILanGameCreate::Show() {
    UIBase::Show();
    if (Dropdown* list = mapList.Get()) {
        list->ClearOptions();
        for (const MapSelection& map : maps) list->AddOption(map.mapName);
        ListenOnce(*list, this, &UILanGameCreate::OnMapListChange);
    }
    if (InputField* input = inputMaxPlayer.Get()) {
        input->SetContentType(InputContentType::IntegerNumber);
        input->SetText(std::to_string(maxPlayerCustomizable));
        ListenOnce(*input, this, &UILanGameCreate::OnMaxPlayerChanged);
    }
    // Called directly so that the preview, modes and settings are filled without relying on a
    // change event from the list. The argument is ignored; the list's caption decides the map.
    OnMapListChange(0);
}

const MapSelection* UILanGameCreate::GetSelectedMap() const {
    const std::string caption = mapList ? mapList->CaptionText() : "";
    // The first match wins, so maps sharing a name resolve to the earlier one. The result points
    // into `maps` and must not be kept across a change to that vector.
    for (const MapSelection& map : maps)
        if (map.mapName == caption) return &map;
    return nullptr;
}

// Searches only `gameRules`, the modes of the last map listed, and skips null entries.
BaseNetworkGameRule* UILanGameCreate::GetSelectedGameRule() const {
    const std::string caption = gameRuleList ? gameRuleList->CaptionText() : "";
    for (BaseNetworkGameRule* rule : gameRules)
        if (rule && rule->Title() == caption) return rule;
    return nullptr;
}

void UILanGameCreate::OnMapListChange(int /*value*/) {
    // Cleared before the map is looked up, so an invalid selection leaves no modes of the previous
    // map on offer.
    if (Dropdown* list = gameRuleList.Get()) list->ClearOptions();
    const MapSelection* map = GetSelectedMap();
    if (!map) {
        Log::Error("Invalid map selection");
        return;
    }
    if (RawImage* preview = previewImage.Get()) {
        preview->SetTexturePath(map->previewImage);
        // A map without a picture shows the frame behind, not a blank white rectangle.
        preview->SetEnabled(!map->previewImage.Empty());
    }
    // Must be set before OnGameRuleListChange runs below, because GetSelectedGameRule matches the
    // caption against this list.
    gameRules = map->availableGameRules;
    if (Dropdown* list = gameRuleList.Get()) {
        // A null rule still takes an option, with empty text, which keeps the options in step with
        // `gameRules`.
        for (const BaseNetworkGameRule* rule : gameRules) list->AddOption(rule ? rule->Title() : "");
        ListenOnce(*list, this, &UILanGameCreate::OnGameRuleListChange);
    }
    OnGameRuleListChange(0);
}

void UILanGameCreate::OnGameRuleListChange(int /*value*/) {
    BaseNetworkGameRule* rule = GetSelectedGameRule();
    if (!rule) {
        Log::Error("Invalid game rule selection");
        return;
    }
    if (SceneObject* row = containerBotCount.Get()) row->SetActive(rule->HasOptionBotCount());
    if (SceneObject* row = containerMatchTime.Get()) row->SetActive(rule->HasOptionMatchTime());
    if (SceneObject* row = containerMatchKill.Get()) row->SetActive(rule->HasOptionMatchKill());
    if (SceneObject* row = containerMatchScore.Get()) row->SetActive(rule->HasOptionMatchScore());
    // All four inputs get the mode's defaults, even those in rows just hidden, because
    // OnClickCreateGame reads every one of them. Values typed for the previous mode are replaced.
    SetUpSetting(inputBotCount.Get(), rule->DefaultBotCount(), this, &UILanGameCreate::OnBotCountChanged);
    SetUpSetting(inputMatchTime.Get(), rule->DefaultMatchTime(), this, &UILanGameCreate::OnMatchTimeChanged);
    SetUpSetting(inputMatchKill.Get(), rule->DefaultMatchKill(), this, &UILanGameCreate::OnMatchKillChanged);
    SetUpSetting(inputMatchScore.Get(), rule->DefaultMatchScore(), this,
                 &UILanGameCreate::OnMatchScoreChanged);
}

void UILanGameCreate::OnBotCountChanged(const std::string& value) {
    ResetIfNotWhole(inputBotCount.Get(), value);
}

void UILanGameCreate::OnMatchTimeChanged(const std::string& value) {
    ResetIfNotWhole(inputMatchTime.Get(), value);
}

void UILanGameCreate::OnMatchKillChanged(const std::string& value) {
    ResetIfNotWhole(inputMatchKill.Get(), value);
}

void UILanGameCreate::OnMatchScoreChanged(const std::string& value) {
    ResetIfNotWhole(inputMatchScore.Get(), value);
}

void UILanGameCreate::OnMaxPlayerChanged(const std::string& value) {
    InputField* input = inputMaxPlayer.Get();
    if (!input) return;
    int32_t parsed = 0;
    // With a limit of 32, "12" stays, "40" and a number too big for int32 both become "32", and
    // text that is no number becomes "0". Values below one are left here and raised to 1 when the
    // game is created.
    const text::ParseStatus status = text::ParseInt32(value, parsed);
    // A number past the int32 range is still a number, and too large.
    if (status == text::ParseStatus::Invalid)
        Correct(*input, "0");
    else if (status == text::ParseStatus::Overflow || parsed > maxPlayerCustomizable)
        Correct(*input, std::to_string(maxPlayerCustomizable));
}

void UILanGameCreate::OnClickCreateGame() {
    const MapSelection* map = GetSelectedMap();
    BaseNetworkGameRule* rule = GetSelectedGameRule();
    SimpleLanNetworkManager* manager = SimpleLanNetworkManager::Singleton();
    if (!manager) {
        Log::Error("[UILanGameCreate] no LAN network manager to host with");
        return;
    }
    // With no map selected the manager keeps the scene it already had, and hosting still goes
    // ahead.
    if (map) manager->onlineScene = map->scene.SceneName();
    // A typed room name names the broadcast room; left empty, the authored name stays.
    if (const InputField* name = inputRoomName.Get(); name && !name->GetText().empty())
        manager->roomName = name->GetText();
    // The mode and its settings apply only to a manager of this derived type; the map, room name
    // and connection limit apply to either. The settings are written into the rule object itself,
    // not a copy, so they stay on it afterwards.
    auto* gameManager = dynamic_cast<BaseNetworkGameManager*>(manager);
    if (rule && gameManager) {
        rule->botCount = ReadSetting(inputBotCount.Get(), rule->DefaultBotCount());
        rule->matchTime = ReadSetting(inputMatchTime.Get(), rule->DefaultMatchTime());
        rule->matchKill = ReadSetting(inputMatchKill.Get(), rule->DefaultMatchKill());
        rule->matchScore = ReadSetting(inputMatchScore.Get(), rule->DefaultMatchScore());
        gameManager->gameRule = rule;
    }
    // The host's own client takes a connection, so a limit below one could not even host.
    if (const InputField* input = inputMaxPlayer.Get())
        manager->maxConnections = std::max(1, ReadSetting(input, 1));
    // Comes after all the assignments above, so that the broadcast data and the host start both
    // see the new choices.
    manager->WriteBroadcastData();
    if (!manager->StartLanHost()) Log::Error("[UILanGameCreate] the LAN host could not start");
}

}  // namespace arena
