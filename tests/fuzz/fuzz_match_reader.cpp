// Fuzzes what a match client reads from its server: the four match messages, the scored
// character's state block (initial and later) and the LAN room record; and the join message a
// server reads from a client.
//
// Input: byte 0 picks the reader; the rest is its body. Nothing may crash or read out of bounds;
// a record that reads without error must encode again to a body that reads back to it.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/base/log.h"
#include "engine/scene/world.h"
#include "src/combat/join_message.h"
#include "src/match/network_discovery_data.h"
#include "src/match/op_msgs.h"
#include "tests/src/match/match_doubles.h"

namespace {

using namespace arena;

void Check(bool condition) {
    if (!condition) std::abort();
}

template <typename M>
void ReadMessage(std::span<const uint8_t> body) {
    M message;
    NetReader r(body);
    if (!message.Deserialize(r) || !r.Ok()) return;
    NetWriter w;
    message.Serialize(w);
    M again;
    NetReader back(w.Bytes());
    Check(again.Deserialize(back) && back.Ok() && back.Remaining() == 0);
}

TestScoredCharacter& Character() {
    static TestScoredCharacter* character = [] {
        Log::SetConsoleLevel(LogLevel::Error);
        return World::Get().CreateObject("fuzz")->AddComponent<TestScoredCharacter>();
    }();
    return *character;
}

void ReadCharacter(std::span<const uint8_t> body, bool initial) {
    TestScoredCharacter& c = Character();
    NetReader r(body);
    c.ReadState(r, initial);
    if (!r.Ok() || !initial) return;
    NetWriter w;
    c.WriteState(w, true);
    const std::string name = c.playerName.Get();
    NetReader back(w.Bytes());
    c.ReadState(back, true);
    Check(back.Ok() && back.Remaining() == 0 && c.playerName.Get() == name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> body(data + 1, size - 1);
    switch (data[0] % 8) {
        case 0:
            ReadMessage<OpMsgSendScores>(body);
            break;
        case 1:
            ReadMessage<OpMsgGameRule>(body);
            break;
        case 2:
            ReadMessage<OpMsgMatchStatus>(body);
            break;
        case 3:
            ReadMessage<OpMsgKillNotify>(body);
            break;
        case 4:
            ReadCharacter(body, true);
            break;
        case 5:
            ReadCharacter(body, false);
            break;
        case 6:
            ReadMessage<JoinMessage>(body);
            break;
        default: {
            NetworkDiscoveryData room;
            const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
            if (NetworkDiscoveryData::FromBroadcastText(text, room)) {
                NetworkDiscoveryData back;
                Check(NetworkDiscoveryData::FromBroadcastText(room.ToBroadcastText(), back));
            }
        }
    }
    return 0;
}
