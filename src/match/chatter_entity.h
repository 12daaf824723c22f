#pragma once
// ChatterEntity: the chat side of a player's character. The owning client sends a chat line or an
// emoticon id; the server relays it to every client, and each shows it above the character for a
// few seconds (real time, so a paused or slowed game still hides it).
//
// No synced fields (its state block is empty). Calls, all reliable:
//   CmdSendChat(message: string)   owner -> server, which calls RpcShowChat(message)
//   RpcShowChat(message: string)   server -> every client
//   CmdSendEmoticon(id: int32)     owner -> server, which calls RpcShowEmoticon(id)
//   RpcShowEmoticon(id: int32)     server -> every client
// The server relays a line unchanged, but refuses (one log line, nothing sent, the connection
// kept) one that is blank, longer than kMaxChatMessageBytes or not UTF-8, and an emoticon id its
// own copy does not have. Clients ignore an emoticon id they do not have. Lines and emoticons past
// the owner's rate (chatLinesPerSecond after a burst of chatBurstLines) are refused too, and those
// count as protocol faults: a flood ends the sender's connection.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/net/net_behaviour.h"
#include "engine/net/net_call_budget.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"
#include "engine/ui/text.h"

namespace arena {

class ChatterEntity : public NetBehaviour {
    ARENA_OBJECT(ChatterEntity, NetBehaviour)
public:
    /// Longest chat line the server relays, in bytes of UTF-8.
    static constexpr size_t kMaxChatMessageBytes = 256;

    float chatBubbleVisibleDuration = 2;  ///< seconds a chat line stays shown
    Ref<SceneObject> chatBubbleRoot;      ///< the bubble, shown and hidden as a whole
    Ref<Text> chatBubbleText;
    float emoticonVisibleDuration = 2;  ///< seconds an emoticon stays shown
    std::vector<Ref<SceneObject>> emoticons;  ///< selected by the emoticon id
    /// A bubble (root carrying a ChatBubble) cloned under this object at creation when
    /// chatBubbleRoot is not authored; its parts fill the three fields above.
    TemplateRef<SceneObject> chatBubbleTemplate;
    /// Server: lines and emoticons (together) the owner may have relayed a second, after a burst
    /// of chatBurstLines at once; the rest are refused as protocol faults.
    float chatLinesPerSecond = 2;
    float chatBurstLines = 5;

    double lastShowChatBubbleTime = 0;  ///< real time since start-up the bubble was last shown
    double lastShowEmoticonTime = 0;    ///< real time since start-up an emoticon was last shown
    Ref<SceneObject> lastShowEmoticon;  ///< the emoticon shown, if any

    static void Describe(Fields<ChatterEntity>& f);

    /// The chatter of this process's local player; null before it spawns and once it is gone.
    static ChatterEntity* Local();

    /// Owning client: asks the server to show `message` on every client.
    void CmdSendChat(const std::string& message) { Command(&ChatterEntity::OnCmdSendChat, message); }
    /// Owning client: asks the server to show emoticon `id` on every client.
    void CmdSendEmoticon(int32_t id) { Command(&ChatterEntity::OnCmdSendEmoticon, id); }

    // Bodies of the calls (public for registration).
    void OnCmdSendChat(std::string message);
    void OnCmdSendEmoticon(int32_t id);
    /// Shows `message` in the bubble and restarts its time.
    void RpcShowChat(std::string message);
    /// Shows emoticon `id` in place of the one shown; an id this copy does not have is ignored.
    void RpcShowEmoticon(int32_t id);

    /// Null when the server relays `message`; otherwise why it refuses it (see the file comment).
    static const char* RefusalOf(const std::string& message);

    /// Server: sees each line the server would relay, within the owner's rate; returns true when
    /// the line was meant for the server (a vote) and is not relayed. It may send, disconnect any
    /// connection and change the next match; it must not destroy objects. Unset: every line is
    /// relayed.
    using ServerLineHook = std::function<bool(ChatterEntity& from, const std::string& line)>;
    static ServerLineHook& serverLineHook();

protected:
    void OnCreate() override;
    void OnStartLocalPlayer() override;
    /// Hides the bubble and the emoticon once their time is up.
    void OnFrame() override;

private:
    void AttachBubbleTemplate();
    /// A log line about outside input, within the sender's budget when there is one.
    void LogRefused(const std::string& line) const;
    /// Server: whether the owner's line or emoticon is within its budget; refuses (a fault) if not.
    bool TakeRelay(const char* what);

    NetCallBudget relayBudget;  ///< server: the owner's lines and emoticons
};

}  // namespace arena
