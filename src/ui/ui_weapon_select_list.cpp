/*
 * Builds a list of the weapons for one equip position and lets the player equip or buy the
 * selected one. Show and SetEquipPosition rebuild the entries through SetupList, and an entry's
 * click comes back to UpdateSelectedItem, which sets the selection the button handlers act on.
 * Those handlers try SelectIntoLoadout first and fall back to Buy, whose answer arrives later in
 * BuyResult. The equipped weapons live in PlayerSave, as a map from equip position to an index
 * into the available weapons.
 */
#include "src/ui/ui_weapon_select_list.h"

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/reflect/field_traits.h"
#include "engine/reflect/math_field_traits.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "src/catalog/game_instance.h"
#include "src/combat/character_entity.h"
#include "src/data/player_save.h"
#include "src/data/weapon_data.h"
#include "src/ui/ui_weapon_select_entry.h"

namespace arena {

void UIWeaponSelectList::Describe(Fields<UIWeaponSelectList>& f) {
    f("textName", &UIWeaponSelectList::textName);
    f("textDescription", &UIWeaponSelectList::textDescription);
    f("textButton", &UIWeaponSelectList::textButton);
    f("icon", &UIWeaponSelectList::icon);
    f("button", &UIWeaponSelectList::button);
    f("messageWeaponBuy", &UIWeaponSelectList::messageWeaponBuy);
    f("messageWeaponSelected", &UIWeaponSelectList::messageWeaponSelected);
    f("messageWeaponSelectable", &UIWeaponSelectList::messageWeaponSelectable);
    f("equipPosition", &UIWeaponSelectList::equipPosition);
    f("entryTemplate", &UIWeaponSelectList::entryTemplate);
    f("container", &UIWeaponSelectList::container);
    f("colorGray", &UIWeaponSelectList::colorGray);
    f("colorBlue", &UIWeaponSelectList::colorBlue);
    f("colorGreen", &UIWeaponSelectList::colorGreen);
    f("colorRed", &UIWeaponSelectList::colorRed);
    f("onPurchaseSuccessCalls", &UIWeaponSelectList::onPurchaseSuccessCalls);
    f("onPurchaseFailCalls", &UIWeaponSelectList::onPurchaseFailCalls);
    f("onPurchaseNotEnoughCalls", &UIWeaponSelectList::onPurchaseNotEnoughCalls);
}

ARENA_REGISTER(UIWeaponSelectList)

ARENA_CALLS(UIWeaponSelectList) {
    calls("SetEquipPosition", &UIWeaponSelectList::SetEquipPosition);
    calls("OnClickButtonSelectWeapon", &UIWeaponSelectList::OnClickButtonSelectWeapon);
    calls("OnClickButtonSelectedWeaponInOnline", &UIWeaponSelectList::OnClickButtonSelectedWeaponInOnline);
}

void UIWeaponSelectList::ListCalls(
    std::vector<std::pair<std::string, const std::vector<UiCall>*>>& out) const {
    out.emplace_back("onPurchaseSuccessCalls", &onPurchaseSuccessCalls);
    out.emplace_back("onPurchaseFailCalls", &onPurchaseFailCalls);
    out.emplace_back("onPurchaseNotEnoughCalls", &onPurchaseNotEnoughCalls);
}

// The loadout stores indexes, so each is resolved to a weapon and compared by id. An index that
// yields no weapon is passed over.
bool IsInLoadout(const std::string& weaponId) {
    for (const auto& [position, index] : PlayerSave::GetWeapons()) {
        const WeaponData* w = GameInstance::GetAvailableWeapon(index);
        if (w && w->GetId() == weaponId) return true;
    }
    return false;
}

// Runs the code listeners first, then the authored calls from a copy, so a listener that edits the
// list does not affect this round.
void UIWeaponSelectList::Raise(Event<>& event, const std::vector<UiCall>& calls,
                               const UIWeaponSelectList& self) {
    std::vector<UiCall> copy = calls;
    event();
    InvokeCalls(copy, self);
}

void UIWeaponSelectList::Show() {
    // The rebuild after this selects the first entry again, so a selection made before the dialog
    // was last hidden is not kept.
    UIBase::Show();
    SetupList();
}

void UIWeaponSelectList::SetEquipPosition(int position) {
    equipPosition = position;
    SetupList();
}

void UIWeaponSelectList::SetupList() {
    ClearWeapons();
    const std::vector<WeaponData*>& weapons = GameInstance::AvailableWeapons();
    // The index counts the whole catalog, including weapons AddWeapon turns down, because the
    // loadout stores that number. With equip positions 0, 1, 0 and a list for position 0, the two
    // entries carry indexes 0 and 2.
    for (size_t i = 0; i < weapons.size(); ++i) AddWeapon(static_cast<int>(i), weapons[i]);
    // Colours come before the selection, so the first entry ends up with the highlight and not its
    // state colour.
    UpdateSelectColorList();
    if (entries.Size() > 0) UpdateSelectedItem(entries.At(0).second.Get());
}

void UIWeaponSelectList::ClearWeapons() {
    entries = {};
    if (Transform* parent = container.Get()) {
        // Everything under the container goes, not just the entries made here, so nothing that
        // must survive a rebuild, the entry template included, may sit there. The loop walks a
        // copy, which stays valid if destroying a child alters the parent's own list.
        const std::vector<Transform*> children = parent->Children();
        for (Transform* child : children) World::Get().Destroy(&child->Object());
    }
}

void UIWeaponSelectList::AddWeapon(int indexInAvailableList, WeaponData* weapon) {
    // When two weapons share an id, the first one added keeps the entry.
    if (!weapon || entries.Contains(weapon->GetId()) || weapon->equipPosition != equipPosition) return;
    if (!entryTemplate) {
        Log::Error("ui: weapon list {} has no entry template", text::ForLog(Object().Name()));
        return;
    }
    SceneObject* o = World::Get().Clone(*entryTemplate.Get(), container.Get());
    auto* entry = o ? o->GetComponent<UIWeaponSelectEntry>() : nullptr;
    if (!entry) {
        Log::Error("ui: the entry template of weapon list {} has no UIWeaponSelectEntry",
                   text::ForLog(Object().Name()));
        // The clone already exists in the world, so it is destroyed rather than left in the
        // container as an unusable row.
        if (o) World::Get().Destroy(o);
        return;
    }
    // Lets the template itself be kept inactive while its clones show.
    o->SetActive(true);
    entry->SetWeaponData(weapon);
    entry->indexInAvailableList = indexInAvailableList;
    // Without this link the entry's click handler returns at once and the entry could not be
    // selected.
    entry->list.Reset(this);
    entries.Set(weapon->GetId(), Ref<UIWeaponSelectEntry>(entry));
}

bool UIWeaponSelectList::RemoveWeapon(const std::string& id) {
    const Ref<UIWeaponSelectEntry>* found = id.empty() ? nullptr : entries.Find(id);
    if (!found) return false;
    // Read before the removal, since found points into the map and must not be used after it.
    UIWeaponSelectEntry* entry = found->Get();
    entries.Remove(id);
    if (entry) World::Get().Destroy(&entry->Object());
    return true;
}

void UIWeaponSelectList::UpdateSelectColorList() {
    for (const auto& [id, ref] : entries) {
        UIWeaponSelectEntry* entry = ref.Get();
        Image* bg = entry ? entry->background.Get() : nullptr;
        const WeaponData* w = entry ? entry->GetWeaponData() : nullptr;
        if (!bg || !w) continue;
        // Later tests win: gray is for a bought weapon outside the loadout, red replaces it when
        // not bought, and green replaces either when equipped. An equipped weapon that was never
        // bought is therefore green.
        Color c = colorGray;
        // A free weapon never bought is red too: the colour says "not bought", not "locked".
        if (!w->IsBought()) c = colorRed;
        if (IsInLoadout(w->GetId())) c = colorGreen;
        bg->SetColor(c);
    }
}

// Makes the entry the selection and refreshes the detail texts, highlight and button. A null entry
// clears the selection and the texts but leaves the button alone. The previous entry's highlight
// is not removed here; a click handler runs UpdateSelectColorList beforehand for that.
void UIWeaponSelectList::UpdateSelectedItem(UIWeaponSelectEntry* entry) {
    selectedWeaponEntry.Reset(entry);
    selectedWeaponData = entry ? entry->GetWeaponData() : nullptr;
    const WeaponData* w = selectedWeaponData;
    if (Text* t = textName.Get()) t->SetText(w ? w->GetTitle() : "");
    if (Text* t = textDescription.Get()) t->SetText(w ? w->GetDescription() : "");
    if (RawImage* i = icon.Get()) i->SetTexturePath(w ? w->iconTexture : AssetPath{});
    if (entry)
        if (Image* bg = entry->background.Get()) bg->SetColor(colorBlue);
    Button* b = button.Get();
    if (!b || !w) return;
    b->SetInteractable(true);
    std::string caption = messageWeaponBuy;
    // Three cases: a locked weapon offers buying, an unlocked one offers equipping, and one
    // already in the loadout disables the button.
    if (w->IsUnlock()) {
        caption = messageWeaponSelectable;
        if (IsInLoadout(w->GetId())) {
            b->SetInteractable(false);
            caption = messageWeaponSelected;
        }
    }
    if (Text* t = textButton.Get()) t->SetText(caption);
}

// Equips the selected weapon and returns true, or returns false with nothing changed when it is
// locked or nothing is selected; the click handlers take false as the cue to buy.
bool UIWeaponSelectList::SelectIntoLoadout() {
    UIWeaponSelectEntry* entry = selectedWeaponEntry.Get();
    WeaponData* w = selectedWeaponData;
    if (!entry || !w || !w->IsUnlock()) return false;
    PlayerSave::WeaponMap loadout = PlayerSave::GetWeapons();
    // Replaces just the weapon's own position: setting index 7 at position 1 turns {0: 2, 1: 5}
    // into {0: 2, 1: 7}.
    loadout.Set(w->equipPosition, entry->indexInAvailableList);
    PlayerSave::SetWeapons(loadout);
    // Has to follow SetWeapons, because the caption and button state are read back from the saved
    // loadout.
    UpdateSelectedItem(entry);
    return true;
}

void UIWeaponSelectList::Buy() {
    const WeaponData* w = selectedWeaponData;
    if (!w) return;
    if (!w->CanBuy()) {
        Raise(onPurchaseNotEnoughEvent, onPurchaseNotEnoughCalls, *this);
        return;
    }
    // The answer may come after the list is gone, so the callback holds a Ref and checks it first.
    Ref<UIWeaponSelectList> self(this);
    w->Buy([self](bool success, const std::string& message) {
        if (UIWeaponSelectList* list = self.Get()) list->BuyResult(success, message);
    });
}

void UIWeaponSelectList::OnClickButtonSelectWeapon() {
    if (!selectedWeaponData) return;
    if (!SelectIntoLoadout()) Buy();
}

void UIWeaponSelectList::OnClickButtonSelectedWeaponInOnline() {
    if (!selectedWeaponData) return;
    if (!SelectIntoLoadout()) {
        Buy();
        // A purchase is not equipped here, so nothing is sent to the match; once the weapon is
        // unlocked, another click equips and sends it.
        return;
    }
    auto* character = dynamic_cast<CharacterEntity*>(BaseNetworkGameCharacter::Local());
    // The loadout is already saved at this point, so without a local character just the sending is
    // left out.
    if (!character) return;
    std::string text;
    bool first = true;
    for (const auto& [position, index] : PlayerSave::GetWeapons()) {
        // The separator is added before the weapon is looked up, so an index without a weapon
        // leaves an empty part and the others keep their places: "a||c" when the middle one of
        // three is missing.
        if (!first) text += '|';
        first = false;
        if (const WeaponData* w = GameInstance::GetAvailableWeapon(index)) text += w->GetId();
    }
    Log::Info("ui: loadout in the match {}", text::ForLog(text));
    character->SetSelectWeapons(text);
}

void UIWeaponSelectList::BuyResult(bool success, const std::string&) {
    if (success)
        Raise(onPurchaseSuccess, onPurchaseSuccessCalls, *this);
    else
        Raise(onPurchaseFail, onPurchaseFailCalls, *this);
    // Runs after success and failure alike, so a weapon that is now unlocked changes the caption
    // from buying to selecting. It uses the selection of this moment, so an entry picked while the
    // purchase was pending stays selected.
    UpdateSelectedItem(selectedWeaponEntry.Get());
}

}  // namespace arena
