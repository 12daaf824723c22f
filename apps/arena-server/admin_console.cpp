/*
 * Answers operator command lines against the running match server and keeps banned addresses off
 * it. Once a frame OnFrame polls the sockets, which hand command lines to Run, and then checks the
 * open connections against the ban list. Run takes the first word as the command, reads arguments
 * from what is left, acts through the manager or the match cycle, and returns the reply for the
 * sockets to send. The reply's last line is "ok" or "error ...", which tells the operator's side
 * both the outcome and where the reply ends.
 */
#include "apps/arena-server/admin_console.h"

#include <fmt/format.h>

#include <charconv>
#include <sstream>

#include "apps/arena-server/match_cycle.h"
#include "apps/arena-server/server_reporter.h"
#include "engine/base/strings.h"
#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/net/net_server_connection_state.h"
#include "engine/net/transport.h"
#include "engine/scene/scene_object.h"
#include "src/match/base_network_game_character.h"
#include "src/match/base_network_game_manager.h"
#include "src/match/base_network_game_rule.h"
#include "src/match/op_msgs.h"

namespace arena::server {

ARENA_REGISTER(AdminConsole)

namespace {

constexpr const char* kHelp =
    "players | kick ID | ban ADDRESS SECONDS | unban ADDRESS | bans | next RULE|- [MAP] | end | say TEXT | "
    "reload | help\n";


// Takes only a whole, non-negative decimal number: "12" gives 12, while "", "12x", "-5" and a
// value too large for int64_t are refused. Without the end check "12x" would pass as 12. `out` may
// be written even on false, so use it only after true.
bool Number(const std::string& text, int64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

}  // namespace

void SendNotice(BaseNetworkGameManager& m, const std::string& text) {
    OpMsgServerNotice notice;
    notice.text = text;
    m.SendToReady(static_cast<MessageId>(OpMsgServerNotice::kOpId), notice);
}

std::string PlayerNameOf(BaseNetworkGameManager& m, NetConnection& connection) {
    // A controller whose object is gone, or whose object has no character component, is passed
    // over; the first character found gives the name.
    for (const PlayerController& p : m.PlayerControllers(connection))
        if (SceneObject* object = p.object.Get())
            if (const auto* character = object->GetComponent<BaseNetworkGameCharacter>())
                return character->playerName.Get();
    return {};
}

void AdminConsole::OnFrame() {
    // Polled even while no server is active, so an operator then gets an error reply from Run
    // instead of silence.
    sockets.Poll([this](const std::string& from, const std::string& line) { return Run(from, line); });
    // Checked on every frame, not just when a ban is set, so a banned address that connects later
    // is turned away too.
    if (BaseNetworkGameManager* m = manager.Get(); m != nullptr && m->IsServerActive()) TurnAwayBanned(*m);
}

void AdminConsole::OnDestroy() {
    sockets.Close();
}

void AdminConsole::TurnAwayBanned(BaseNetworkGameManager& m) {
    const int64_t now = BanList::Now();
    for (NetConnection* c : m.Connections()) {
        if (!c->IsConnected() || !bans.IsBanned(c->Address(), now)) continue;
        Log::Warning("[admin] refused {}: banned", c->Address());
        Emit(
            fmt::format("event=client_refused id={} reason=banned address={}", c->Id(), Token(c->Address())));
        c->Disconnect(DisconnectReason::Banned);
    }
}

std::string AdminConsole::Run(const std::string& from, const std::string& line) {
    std::string rest = line;
    const std::string command = text::TakeWord(rest);
    // The command word is whatever the sender typed, so at most 40 bytes of it go into the event
    // line.
    const std::string who = "event=admin action=" + Token(command.substr(0, 40)) + " from=" + Token(from);
    BaseNetworkGameManager* m = manager.Get();
    MatchCycle* c = cycle.Get();
    // Refusals go through here, so the event's reason and the operator's reply carry the same
    // text.
    const auto fail = [&](const std::string& why) {
        Emit(who + " ok=no reason=" + Token(why));
        return "error " + why + "\n";
    };
    // The commands below dereference m without a test of their own and rely on this check. The
    // cycle is not covered by it, so next, end and reload test c themselves.
    if (m == nullptr || !m->IsServerActive()) return fail("the server is not serving");
    const int64_t now = BanList::Now();

    if (command == "help") return kHelp + std::string("ok\n");
    if (command == "players") {
        std::string reply;
        int count = 0;
        for (NetConnection* conn : m->Connections()) {
            // The address is the transport's own "ip:port", as `ban` takes it; the name is the device's.
            reply += fmt::format("id={} name={} address={} ping={}\n", conn->Id(),
                                 Token(PlayerNameOf(*m, *conn)), conn->Address(), conn->RoundTripMs());
            ++count;
        }
        Emit(fmt::format("{} ok=yes count={}", who, count));
        return reply + "ok\n";
    }
    if (command == "kick") {
        int64_t id = 0;
        if (!Number(text::TakeWord(rest), id)) return fail("kick needs a connection id (see players)");
        NetConnection* conn = m->FindConnection(static_cast<NetConnectionId>(id));
        if (conn == nullptr || !conn->IsConnected()) return fail(fmt::format("no connection {}", id));
        // Read while the connection is still up; the event line after the disconnect needs it.
        const std::string name = PlayerNameOf(*m, *conn);
        Log::Info("[admin] {} kicks connection {} ({})", from, id, conn->Address());
        conn->Disconnect(DisconnectReason::Kicked);
        Emit(fmt::format("{} ok=yes id={} name={}", who, id, Token(name)));
        return "ok\n";
    }
    if (command == "ban") {
        const std::string address = text::TakeWord(rest);
        int64_t seconds = 0;
        if (address.empty() || !Number(text::TakeWord(rest), seconds))
            return fail("ban needs ADDRESS SECONDS (0 = for good)");
        // The players command lists addresses as "ip:port", so the host part is taken before the
        // IPv4 check.
        const std::string host = BanList::HostOf(address);
        if (!BanList::IsAddress(host))
            return fail("ban needs an IPv4 address, got " + text::ForLog(host, 64));
        const bool stored = bans.Add(host, seconds, now);
        // Must follow Add: the connections to drop are found by asking the ban list.
        TurnAwayBanned(*m);
        Emit(fmt::format("{} ok=yes address={} seconds={} stored={}", who, Token(host), seconds,
                         stored ? "yes" : "no"));
        return stored ? "ok\n" : "the ban holds until the server stops: it could not be written\nok\n";
    }
    if (command == "unban") {
        const std::string address = text::TakeWord(rest);
        if (!bans.Remove(address, now)) return fail("no ban of " + address);
        Emit(fmt::format("{} ok=yes address={}", who, Token(address)));
        return "ok\n";
    }
    if (command == "bans") {
        std::string reply;
        // A ban for good has `until` 0 and is listed with seconds_left=0. Otherwise the difference
        // is shown: until 1000 at now 940 gives 60.
        for (const Ban& b : bans.Active(now))
            reply += fmt::format("address={} seconds_left={}\n", b.address, b.until == 0 ? 0 : b.until - now);
        Emit(who + " ok=yes");
        return reply + "ok\n";
    }
    if (command == "next") {
        std::string rule = text::TakeWord(rest);
        const std::string map = text::TakeWord(rest);
        // With "next - MAP" the rule passed on is empty and only the map is set; "next -" alone
        // leaves both empty and is refused.
        if (rule == "-") rule.clear();
        if (c == nullptr || (rule.empty() && map.empty())) return fail("next needs RULE|- [MAP]");
        if (!c->SetNext(rule, map)) return fail("unknown rule or map");
        Emit(fmt::format("{} ok=yes rule={} map={}", who, Token(rule), Token(map)));
        return "ok\n";
    }
    if (command == "end") {
        if (c == nullptr || !c->EndMatch()) return fail("no match is running");
        Emit(who + " ok=yes");
        return "ok\n";
    }
    if (command == "say") {
        // The message is the whole rest of the line, not one word, so spaces inside it survive.
        // The limit below counts bytes, so text with multi-byte characters reaches it sooner.
        const size_t from = rest.find_first_not_of(' ');
        const std::string text = from == std::string::npos ? std::string() : rest.substr(from);
        if (text.empty() || text.size() > 256) return fail("say needs a text of 1-256 bytes");
        SendNotice(*m, text);
        Emit(who + " ok=yes text=" + Token(text));
        return "ok\n";
    }
    if (command == "reload") {
        std::map<std::string, std::string> configs;
        std::string error;
        if (!readRuleConfigs || c == nullptr) return fail("there is no config file to reload");
        // Reads into a local map, so a failed read returns before the cycle's settings are
        // touched.
        if (!readRuleConfigs(configs, error)) return fail(error);
        std::string settings;
        // Builds text such as "a=1,b=2", in key order because the map is sorted. It has to come
        // before the move below, after which `configs` can no longer be relied on.
        for (const auto& [key, value] : configs)
            settings += (settings.empty() ? "" : ",") + key + "=" + value;
        c->ReloadRuleConfigs(std::move(configs));
        Emit(who + " ok=yes settings=" + Token(settings));
        return "ok\n";
    }
    Log::Info("[admin] unknown command from {}: {}", from, text::ForLog(line));
    return fail("unknown command (try help)");
}

}  // namespace arena::server
