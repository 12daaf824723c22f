#pragma once
// Overrides of authored values for one lab run, in memory only: `Weapon.Shotgun.damage=30`. The
// path names a data asset (`Type.Name.field...`, where the type may drop its "Data"), a template's
// component (`Template.Name.Component.field...`) or a component of an object of the match's scene
// (`Scene.Object.Component.field...`, applied once the scene has loaded). Fields may go on into
// records and lists: `Scene.Gameplay.GameplayManager.killScore.maxValue=500`,
// `Weapon.Rifle.attackAnimations.0.animationDuration=0.2`.

#include <string>
#include <string_view>
#include <vector>

namespace arena::lab {

struct Override {
    enum class Target { Asset, Template, Scene };
    Target target = Target::Asset;
    std::string text;               ///< as given, for messages
    std::string typeName;           ///< the data asset's or the component's registered type
    std::string name;               ///< the asset, template or scene object
    std::string field;              ///< the described field
    std::vector<std::string> path;  ///< inside the field: record keys and list indexes
    std::string value;              ///< JSON text, or plain text for a string
};

/// Reads `PATH=VALUE`; false with `error` set when the form, the type or the field is wrong.
/// Names of assets and objects are checked when the override is applied.
bool ParseOverride(std::string_view text, Override& out, std::string& error);

/// Applies a data asset or template override to the loaded assets; false with `error` set when
/// the asset, template, component or value does not fit. Scene overrides are skipped.
bool ApplyContentOverride(const Override& override, std::string& error);
/// Applies a scene override to the objects of the loaded scene.
bool ApplySceneOverride(const Override& override, std::string& error);

}  // namespace arena::lab
