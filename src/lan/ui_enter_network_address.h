#pragma once
// UIEnterNetworkAddress: the dialog to join a game by address and port. Only hosts of this
// machine's loopback network are joined (127.x.x.x or localhost), as everywhere in the client
// programs; anything else, and a port that is not 1-65535, is refused with the reason shown.

#include <string>

#include "engine/scene/ref.h"
#include "src/ui/ui_base.h"

namespace arena {

class InputField;
class Text;

class UIEnterNetworkAddress : public UIBase {
    ARENA_OBJECT(UIEnterNetworkAddress, UIBase)
public:
    Ref<InputField> inputAddress;
    Ref<InputField> inputPort;
    Ref<Text> textError;  ///< why the last connect was refused; emptied by a good one

    /// Points the network manager at the typed address and port and starts its client.
    virtual void OnClickConnect();

    static void Describe(Fields<UIEnterNetworkAddress>& f);

protected:
    /// The base step, then the port takes digits only.
    void Awake() override;

private:
    void ShowError(const std::string& message);
};

}  // namespace arena
