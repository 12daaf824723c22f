/*
 * Walks the JSON of the template and scene files and reports sound components that no sound
 * channel controls. The entry point lists the files of both folders, parses them and gives each
 * file its own walker. The walker descends through "children", judges each object's "components"
 * list as a whole and collects messages with the file and the JSON path, which the entry point
 * gathers into one list. No scene objects are built, but type names are looked up in the type
 * registry, so the audio types must be registered for the check to recognise them.
 */
#include "apps/arena-assets/sound_channel_check.h"

#include <algorithm>
#include <fstream>

#include "engine/audio/audio_source.h"
#include "engine/reflect/fields.h"
#include "engine/reflect/type_info.h"
#include "engine/scene/ref_fields.h"
#include "src/audio/audio_source_setter.h"

namespace fs = std::filesystem;

namespace arena {
namespace {

// Types derived from `type` match too. A component that is no object, has no text "type" or names
// an unregistered type is simply no match. The contains() test must come before the lookup, since
// [] on a const Json needs the key to exist.
bool IsA(const Json& component, const TypeInfo& type) {
    if (!component.is_object() || !component.contains("type") || !component["type"].is_string()) return false;
    const TypeInfo* found = TypeRegistry::Find(component["type"].get<std::string>());
    return found != nullptr && found->IsA(type);
}

// A value of another kind, such as a number, gets the fallback just as a missing key does.
std::string StringOr(const Json& object, const char* key, const std::string& fallback) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// The empty path is the root and adds no dot: "" gives "components", "objects[0]" gives
// "objects[0].components".
std::string Join(const std::string& path, const std::string& part) {
    return path.empty() ? part : path + "." + part;
}

// One walker serves one file, so `file` can prefix each message while the errors of all its trees
// add up.
struct Walk {
    std::string file;
    std::vector<std::string> errors;

    void Error(const std::string& path, const std::string& message) {
        errors.push_back(file + ": " + path + ": " + message);
    }

    // Recurses depth first and extends the path on the way: a component of the root's third child
    // is reported at "children[2].components[0]". Parts of an unexpected JSON kind are passed over
    // without a message.
    void Object(const Json& object, const std::string& path) {
        if (!object.is_object()) return;
        const auto components = object.find("components");
        if (components != object.end() && components->is_array())
            Components(*components, Join(path, "components"));
        const auto children = object.find("children");
        if (children == object.end() || !children->is_array()) return;
        for (size_t i = 0; i < children->size(); ++i)
            Object((*children)[i], Join(path, "children") + "[" + std::to_string(i) + "]");
    }

    void Components(const Json& components, const std::string& path) {
        // A setter in PlayClipAtPoint mode plays its own one-shots and leaves the source alone.
        const bool sourceDriven = std::any_of(components.begin(), components.end(), [](const Json& c) {
            // A setter without a playMode counts as driving the source, because the fallback is
            // the driving mode. Looking at the whole list first makes the order of source and
            // setter irrelevant.
            return IsA(c, AudioSourceSetter::StaticType()) &&
                   StringOr(c, "playMode", "PlayClipAtAudioSource") == "PlayClipAtAudioSource";
        });
        for (size_t i = 0; i < components.size(); ++i) {
            const Json& c = components[i];
            const std::string at = path + "[" + std::to_string(i) + "]";
            if (IsA(c, AudioSource::StaticType()) && !sourceDriven)
                Error(at,
                      "AudioSource plays on no sound channel: switching a channel off leaves it at full "
                      "volume; give its object an AudioSourceSetter with a settingType");
            if (!IsA(c, AudioSourceSetter::StaticType())) continue;
            // The fallback is empty, so a setter that leaves the channel out is reported and does
            // not pass on a default.
            const std::string channel = StringOr(c, "settingType", "");
            if (channel.empty())
                Error(at, "AudioSourceSetter names no sound channel (settingType)");
            else if (channel == "OTHER" && StringOr(c, "otherSettingId", "").empty())
                Error(at, "AudioSourceSetter on OTHER names no channel id (otherSettingId)");
        }
    }
};

// Looks at the folder itself and not below it. A missing folder sets `ec` and gives an empty list.
std::vector<fs::path> JsonFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
    // Directory order is unspecified; sorting gives the same report order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::vector<std::string> CheckSoundChannels(const fs::path& folder) {
    std::vector<std::string> errors;
    for (const char* kind : {"templates", "scenes"}) {
        for (const fs::path& file : JsonFiles(folder / kind)) {
            std::ifstream in(file);
            // With exceptions turned off, a malformed file yields a discarded value, which the
            // next line skips.
            const Json json = Json::parse(in, nullptr, false);
            if (json.is_discarded()) continue;
            Walk walk{std::string(kind) + "/" + file.filename().string(), {}};
            // A template file is one object tree by itself, while a scene file holds its trees in
            // an "objects" array.
            if (std::string(kind) == "templates") {
                walk.Object(json, "");
            } else if (json.is_object() && json.contains("objects") && json["objects"].is_array()) {
                for (size_t i = 0; i < json["objects"].size(); ++i)
                    walk.Object(json["objects"][i], "objects[" + std::to_string(i) + "]");
            }
            errors.insert(errors.end(), walk.errors.begin(), walk.errors.end());
        }
    }
    return errors;
}

}  // namespace arena
