/*
 * Fills one kill notice from the names, weapon and icon it is given, either as a single formatted
 * sentence, as separate texts, or both, depending on which widgets are set.
 */
#include "src/hud/ui_kill_notify_entry.h"

#include "engine/scene/ref_fields.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/text.h"
#include "src/hud/hud_widgets.h"

namespace arena {

void UIKillNotifyEntry::Describe(Fields<UIKillNotifyEntry>& f) {
    f("fullKillTextFormat", &UIKillNotifyEntry::fullKillTextFormat);
    f("fullKillText", &UIKillNotifyEntry::fullKillText);
    f("killerNameText", &UIKillNotifyEntry::killerNameText);
    f("victimNameText", &UIKillNotifyEntry::victimNameText);
    f("weaponNameText", &UIKillNotifyEntry::weaponNameText);
    f("weaponIconRawImage", &UIKillNotifyEntry::weaponIconRawImage);
}

ARENA_REGISTER(UIKillNotifyEntry)

std::string FormatKillText(const std::string& format, const std::string& killer, const std::string& victim,
                           const std::string& weapon) {
    const std::string* args[] = {&killer, &victim, &weapon};
    std::string out;
    out.reserve(format.size() + killer.size() + victim.size() + weapon.size());
    for (size_t i = 0; i < format.size(); ++i) {
        // Only {0}, {1} and {2} are replaced; anything else, such as "{3}" or a lone brace, is
        // copied as it stands. With "{0} > {1}", Ann and Bob give "Ann > Bob". Inserted names are
        // not scanned again, so a player called "{1}" stays literal.
        if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' && format[i + 1] >= '0' &&
            format[i + 1] <= '2') {
            out += *args[format[i + 1] - '0'];
            i += 2;
            continue;
        }
        out += format[i];
    }
    return out;
}

void UIKillNotifyEntry::SetData(const std::string& killerName, const std::string& victimName,
                                const std::string& weaponName, const AssetPath& weaponIcon) {
    if (Text* t = fullKillText.Get())
        hud::SetFittedText(*t, FormatKillText(fullKillTextFormat, killerName, victimName, weaponName));
    if (Text* t = killerNameText.Get()) t->SetText(killerName);
    if (Text* t = victimNameText.Get()) t->SetText(victimName);
    if (Text* t = weaponNameText.Get()) t->SetText(weaponName);
    if (RawImage* icon = weaponIconRawImage.Get()) {
        icon->SetTexturePath(weaponIcon);
        // Hides the icon's object when there is no path, and shows it again when a later call
        // brings one.
        icon->Object().SetActive(!weaponIcon.Empty());
    }
}

void UIKillNotifyEntry::Clear() {
    SetData({}, {}, {}, AssetPath{});
    // Formatting empty names would leave the format's fixed text behind, such as " > ", so the
    // sentence is blanked separately.
    if (Text* t = fullKillText.Get()) t->SetText({});
}

}  // namespace arena
