#pragma once
// AudioSource: plays clips from its object's position. One main voice (Play, Stop, IsPlaying)
// and any number of one-shots on top of it. Everything it plays follows its settings every frame:
// volume, mute, channel, distance settings and the object's position. Disabling the source or
// deactivating its object stops all of it.

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/base/vector.h"
#include "engine/reflect/data_asset.h"
#include "engine/scene/scene_component.h"

namespace arena {

class AudioSource : public SceneComponent {
    ARENA_OBJECT(AudioSource, SceneComponent)
public:
    AssetPath clip;            ///< the main clip (see AudioClips for how paths are found)
    float volume = 1;          ///< 0-1
    float pitch = 1;           ///< playback rate, read when a voice starts (> 0)
    bool loop = false;         ///< the main voice repeats until stopped
    bool playOnEnable = true;  ///< Play() whenever the source becomes active and enabled
    float spatialBlend = 0;    ///< 0 plain (2D), 1 fully by distance to the listener (3D)
    float minDistance = 1;     ///< metres of full volume
    float maxDistance = 500;   ///< metres where the volume reaches 0
    bool mute = false;         ///< keeps playing at volume 0
    std::string channel;       ///< channel level it is scaled by ("" for the master level only)

    /// (Re)starts the main clip from its beginning; silence when there is no clip.
    void Play();
    /// Stops the main voice and every one-shot.
    void Stop();
    /// The main voice is playing: a non-looping one stops after clip length / pitch seconds.
    bool IsPlaying() const;
    /// Plays a clip once over whatever is playing, at volume times `volumeScale`.
    void PlayOneShot(const AssetPath& oneShotClip, float volumeScale = 1);
    void PlayOneShot(AudioClipPtr oneShotClip, float volumeScale = 1);

    /// A free-standing one-shot, fully placed by distance, at `position`.
    static VoiceId PlayClipAtPoint(const AssetPath& pointClip, Vector3 position, float volume = 1,
                                   std::string_view channel = {});
    static VoiceId PlayClipAtPoint(AudioClipPtr pointClip, Vector3 position, float volume = 1,
                                   std::string_view channel = {});

    static void Describe(Fields<AudioSource>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    VoiceId mainVoice = 0;
    std::vector<VoiceId> oneShots;
};

}  // namespace arena
