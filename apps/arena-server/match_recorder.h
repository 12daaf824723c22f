#pragma once
// MatchRecorder: with --record DIR, each match goes into its own recording in DIR
// (match-<start time>-<pid>-<n>.arenarec): from the first frame of the match in its scene to a
// moment after its end, so that the final table and the end are in it. One line per file,
// event=recording path= packets= bytes= cut=.

#include <cstddef>
#include <string>

#include "engine/net/net_recorder.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class BaseNetworkGameManager;

namespace server {

class MatchRecorder : public SceneComponent {
    ARENA_OBJECT(MatchRecorder, SceneComponent)
public:
    Ref<BaseNetworkGameManager> manager;
    std::string folder;
    size_t maxBytes = size_t{256} << 20;  ///< bytes one recording may take; the rest is cut
    /// Seconds of unscaled time recorded after the end: the end's last messages go out then.
    static constexpr double kAfterEnd = 0.5;

protected:
    void OnFrame() override;
    void OnDestroy() override;

private:
    void Begin(BaseNetworkGameManager& m);
    void Finish();

    NetRecorder recorder;
    std::string path;
    int started = 0;
    bool failed = false;  ///< the folder cannot take a recording: said once, not tried again
    double endedAt = -1;  ///< unscaled time the recorded match was seen ended; -1 = not yet
};

}  // namespace server
}  // namespace arena
