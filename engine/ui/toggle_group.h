#pragma once
// ToggleGroup: at most one of its toggles is on; unless switching off is allowed, exactly one
// (from the first frame on, the first registered toggle is turned on when none is).

#include <vector>

#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class Toggle;

class ToggleGroup : public SceneComponent {
    ARENA_OBJECT(ToggleGroup, SceneComponent)
public:
    bool allowSwitchOff = false;  ///< the on toggle may be turned off, leaving none on

    bool AnyTogglesOn() const;
    /// The toggles that are on (at most one after any change through the group).
    std::vector<Toggle*> ActiveToggles() const;
    /// The enabled toggles of the group, in the order they joined.
    std::vector<Toggle*> Toggles() const;
    /// Turns every toggle off, whatever allowSwitchOff says.
    void SetAllTogglesOff(bool notify = true);

    static void Describe(Fields<ToggleGroup>& f);

protected:
    void OnStart() override { EnsureValidState(); }

private:
    friend class Toggle;
    void Register(Toggle& t);
    void Unregister(Toggle& t);
    /// A toggle was turned on: the others go off.
    void NotifyOn(Toggle& t, bool notify);
    /// Whether `t` may go off.
    bool MaySwitchOff(const Toggle& t) const;
    void EnsureValidState();

    std::vector<Ref<Toggle>> toggles;
};

}  // namespace arena
