// relay-flood-run: a bounded run of arena-server while one raw client floods it with a relayed
// command. It starts arena-server on 127.0.0.1 (a deathmatch without bots, --stats), joins an
// observer and a flooder, waits a quiet baseline, then has the flooder send `rate` commands a
// second; it prints, per second of the server's stats, the bytes it sent, the relayed calls the
// observer got and whether the flooder is still connected.
//
//   relay-flood-run [--command chat|switch|dash] [--rate 1000] [--seconds 5] [--server PATH]
//
// --server runs another build of arena-server (for a before/after comparison). Everything stays
// on the loopback and stops by itself: the server runs at most seconds + 20.

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/hostile/hostile_client.h"
#include "tests/integration/child_process.h"
#include "tests/support/test_support.h"

using namespace arena::testing;
using arena::hostile::HostileClient;
using arena::hostile::JoinRequest;
using arena::hostile::WireBytes;

namespace {

struct Flood {
    const char* name;
    uint8_t behaviour;
    const char* command;
    const char* relayed;
};

constexpr Flood kFloods[] = {
    {"chat", 2, "ChatterEntity::OnCmdSendChat", "ChatterEntity::RpcShowChat"},
    {"switch", 1, "CharacterEntity::OnCmdChangeWeapon", "CharacterEntity::RpcInterruptAttack"},
    {"dash", 1, "CharacterEntity::OnCmdDash", "CharacterEntity::RpcDash"},
};

arena::hostile::Bytes Arguments(const Flood& flood, int i) {
    if (std::strcmp(flood.name, "chat") == 0) return WireBytes().String("flood line " + std::to_string(i));
    if (std::strcmp(flood.name, "switch") == 0) return WireBytes().Int32(i % 2);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::string command = "chat";
    int rate = 1000;
    double seconds = 5;
    std::string program = (BinaryDir() / "apps" / "arena-server" / "arena-server").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--command")
            command = argv[i + 1];
        else if (flag == "--rate")
            rate = std::max(1, std::stoi(argv[i + 1]));
        else if (flag == "--seconds")
            seconds = std::min(60.0, std::stod(argv[i + 1]));
        else if (flag == "--server")
            program = argv[i + 1];
    }
    const Flood* flood = nullptr;
    for (const Flood& f : kFloods)
        if (command == f.name) flood = &f;
    if (flood == nullptr) {
        std::fprintf(stderr, "unknown --command %s (chat, switch, dash)\n", command.c_str());
        return 2;
    }

    TempDir dir;
    ChildProcess server(
        program,
        {"-gameServerPort", "0", "-gameRule", "Deathmatch", "-gameBotCount", "0", "--stats", "--assets",
         (SourceDir() / "assets").string(), "--data-dir", (dir.Path() / "data").string(), "--duration",
         std::to_string(static_cast<int>(seconds) + 20)},
        dir.Path() / "server.log");
    const auto started = server.WaitFor("server_started", {}, 20);
    if (!started) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const auto port = static_cast<uint16_t>(std::stoi(ChildProcess::Field(*started, "port")));
    HostileClient observer(port);
    HostileClient flooder(port);
    if (!observer.Join(JoinRequest::Named("observer", "Rifle|Pistol")) ||
        !flooder.Join(JoinRequest::Named("flooder", "Rifle|Pistol"))) {
        std::fprintf(stderr, "the clients did not join\n");
        return 1;
    }

    size_t statsRead = 0;
    int relayedBefore = 0;
    auto report = [&](const char* phase) {
        server.Pump();
        const auto& lines = server.Lines();
        for (; statsRead < lines.size(); ++statsRead) {
            if (lines[statsRead].rfind("event=stats", 0) != 0) continue;
            const int relayed = observer.Calls(flood->relayed, flooder.PlayerNetId());
            std::printf("%-8s t=%-6s bytes_out=%-8s relayed=%-5d flooder_connected=%d\n", phase,
                        ChildProcess::Field(lines[statsRead], "t").c_str(),
                        ChildProcess::Field(lines[statsRead], "bytes_out").c_str(), relayed - relayedBefore,
                        flooder.Connected() ? 1 : 0);
            relayedBefore = relayed;
        }
    };

    // A quiet baseline, then the flood at `rate` a second in 10 ms steps.
    for (int i = 0; i < 300; ++i) {
        HostileClient::PumpAll({&observer, &flooder}, 0.01);
        report("baseline");
    }
    const int perStep = std::max(1, rate / 100);
    int sent = 0;
    for (int step = 0; step < static_cast<int>(seconds * 100); ++step) {
        for (int k = 0; k < perStep && flooder.Connected(); ++k, ++sent)
            flooder.SendCommand(flood->behaviour, flood->command, Arguments(*flood, sent));
        HostileClient::PumpAll({&observer, &flooder}, 0.01);
        report("flood");
    }
    for (int i = 0; i < 200; ++i) {
        HostileClient::PumpAll({&observer, &flooder}, 0.01);
        report("after");
    }
    std::printf("command=%s rate=%d sent=%d relayed=%d flooder_connected=%d\n", flood->name, rate, sent,
                observer.Calls(flood->relayed, flooder.PlayerNetId()), flooder.Connected() ? 1 : 0);
    return 0;
}
