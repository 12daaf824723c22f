#pragma once
// VoteBox: the players' votes, called and cast as chat lines the server keeps to itself:
//   /vote kick NAME          remove a player (DisconnectReason::Kicked)
//   /vote next RULE [MAP]    the next match's rule (- keeps it) and map
//   /yes, /no                a vote on the running one
// One vote runs at a time. The voters are the human players in the room (bots have no
// connection, so no vote); the caller votes yes and a kick's target does not vote. A vote passes
// once more than half of the voters said yes, fails once that cannot happen any more or when its
// time is up. A kick needs three players in the room, so nobody is voted out by a lone other
// player. Each caller waits `cooldown` seconds between calls. The room hears each step as a
// server notice; stdout gets event=vote lines.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/net/transport.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_component.h"

namespace arena {

class BaseNetworkGameManager;
class ChatterEntity;

namespace server {

class MatchCycle;

class VoteBox : public SceneComponent {
    ARENA_OBJECT(VoteBox, SceneComponent)
public:
    /// Players a kick vote needs in the room, the target included.
    static constexpr size_t kKickRoom = 3;

    Ref<BaseNetworkGameManager> manager;
    Ref<MatchCycle> cycle;
    double voteSeconds = 30;  ///< of unscaled time a vote stays open
    double cooldown = 60;     ///< seconds between two calls of one caller

    /// A chat line of `from`'s owner; true when it was meant for the votes (not relayed).
    bool OnLine(ChatterEntity& from, const std::string& line);

protected:
    void OnFrame() override;

private:
    struct Vote {
        bool running = false;
        bool kick = false;
        NetConnectionId caller = 0;
        std::string callerName;
        NetConnectionId target = 0;  ///< kick
        std::string targetName;
        std::string rule, map;  ///< next
        double endsAt = 0;
        std::set<NetConnectionId> yes, no;
    };

    /// Connections with a player in the match, less a kick's target.
    std::vector<NetConnectionId> Voters(BaseNetworkGameManager& m) const;
    void Call(BaseNetworkGameManager& m, NetConnection& caller, std::string rest);
    void Cast(BaseNetworkGameManager& m, NetConnection& voter, bool yes);
    /// Ends the vote when it is decided (or `timeUp`).
    void Decide(BaseNetworkGameManager& m, bool timeUp);
    void Tell(BaseNetworkGameManager& m, NetConnection& one, const std::string& text);
    /// The vote in event fields, and in words for the players.
    std::string What() const;
    std::string Says() const;

    Vote vote;
    std::map<NetConnectionId, double> calledAt;
};

}  // namespace server
}  // namespace arena
