/*
 * Carries chat lines and emoticons from the owner through the server to the clients' bubbles. On
 * the server a command passes its content check, then the rate shared by both kinds, and a chat
 * line then goes to the hook before it is relayed. On a client the Rpc bodies show the bubble or
 * emoticon and stamp the time, and OnFrame hides it again. The local chatter and the line hook are
 * kept once per process.
 */
#include "src/match/chatter_entity.h"

#include <fmt/format.h>

#include "engine/base/log.h"
#include "engine/base/log_text.h"
#include "engine/base/strings.h"
#include "engine/base/time.h"
#include "engine/net/net_manager.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/world.h"
#include "engine/ui/utf8.h"
#include "src/core/static_reset.h"
#include "src/match/chat_bubble.h"

namespace arena {

void ChatterEntity::Describe(Fields<ChatterEntity>& f) {
    f("chatBubbleVisibleDuration", &ChatterEntity::chatBubbleVisibleDuration);
    f("chatBubbleRoot", &ChatterEntity::chatBubbleRoot);
    f("chatBubbleText", &ChatterEntity::chatBubbleText);
    f("emoticonVisibleDuration", &ChatterEntity::emoticonVisibleDuration);
    f("emoticons", &ChatterEntity::emoticons);
    f("chatBubbleTemplate", &ChatterEntity::chatBubbleTemplate);
    f("chatLinesPerSecond", &ChatterEntity::chatLinesPerSecond)("chatBurstLines",
                                                                &ChatterEntity::chatBurstLines);
}

ARENA_REGISTER(ChatterEntity)
ARENA_NET_COMMAND(ChatterEntity, OnCmdSendChat)
ARENA_NET_CLIENT_CALL(ChatterEntity, RpcShowChat)
ARENA_NET_COMMAND(ChatterEntity, OnCmdSendEmoticon)
ARENA_NET_CLIENT_CALL(ChatterEntity, RpcShowEmoticon)

namespace {

// A static inside the function is built on first use, so it is ready whichever file's static
// initialisers run first.
Ref<ChatterEntity>& LocalSlot() {
    static Ref<ChatterEntity> slot;
    return slot;
}

ChatterEntity::ServerLineHook& LineHookSlot() {
    static ChatterEntity::ServerLineHook hook;
    return hook;
}

// The variable exists only so that its initialiser registers the reset, which keeps a chatter or
// hook from outliving the state it belonged to.
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] {
    LocalSlot().Reset();
    LineHookSlot() = nullptr;
});

// An empty reference is skipped, so a chatter without a bubble or emoticon needs no checks of its
// own.
void SetShown(const Ref<SceneObject>& object, bool shown) {
    if (SceneObject* o = object.Get()) o->SetActive(shown);
}

}  // namespace

ChatterEntity* ChatterEntity::Local() {
    return LocalSlot().Get();
}

const char* ChatterEntity::RefusalOf(const std::string& message) {
    // Checked first, so the scans below never run over more than 256 bytes. The limit counts
    // bytes, not characters: 128 two-byte letters fit, 129 do not.
    if (message.size() > kMaxChatMessageBytes) return "longer than the chat line limit";
    if (!utf8::IsValid(message)) return "not UTF-8";
    if (text::Trim(message).empty()) return "blank";
    return nullptr;
}

void ChatterEntity::OnCreate() {
    // Must come before the hiding below, which would otherwise miss the root of a freshly cloned
    // bubble.
    AttachBubbleTemplate();
    SetShown(chatBubbleRoot, false);
    SetShown(lastShowEmoticon, false);
}

void ChatterEntity::AttachBubbleTemplate() {
    const SceneObject* source = chatBubbleTemplate.Get();
    // An authored bubble wins over the template.
    if (chatBubbleRoot || source == nullptr) return;
    SceneObject* clone = World::Get().Clone(*source, &GetTransform());
    const auto* bubble = clone->GetComponent<ChatBubble>();
    if (bubble == nullptr) {
        Log::Warning("[ChatterEntity] chat bubble template '{}' has no ChatBubble on its root",
                     chatBubbleTemplate.Name());
        return;
    }
    // From here on the other methods use these fields alone and need not know whether the bubble
    // was authored or cloned.
    chatBubbleRoot = bubble->bubbleRoot;
    chatBubbleText = bubble->text;
    emoticons = bubble->emoticons;
}

void ChatterEntity::OnStartLocalPlayer() {
    LocalSlot().Reset(this);
}

void ChatterEntity::OnFrame() {
    const double now = Time::RealTimeSinceStartup();
    // Shown at 10.0 with a duration of 2, the bubble goes on the first frame at 12.0 or later.
    if (now - lastShowChatBubbleTime >= chatBubbleVisibleDuration) SetShown(chatBubbleRoot, false);
    if (now - lastShowEmoticonTime >= emoticonVisibleDuration) SetShown(lastShowEmoticon, false);
}

void ChatterEntity::LogRefused(const std::string& line) const {
    NetManager* manager = Manager();
    const NetConnection* sender = ConnectionToClient();
    if (manager != nullptr && sender != nullptr)
        manager->LogFromConnection(*sender, LogLevel::Warning, line);
    else
        Log::Warning("{}", line);
}

bool ChatterEntity::TakeRelay(const char* what) {
    // One budget serves both kinds: with the default burst of 5, three lines and two emoticons
    // sent at once use it up, and a sixth at that moment is refused.
    if (relayBudget.Take(chatBurstLines, chatLinesPerSecond, Time::UnscaledTime())) return true;
    RefuseCommand("chat past its rate",
                  fmt::format("[ChatterEntity] {} on object {} refused: more than {} a second", what,
                              GetNetId(), chatLinesPerSecond));
    return false;
}

void ChatterEntity::OnCmdSendChat(std::string message) {
    if (const char* why = RefusalOf(message)) {
        LogRefused(fmt::format("[ChatterEntity] chat line on object {} refused ({}): {}", GetNetId(), why,
                               text::ForLog(message)));
        return;
    }
    // Only what would be relayed (to every client) spends the rate.
    if (!TakeRelay("chat line")) return;
    // The hook runs after both checks, so a line it takes has also spent the rate. An unset hook
    // is tested first because calling an empty std::function throws.
    if (const ServerLineHook& hook = LineHookSlot(); hook && hook(*this, message)) return;
    ClientCall(&ChatterEntity::RpcShowChat, message);
}

void ChatterEntity::OnCmdSendEmoticon(int32_t id) {
    // A server copy without emoticons (no bubble authored) relays the id; clients check it.
    if (!emoticons.empty() && (id < 0 || static_cast<size_t>(id) >= emoticons.size())) {
        LogRefused(fmt::format("[ChatterEntity] emoticon {} on object {} refused: there are {}", id, GetNetId(),
                               emoticons.size()));
        return;
    }
    if (!TakeRelay("emoticon")) return;
    ClientCall(&ChatterEntity::RpcShowEmoticon, id);
}

ChatterEntity::ServerLineHook& ChatterEntity::serverLineHook() {
    // Returned by reference so that the caller can assign the hook; it serves every chatter in the
    // process.
    return LineHookSlot();
}

void ChatterEntity::RpcShowChat(std::string message) {
    if (Text* shown = chatBubbleText.Get()) shown->SetText(message);
    SetShown(chatBubbleRoot, true);
    // A new line replaces the old text and gets the full duration again.
    lastShowChatBubbleTime = Time::RealTimeSinceStartup();
}

void ChatterEntity::RpcShowEmoticon(int32_t id) {
    // Checked here too, because a server without emoticons relays ids unchecked.
    if (id < 0 || static_cast<size_t>(id) >= emoticons.size()) return;
    // Hiding them all first leaves at most one visible, even when a second emoticon arrives before
    // the first has timed out.
    for (const Ref<SceneObject>& emoticon : emoticons) SetShown(emoticon, false);
    // Remembered so that OnFrame knows which one to hide.
    lastShowEmoticon = emoticons[static_cast<size_t>(id)];
    SetShown(lastShowEmoticon, true);
    lastShowEmoticonTime = Time::RealTimeSinceStartup();
}

}  // namespace arena
