// Fuzzes everything a client can make the server do: one connection sends packets to a running
// NetManager server holding spawned objects, its own player included, and the server runs its
// replication pass and deferred destroys between them.
//
// Input: a sequence of (u8 length, that many bytes) packets; length 0 runs a frame's send pass and
// destroys instead. Before them the connection says ready and asks for a player, so the ids are
// fixed: objects 1 and 2 belong to the server, 3 is this connection's player. Every input must leave
// the server running; a packet it cannot take must end the connection.

#include "engine/app/frame_loop.h"
#include "engine/base/log.h"
#include "engine/net/local_connection_pair.h"
#include "engine/net/net_identity.h"
#include "engine/net/net_layer_messages.h"
#include "engine/net/net_manager.h"
#include "engine/net/net_transform.h"
#include "engine/net/synced_field.h"
#include "engine/net/synced_struct_list.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"
#include "tests/support/engine_test.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace arena {
namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

class FuzzPawn : public NetBehaviour {
    ARENA_OBJECT(FuzzPawn, NetBehaviour)
public:
    SyncedField<int32_t> hp{this, 0x1};
    SyncedField<std::string> name{this, 0x2};
    SyncedStructList<int32_t> slots{this, 0x4};
    bool WriteState(NetWriter& w, bool initial) override {
        return WriteSyncedFields(w, initial, hp, name, slots);
    }
    void ReadState(NetReader& r, bool initial) override { ReadSyncedFields(r, initial, hp, name, slots); }
    void OnCmdHit(int32_t amount, std::string why) {
        hp = hp - amount;
        name = why;
        if (slots.Count() < 8) slots.Add(amount);
        ClientCall(&FuzzPawn::RpcHit, amount);
    }
    void OnCmdDrop(uint8_t slot) {
        if (slot < slots.Count()) slots.RemoveAt(slot);
    }
    void RpcHit(int32_t) {}
};

struct FuzzJoin final : NetMessage {
    std::string title;
    void Serialize(NetWriter& w) const override { w.WriteString(title); }
    bool Deserialize(NetReader& r) override {
        title = r.ReadString();
        return r.Ok();
    }
};

class FuzzManager : public NetManager {
    ARENA_OBJECT(FuzzManager, NetManager)
protected:
    void OnServerAddPlayer(NetConnection& c, int16_t id, NetReader& extra) override {
        FuzzJoin join;
        if (!join.Deserialize(extra)) return;
        SceneObject* player = World::Get().Clone(*playerTemplate.Get());
        player->GetComponent<FuzzPawn>()->name = join.title;
        AddPlayerForConnection(c, player, id);
    }
};

ARENA_REGISTER(FuzzPawn)
ARENA_REGISTER(FuzzManager)
ARENA_NET_COMMAND(FuzzPawn, OnCmdHit)
ARENA_NET_COMMAND(FuzzPawn, OnCmdDrop)
ARENA_NET_CLIENT_CALL(FuzzPawn, RpcHit)

void Send(NetConnection& c, MessageId id, const std::function<void(NetWriter&)>& body) {
    NetWriter w;
    WriteMessage(w, id, body);
    c.Send(NetChannel::Reliable, w);
}

void RunOne(std::span<const uint8_t> input) {
    testing::ResetEngine();
    SceneObject* pawn = World::Get().CreateTemplate("Pawn");
    pawn->AddComponent<NetIdentity>();
    pawn->AddComponent<FuzzPawn>();
    pawn->AddComponent<NetTransform>()->authority = NetTransform::Authority::Owner;
    auto* server = SceneObject::Create("Server")->AddComponent<FuzzManager>();
    server->networkPort = 0;
    server->sendInterval = 0;
    server->playerTemplate = TemplateRef<SceneObject>(pawn, "Pawn");
    server->RegisterTemplate(server->playerTemplate);
    Check(server->StartServer());
    for (int i = 0; i < 2; ++i) Check(server->Spawn(World::Get().Clone(*pawn)));

    LocalConnectionPair pair;
    pair.serverEvents = server->ServerTransportEvents();
    pair.Poll();
    NetConnection& client = pair.ClientSide();
    Send(client, LayerMessageId::Ready, [](NetWriter& w) { SceneNameMessage{}.Write(w); });
    Send(client, LayerMessageId::AddPlayer, [](NetWriter& w) {
        NetWriter extra;
        FuzzJoin{}.Serialize(extra);
        AddPlayerMessage{0, extra.Bytes()}.Write(w);
    });
    pair.Poll();
    Check(server->FindObject(3) != nullptr);

    size_t at = 0;
    while (at < input.size() && pair.IsOpen()) {
        const size_t length = input[at++];
        if (length == 0) {
            server->NetworkSend();
            World::Get().ProcessDestroys();
            continue;
        }
        const auto packet = input.subspan(at, std::min(length, input.size() - at));
        at += packet.size();
        client.Send(packet.size() % 2 ? NetChannel::Unreliable : NetChannel::Reliable, packet);
        pair.Poll();
    }
    server->NetworkSend();
    Check(server->IsServerActive());
    if (pair.IsOpen()) client.Disconnect(DisconnectReason::Closed);
    pair.Poll();
    World::Get().ProcessDestroys();
    Check(server->ConnectionCount() == 0);
    testing::ResetEngine();
}

}  // namespace
}  // namespace arena

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool setup = [] {
        arena::Log::SetConsoleLevel(arena::LogLevel::Error);
        return true;
    }();
    (void)setup;
    arena::RunOne({data, size});
    return 0;
}
