// net-test-app: a small networked program the integration tests start as server, host, clients and
// discovery peers. It prints one line per event on stdout ("event=<name> key=value ..."; values
// never hold spaces) and flushes after each; log lines go to stderr.
//
//   net-test-app --server --port 0 [--max-connections N] [--scene net_test_arena]
//   net-test-app --host --port 0 [--name NAME]
//   net-test-app --client --port N [--name NAME] [--script idle|score|forge|garbage|leave]
//   net-test-app --discovery-listen --discovery-port 0
//   net-test-app --discovery-broadcast --discovery-port N --data TEXT
//   every mode: [--duration SECONDS] (default 20): the program stops itself after that long.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/app/application.h"
#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/base/time.h"
#include "engine/net/lan_broadcast_discovery.h"
#include "engine/net/net_hash.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/net/synced_field.h"
#include "engine/net/synced_struct_list.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace arena {
namespace {

/// Values in event lines are single tokens.
std::string Token(std::string text) {
    // Whitespace would split a value into several tokens for the reader, so "well done 5" is
    // printed as well_done_5.
    for (char& c : text)
        if (c == ' ' || c == '\n' || c == '\t') c = '_';
    // A bare "key=" is avoided by printing a dash for empty text.
    return text.empty() ? "-" : text;
}

// The format string is checked against its arguments at compile time. Text that may hold spaces
// has to go through Token first, since nothing is escaped here.
template <typename... A>
void Emit(fmt::format_string<A...> format, A&&... args) {
    const std::string line = fmt::format(format, std::forward<A>(args)...);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Stdout is fully buffered when it is a pipe, so without the flush a waiting parent would not
    // see the event in time.
    std::fflush(stdout);
}

struct Medal {
    int32_t points = 0;
    std::string name;
};

}  // namespace

// Lets SyncedStructList send Medal elements. It stands outside the unnamed namespace because a
// specialization must be in a namespace that encloses the template, and before Avatar, which uses
// it.
template <>
struct NetCodec<Medal> {
    static void Write(NetWriter& w, const Medal& m) {
        NetCodec<int32_t>::Write(w, m.points);
        w.WriteString(m.name);
    }
    // Must read in the order Write uses: nothing in the data marks where points end and the name
    // begins.
    static void Read(NetReader& r, Medal& m) {
        NetCodec<int32_t>::Read(r, m.points);
        m.name = r.ReadString();
    }
};

namespace {

/// A player: three synced fields (score hooked), a synced list and one call of each kind.
class Avatar : public NetBehaviour {
    ARENA_OBJECT(Avatar, NetBehaviour)
public:
    // Each synced member has its own bit, here 1, 2, 4 and 8. A new member needs the next free
    // one, 0x10, and a place in both WriteState and ReadState.
    SyncedField<std::string> playerName{this, 0x1};
    // The hook stores the new value itself and then prints it. It refers to score while score is
    // being constructed, which is fine because the body runs only later.
    SyncedField<int32_t> score{this, 0x2, [this](const int32_t& v) {
                                   score.Store(v);
                                   Emit("event=score netid={} score={}", GetNetId(), v);
                               }};
    SyncedField<float> health{this, 0x4, 100.0f};
    SyncedStructList<Medal> medals{this, 0x8};

    Avatar() {
        // Count is read when the event fires and already includes the change: the first added
        // medal prints index=0 count=1.
        medals.changed.Add([this](SyncedListOp op, int index) {
            Emit("event=list netid={} op={} index={} count={}", GetNetId(), static_cast<int>(op), index,
                 medals.Count());
        });
    }

    // Names the members in the same order as ReadState; the two lists have to stay identical or
    // the reader would take one member's bytes for another's.
    bool WriteState(NetWriter& w, bool initial) override {
        return WriteSyncedFields(w, initial, playerName, score, health, medals);
    }
    void ReadState(NetReader& r, bool initial) override {
        ReadSyncedFields(r, initial, playerName, score, health, medals);
    }

    // The client's entry point: it sends the call, and OnCmdScore runs on the server's copy of
    // this object.
    void CmdScore(int points) { Command(&Avatar::OnCmdScore, points); }
    // Runs on the server and produces each effect the tests look for. With alice at 0 and
    // points=5, score becomes 5, one medal is added, alice alone gets "well done 5" and the
    // clients get "scored alice 5".
    void OnCmdScore(int points) {
        Emit("event=command netid={} points={}", GetNetId(), points);
        score = score + points;
        medals.Add({points, "medal"});
        // The target call goes first: a client that has the client call has any target call too.
        TargetCall(ConnectionToClient(), &Avatar::TargetWhisper,
                   std::string("well done ") + std::to_string(points));
        // Reads score after the addition, so the text holds the new total, not the points of this
        // command. A second 5 would announce 10.
        ClientCall(&Avatar::RpcAnnounce, "scored " + playerName.Get() + " " + std::to_string(score.Get()));
    }
    void RpcAnnounce(const std::string& text) { Emit("event=rpc netid={} text={}", GetNetId(), Token(text)); }
    void TargetWhisper(const std::string& text) {
        Emit("event=target netid={} text={}", GetNetId(), Token(text));
    }

protected:
    // Prints the values the object has at spawn time, which lets a test tell state delivered with
    // the spawn from later changes reported by the hook and the list callback.
    void OnStartClient() override {
        Emit("event=spawn netid={} local={} server={} name={} score={} medals={}", GetNetId(),
             IsLocalPlayer() ? 1 : 0, IsServer() ? 1 : 0, Token(playerName.Get()), score.Get(),
             medals.Count());
    }
    void OnStartLocalPlayer() override {
        Emit("event=local_player netid={} server={}", GetNetId(), IsServer() ? 1 : 0);
    }
    void OnStopClient() override { Emit("event=despawn netid={}", GetNetId()); }
};

/// Placed in the test scene; matched between processes by scene id.
class Scoreboard : public NetBehaviour {
    ARENA_OBJECT(Scoreboard, NetBehaviour)
public:
    // Reports changes made after the spawn; the title an object starts with appears in the
    // scene_object event.
    SyncedField<std::string> title{this, 0x1, [this](const std::string& v) {
                                       title.Store(v);
                                       Emit("event=scoreboard netid={} title={}", GetNetId(), Token(v));
                                   }};
    bool WriteState(NetWriter& w, bool initial) override { return WriteSyncedFields(w, initial, title); }
    void ReadState(NetReader& r, bool initial) override { ReadSyncedFields(r, initial, title); }

protected:
    void OnStartClient() override {
        Emit("event=scene_object sceneid={} netid={} title={}", Identity()->sceneId, GetNetId(),
             Token(title.Get()));
    }
};

// Travels as the extra data of the add-player request, so the server knows the name before it
// creates the player.
struct JoinMessage final : NetMessage {
    std::string name;
    void Serialize(NetWriter& w) const override { w.WriteString(name); }
    bool Deserialize(NetReader& r) override {
        name = r.ReadString();
        // Reading past the end shows up in the reader's state, so one check after the read covers
        // a truncated message.
        return r.Ok();
    }
};

// Turns the manager's callbacks into events and joins with a named player. In host mode one
// instance gets both the server and the client callbacks.
class AppManager : public NetManager {
    ARENA_OBJECT(AppManager, NetManager)
public:
    std::string playerName = "player";
    bool quitWhenClientStops = false;

protected:
    // Port() gives the port actually bound, which is how a parent learns it after asking for port
    // 0.
    void OnStartServer() override { Emit("event=server_started port={}", Port()); }
    void OnServerConnect(NetConnection& c) override { Emit("event=server_connect conn={}", c.Id()); }
    void OnServerReady(NetConnection& c) override {
        Emit("event=server_ready conn={}", c.Id());
        NetManager::OnServerReady(c);
    }
    void OnServerAddPlayer(NetConnection& c, int16_t id, NetReader& extra) override {
        JoinMessage join;
        // A malformed join creates no player and prints nothing.
        if (!join.Deserialize(extra)) return;
        SceneObject* player = World::Get().Clone(*playerTemplate.Get());
        // The name is set before the player is added to the connection, so the first spawn message
        // already carries it.
        player->GetComponent<Avatar>()->playerName = join.name;
        if (AddPlayerForConnection(c, player, id))
            Emit("event=server_add_player conn={} netid={} name={}", c.Id(),
                 player->GetComponent<NetIdentity>()->GetNetId(), Token(join.name));
    }
    void OnServerDisconnect(NetConnection& c) override {
        // Printed before the base class cleans up, so this line precedes events caused by that
        // cleanup.
        Emit("event=server_disconnect conn={}", c.Id());
        NetManager::OnServerDisconnect(c);
    }
    void OnServerSceneChanged(const std::string& scene) override {
        for (Scoreboard* board : World::Get().FindAllOfType<Scoreboard>()) {
            // Set on the server only. A client's board, built by the same scene function, has no
            // title until the server's state arrives.
            board->title = "round 1";
            Emit("event=scene_spawned sceneid={} netid={}", board->Identity()->sceneId, board->GetNetId());
        }
        Emit("event=server_scene scene={}", scene);
    }
    void OnClientConnect(NetConnection&) override {
        Emit("event=client_connect");
        // If the client has a scene to load, joining is left to OnClientSceneChanged, since the
        // player should appear in the new scene.
        if (!ClientLoadedScene()) Join();
    }
    void OnClientSceneChanged(NetConnection&) override {
        Emit("event=client_scene scene={}", Token(NetworkSceneName()));
        Join();
    }
    // Reports the error without quitting; a client process ends through OnStopClient, so a refused
    // client still exits with code 0.
    void OnClientError(int code) override { Emit("event=client_error code={}", code); }
    void OnClientDisconnect(NetConnection&) override { Emit("event=client_disconnect"); }
    void OnStopClient() override {
        Emit("event=client_stopped");
        if (quitWhenClientStops) Application::Quit();
    }

private:
    void Join() {
        // Comes before the player check because the client must report ready after each scene
        // change, even when it already has a player.
        ClientReady();
        // Keeps a second call from asking for a second player.
        if (!LocalPlayers().empty()) return;
        JoinMessage join;
        join.name = playerName;
        ClientAddPlayer(0, &join);
    }
};

/// What a client does once it has its player.
class ClientScript : public SceneComponent {
    ARENA_OBJECT(ClientScript, SceneComponent)
public:
    // No branch in OnFrame handles "idle", so such a client simply stays connected. An unknown
    // script name has the same effect.
    std::string script = "idle";
    Ref<AppManager> manager;

protected:
    void OnFrame() override {
        AppManager* m = manager.Get();
        const auto players = m ? m->LocalPlayers() : std::vector<NetIdentity*>{};
        Avatar* mine = players.empty() ? nullptr : players.front()->GetComponent<Avatar>();
        // Until the player has arrived each frame ends here, and done makes each script run once.
        if (mine == nullptr || done) return;
        if (script == "score") {
            mine->CmdScore(5);
            done = true;
        } else if (script == "leave") {
            // Zero means the time is not set yet. The short stay gives others a chance to see the
            // player first: one that appears at 1.0 s leaves on the first frame from 1.3 s on.
            if (leaveAt == 0) leaveAt = Time::RealTimeSinceStartup() + 0.3;
            if (Time::RealTimeSinceStartup() < leaveAt) return;
            Emit("event=leaving netid={}", mine->GetNetId());
            // Set before StopClient, whose callback asks the application to quit.
            done = true;
            m->StopClient();
        } else if (script == "forge") {
            // Repeats each frame until another player's avatar exists; done is set only once the
            // command has been sent.
            for (Avatar* other : World::Get().FindAllOfType<Avatar>()) {
                if (other == mine || !other->IsClient()) continue;
                // Written by hand: the layer itself never sends a command for an object it does not own.
                NetWriter w;
                w.WriteUInt16(LayerMessageId::Command);
                // The hashed name has to match the registered command, so that ownership is the
                // only thing wrong with this call.
                CallHeader{other->GetNetId(), 0, NetNameHash("Avatar::OnCmdScore")}.Write(w);
                // Encoded like OnCmdScore's int argument. 1000 can't be mistaken for the single
                // point of the honest command below.
                NetCodec<int32_t>::Write(w, 1000);
                m->ClientConnection()->Send(NetChannel::Reliable, w);
                Emit("event=forged netid={}", other->GetNetId());
                // An honest command sent right behind the forged one gives the test a result to
                // wait for.
                mine->CmdScore(1);
                done = true;
                break;
            }
        } else if (script == "garbage") {
            NetWriter w;
            // A real message id, so the message gets as far as the command handler before the data
            // runs out.
            w.WriteUInt16(LayerMessageId::Command);
            w.WriteUInt8(1);  // cut short inside the call header
            m->ClientConnection()->Send(NetChannel::Reliable, w);
            Emit("event=garbage_sent");
            done = true;
        }
    }

private:
    bool done = false;
    double leaveAt = 0;
};

class AppDiscovery : public LanBroadcastDiscovery {
    ARENA_OBJECT(AppDiscovery, LanBroadcastDiscovery)
protected:
    void OnReceivedBroadcast(const std::string& from, const std::string& data) override {
        Emit("event=discovered from={} data={}", from, Token(data));
    }
};

/// Stops the program after its time, and echoes log warnings as events.
class Watchdog : public SceneComponent {
    ARENA_OBJECT(Watchdog, SceneComponent)
public:
    double duration = 20;

protected:
    void OnFrame() override {
        // Anything above Info becomes an event, which lets a test wait for a warning on stdout
        // instead of reading the log file.
        for (const LogLine& line : log.Lines())
            if (line.level != LogLevel::Info) Emit("event=log_warning text={}", Token(line.text));
        // Without this the same lines would be echoed again on each frame.
        log.Clear();
        if (Time::RealTimeSinceStartup() > duration) {
            Emit("event=timeout");
            // Code 2 sets a run that hit its limit apart from a normal stop, which returns 0.
            Application::Quit(2);
        }
    }

private:
    LogCapture log;
};

// Remote calls are found by their registered names, so a new command or client call on Avatar
// needs a line here as well as its method.
ARENA_REGISTER(Avatar)
ARENA_REGISTER(Scoreboard)
ARENA_REGISTER(AppManager)
ARENA_REGISTER(ClientScript)
ARENA_REGISTER(AppDiscovery)
ARENA_REGISTER(Watchdog)
ARENA_NET_COMMAND(Avatar, OnCmdScore)
ARENA_NET_CLIENT_CALL(Avatar, RpcAnnounce)
ARENA_NET_TARGET_CALL(Avatar, TargetWhisper)

struct Options {
    std::string mode;
    int port = 0;
    int maxConnections = 8;
    std::string scene;
    std::string name = "player";
    std::string script = "idle";
    int discoveryPort = 0;
    std::string data = "room";
    double duration = 20;
};

bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves the loop past it. A flag at the very end yields an
        // empty string, so a trailing --port becomes 0 instead of reading beyond argv.
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        // The mode is the flag without its dashes, "--host" giving "host". If several are passed,
        // the last one wins.
        if (a == "--server" || a == "--host" || a == "--client" || a == "--discovery-listen" ||
            a == "--discovery-broadcast")
            o.mode = a.substr(2);
        else if (a == "--port")
            o.port = std::atoi(value().c_str());
        else if (a == "--max-connections")
            o.maxConnections = std::atoi(value().c_str());
        else if (a == "--scene")
            o.scene = value();
        else if (a == "--name")
            o.name = value();
        else if (a == "--script")
            o.script = value();
        else if (a == "--discovery-port")
            o.discoveryPort = std::atoi(value().c_str());
        else if (a == "--data")
            o.data = value();
        else if (a == "--duration")
            o.duration = std::atof(value().c_str());
        else
            return false;
    }
    return !o.mode.empty();
}

// Adds the components for the chosen mode to root. Discovery peers need no manager or player
// template and return early; a false result makes main report start_failed.
bool Start(const Options& o, SceneObject& root) {
    if (o.mode == "discovery-listen" || o.mode == "discovery-broadcast") {
        auto* discovery = root.AddComponent<AppDiscovery>();
        discovery->broadcastPort = o.discoveryPort;
        discovery->broadcastData = o.data;
        // Repeating ten times a second means a listener doesn't depend on catching one particular
        // packet.
        discovery->broadcastInterval = 0.1f;
        if (o.mode == "discovery-broadcast") {
            if (!discovery->StartAsServer()) return false;
            Emit("event=discovery_broadcasting port={}", o.discoveryPort);
        } else {
            if (!discovery->StartAsClient()) return false;
            // Prints the bound port rather than the option, because the first listener is started
            // with port 0 and others reuse its answer.
            Emit("event=discovery_listening port={}", discovery->ListenPort());
        }
        return true;
    }
    // Built in code by server, host and client alike, so each process knows the same template
    // under the same name.
    SceneObject* avatar = World::Get().CreateTemplate("Avatar");
    avatar->AddComponent<NetIdentity>();
    avatar->AddComponent<Avatar>();
    auto* manager = root.AddComponent<AppManager>();
    manager->networkPort = o.port;
    manager->maxConnections = o.maxConnections;
    manager->onlineScene = o.scene;
    manager->playerName = o.name;
    // Join asks for the player itself, because the request has to carry the name.
    manager->autoCreatePlayer = false;
    manager->timeout = 5;
    manager->playerTemplate = TemplateRef<SceneObject>(avatar, "Avatar");
    manager->RegisterTemplate(manager->playerTemplate);
    if (o.mode == "server") return manager->StartServer();
    if (o.mode == "host") return manager->StartHost();
    // Only plain clients get here. A host returned above, so the end of its own client does not
    // quit the process through this flag.
    manager->quitWhenClientStops = true;
    auto* script = root.AddComponent<ClientScript>();
    script->script = o.script;
    script->manager = manager;
    return manager->StartClient();
}

}  // namespace
}  // namespace arena

int main(int argc, char** argv) {
    using namespace arena;
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: see the top of tests/integration/net_test_app.cpp\n");
        return 64;
    }
    Application::SetCommandLine(argc, argv);
    Application::SetHeadless(true);
    Application::SetTargetFrameRate(60);
    // Registered before Start, which may already load the scene. Each process builds it with this
    // same function, so both sides have a Scoreboard to match.
    SceneManager::RegisterScene("net_test_arena", [](const std::string&) {
        SceneObject::Create("Floor");
        SceneObject* board = SceneObject::Create("Scoreboard");
        board->AddComponent<NetIdentity>();
        board->AddComponent<Scoreboard>();
        return true;
    });
    SceneObject* root = SceneObject::Create("App");
    // Added before networking starts, so its log capture exists when the first warnings can occur.
    root->AddComponent<Watchdog>()->duration = options.duration;
    if (!Start(options, *root)) {
        Emit("event=start_failed");
        World::Reset();
        return 1;
    }
    // Runs until something calls Application::Quit and returns the code given there, which becomes
    // the exit status the tests check.
    const int code = FrameLoop::Run();
    Emit("event=exit code={}", code);
    // Destroys the scene objects while main is still running, rather than leaving them to static
    // destruction.
    World::Reset();
    return code;
}
