/*
 * Reads the typed address and port, checks them, and hands them to the LAN manager to start a
 * client. Each failure writes a detailed log line and puts a message in the dialog's error text;
 * an attempt that passes the checks clears that text first.
 */
#include "src/lan/ui_enter_network_address.h"

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/net/net_address.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_calls.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "src/match/simple_lan_network_manager.h"

namespace arena {

void UIEnterNetworkAddress::Describe(Fields<UIEnterNetworkAddress>& f) {
    f("inputAddress", &UIEnterNetworkAddress::inputAddress);
    f("inputPort", &UIEnterNetworkAddress::inputPort);
    f("textError", &UIEnterNetworkAddress::textError);
}

ARENA_REGISTER(UIEnterNetworkAddress)

ARENA_CALLS(UIEnterNetworkAddress) {
    calls("OnClickConnect", &UIEnterNetworkAddress::OnClickConnect);
}

void UIEnterNetworkAddress::Awake() {
    UIBase::Awake();
    if (InputField* port = inputPort.Get()) port->SetContentType(InputContentType::IntegerNumber);
}

void UIEnterNetworkAddress::OnClickConnect() {
    // A dialog without one of its inputs reads that part as empty text, so the check below decides
    // on it as on any typed text: "localhost" and "7777" are joined to "localhost:7777".
    const std::string address = inputAddress ? inputAddress->GetText() : "";
    const std::string port = inputPort ? inputPort->GetText() : "";
    std::string host;
    int portNumber = 0;
    std::string error;
    // The same reading as the client's --connect flag: a loopback host and a port of 1-65535.
    if (!ReadLoopbackAddress("Address", address + ":" + port, true, host, portNumber, error)) {
        Log::Warning("[UIEnterNetworkAddress] not connecting: {}", text::ForLog(error));
        ShowError(error);
        return;
    }
    SimpleLanNetworkManager* manager = SimpleLanNetworkManager::Singleton();
    if (!manager) {
        Log::Error("[UIEnterNetworkAddress] no network manager to connect with");
        ShowError("Cannot connect now.");
        return;
    }
    // The old refusal is cleared before the start, so that a failed start below can still put its
    // own message there. Host and port must be set before StartGameClient, which is given no
    // arguments.
    ShowError("");
    manager->networkAddress = host;
    manager->networkPort = portNumber;
    if (!manager->StartGameClient()) {
        Log::Error("[UIEnterNetworkAddress] the client for {}:{} could not start", text::ForLog(host),
                   portNumber);
        ShowError("Cannot connect now.");
    }
}

void UIEnterNetworkAddress::ShowError(const std::string& message) {
    if (Text* t = textError.Get()) t->SetText(message);
}

}  // namespace arena
