/*
 * Carries one room vote from the chat line to its effect. OnLine recognises the commands and hands
 * them to Call or Cast, which end in Decide once they have accepted the input; OnFrame also runs
 * Decide while a vote is open, so that departures and the time limit count. The majority is
 * measured against the voters present at that moment, not those present at the call. A passed kick
 * disconnects its target, and a passed "next" goes to the match cycle.
 */
#include "apps/arena-server/vote_box.h"

#include <fmt/format.h>

#include <algorithm>

#include "apps/arena-server/admin_console.h"
#include "apps/arena-server/match_cycle.h"
#include "apps/arena-server/server_reporter.h"
#include "engine/base/strings.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/net_server_connection_state.h"
#include "src/match/base_network_game_manager.h"
#include "src/match/chatter_entity.h"
#include "src/match/op_msgs.h"
#include "src/match/vote_notice.h"

namespace arena::server {

ARENA_REGISTER(VoteBox)

namespace {

// A player controller whose object is gone does not count, so a connection still without a
// character is no voter.
bool HasPlayer(BaseNetworkGameManager& m, NetConnection& c) {
    const auto& players = m.PlayerControllers(c);
    return std::any_of(players.begin(), players.end(),
                       [](const PlayerController& p) { return p.object.Get(); });
}

}  // namespace

// False hands the line back as ordinary chat, unknown slash commands included. A vote command that
// Call or Cast turns down still gives true: its sender gets a private answer.
bool VoteBox::OnLine(ChatterEntity& from, const std::string& line) {
    BaseNetworkGameManager* m = manager.Get();
    NetConnection* c = from.ConnectionToClient();
    if (m == nullptr || c == nullptr || line.empty() || line[0] != '/') return false;
    std::string rest = line.substr(1);
    const std::string command = text::TakeWord(rest);
    if (command == "vote")
        Call(*m, *c, rest);
    else if (command == "yes" || command == "no")
        Cast(*m, *c, command == "yes");
    else
        return false;
    return true;
}

void VoteBox::OnFrame() {
    BaseNetworkGameManager* m = manager.Get();
    if (m == nullptr || !vote.running) return;
    // Voters who left no longer count either way.
    Decide(*m, Time::UnscaledTime() >= vote.endsAt);
}

std::vector<NetConnectionId> VoteBox::Voters(BaseNetworkGameManager& m) const {
    std::vector<NetConnectionId> voters;
    for (NetConnection* c : m.Connections())
        if (c->IsConnected() && HasPlayer(m, *c) && !(vote.kick && c->Id() == vote.target))
            voters.push_back(c->Id());
    return voters;
}

void VoteBox::Call(BaseNetworkGameManager& m, NetConnection& caller, std::string rest) {
    const double now = Time::UnscaledTime();
    if (vote.running) return Tell(m, caller, "vote: one runs already (" + Says() + ")");
    // Only a vote that was really opened starts the wait, since a refused call leaves `calledAt`
    // alone. With a cooldown of 60 and the last call 45 s ago, the answer says to wait 15 s.
    if (const auto last = calledAt.find(caller.Id()); last != calledAt.end() && now - last->second < cooldown)
        return Tell(
            m, caller,
            fmt::format("vote: wait {:.0f} s before calling another", cooldown - (now - last->second)));
    Vote next;
    const std::string kind = text::TakeWord(rest);
    if (kind == "kick") {
        // The name is all that remains after the blanks, so it may hold spaces. With nothing but
        // blanks the search gives npos; std::min brings that down to the size, where substr
        // returns an empty string instead of throwing.
        const std::string name = rest.substr(std::min(rest.size(), rest.find_first_not_of(' ')));
        NetConnection* target = nullptr;
        for (NetConnection* c : m.Connections())
            if (c->IsConnected() && !name.empty() && PlayerNameOf(m, *c) == name) target = c;
        if (target == nullptr) return Tell(m, caller, "vote: no player of that name");
        if (target->Id() == caller.Id()) return Tell(m, caller, "vote: not against oneself");
        // Counted here and not through Voters, which goes by the member `vote`: that still holds
        // the previous vote, and the target has to count towards the room.
        size_t room = 0;
        for (NetConnection* c : m.Connections()) room += c->IsConnected() && HasPlayer(m, *c) ? 1 : 0;
        if (room < kKickRoom)
            return Tell(m, caller, fmt::format("vote: a kick needs {} players in the room", kKickRoom));
        next.kick = true;
        next.target = target->Id();
        next.targetName = name;
    } else if (kind == "next") {
        next.rule = text::TakeWord(rest);
        next.map = text::TakeWord(rest);
        // A dash becomes an empty rule, which stands for keeping the present one; "next - " with
        // no map asks for nothing and is refused below.
        if (next.rule == "-") next.rule.clear();
        // Checked now, so a vote cannot pass for what the server cannot play.
        if ((next.rule.empty() && next.map.empty()) || !MatchCycle::CanPlay(next.rule, next.map))
            return Tell(m, caller, "vote: next needs a known RULE (or -) and MAP");
    } else {
        return Tell(m, caller, "vote: /vote kick NAME or /vote next RULE [MAP]");
    }
    next.running = true;
    next.caller = caller.Id();
    next.callerName = PlayerNameOf(m, caller);
    next.endsAt = now + voteSeconds;
    next.yes.insert(caller.Id());
    // What, Says and Voters read the member, so the new vote must be in place before the lines
    // below describe it.
    vote = std::move(next);
    calledAt[caller.Id()] = now;
    Emit(fmt::format("event=vote state=started {} caller={} voters={}", What(), Token(vote.callerName),
                     Voters(m).size()));
    SendNotice(m, fmt::format("{}{}{}{}){}{:.0f} s", VoteNotice::kOpened, Says(), VoteNotice::kCaller,
                              vote.callerName, VoteNotice::kAnswer, voteSeconds));
    // The caller's own yes may settle it: alone in the room, one voter needs 1 / 2 + 1 = 1 vote,
    // so a "next" passes at once.
    Decide(m, false);
}

void VoteBox::Cast(BaseNetworkGameManager& m, NetConnection& voter, bool yes) {
    if (!vote.running) return Tell(m, voter, "vote: none runs");
    if (vote.kick && voter.Id() == vote.target)
        return Tell(m, voter, "vote: the player it is about does not vote");
    // Taken out of both sets first, so a voter can change sides and counts only once.
    vote.yes.erase(voter.Id());
    vote.no.erase(voter.Id());
    (yes ? vote.yes : vote.no).insert(voter.Id());
    Decide(m, false);
}

// With 5 voters `need` is 5 / 2 + 1 = 3: three yes pass, and three no leave 5 - 3 = 2 possible
// yes, which fails the vote early. With 4 voters `need` is 3 as well, so two against two fails
// without waiting for the time limit.
void VoteBox::Decide(BaseNetworkGameManager& m, bool timeUp) {
    const std::vector<NetConnectionId> voters = Voters(m);
    // Ids of players who left stay in the sets but match no present voter, so their answers drop
    // out of the count.
    const auto count = [&voters](const std::set<NetConnectionId>& said) {
        return static_cast<size_t>(std::count_if(voters.begin(), voters.end(),
                                                 [&said](NetConnectionId id) { return said.contains(id); }));
    };
    const size_t yes = count(vote.yes), no = count(vote.no), need = voters.size() / 2 + 1;
    const bool targetGone = vote.kick && m.FindConnection(vote.target) == nullptr;
    // Tested before the time limit, so a majority standing when the time runs out still wins. A
    // target who left fails the vote whatever the count.
    const bool passed = yes >= need && !targetGone;
    const bool failed = !passed && (timeUp || targetGone || voters.size() - no < need);
    if (!passed && !failed) return;
    // Closed first, so the result is announced and carried out once. The other fields stay, as the
    // lines below still describe the vote from them.
    vote.running = false;
    Emit(fmt::format("event=vote state={} {} yes={} no={} voters={}", passed ? "passed" : "failed", What(),
                     yes, no, voters.size()));
    SendNotice(m,
               fmt::format("{}{} ({} yes, {} no of {})", passed ? VoteNotice::kPassed : VoteNotice::kFailed,
                           Says(), yes, no, voters.size()));
    if (!passed) return;
    if (vote.kick) {
        if (NetConnection* target = m.FindConnection(vote.target)) {
            Log::Info("[arena-server] the players voted connection {} ({}) out", target->Id(),
                      target->Address());
            target->Disconnect(DisconnectReason::Kicked);
        }
    } else if (MatchCycle* c = cycle.Get()) {
        c->SetNext(vote.rule, vote.map);
    }
}

void VoteBox::Tell(BaseNetworkGameManager& m, NetConnection& one, const std::string& text) {
    OpMsgServerNotice notice;
    notice.text = text;
    m.SendToClient(one, static_cast<MessageId>(OpMsgServerNotice::kOpId), notice);
}

// Gives "kick Ann", "next RULE on MAP", or "next match on MAP" when the rule is kept.
std::string VoteBox::Says() const {
    if (vote.kick) return "kick " + vote.targetName;
    return "next " + (vote.rule.empty() ? std::string("match") : vote.rule) +
           (vote.map.empty() ? "" : " on " + vote.map);
}

// Token keeps each value a single field and prints an empty rule or map as a dash.
std::string VoteBox::What() const {
    if (vote.kick) return "kind=kick target=" + Token(vote.targetName);
    return "kind=next rule=" + Token(vote.rule) + " map=" + Token(vote.map);
}

}  // namespace arena::server
