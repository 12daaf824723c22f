#pragma once
// The sound-channel check of arena-assets: every authored sound plays on a channel of the sound
// settings, so switching a channel off silences it. An AudioSource does so only when an
// AudioSourceSetter on its object drives it (the setter puts the channel's level into the
// source's volume every frame); a setter names its channel in "settingType" (and
// "otherSettingId" for OTHER), never by the default.

#include <filesystem>
#include <string>
#include <vector>

namespace arena {

/// "file: JSON path: message" for every object tree in templates/ and scenes/ under `folder`
/// that breaks the rule above. Files that do not parse are left to the asset database's report.
std::vector<std::string> CheckSoundChannels(const std::filesystem::path& folder);

}  // namespace arena
