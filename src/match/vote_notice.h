#pragma once
// VoteNotice: the steps of a players' vote as the room hears them, in server notices. The server
// words them with these pieces and the HUD reads them back, so the two cannot drift apart:
//   vote: QUESTION (called by NAME); say /yes or /no within N s      (opened)
//   vote passed: ...   /   vote failed: ...          (closed)
// Any other notice (the operator's say, a refusal told to one caller) is plain text.

#include <optional>
#include <string>
#include <string_view>

namespace arena {

struct VoteNotice {
    static constexpr std::string_view kOpened = "vote: ";
    static constexpr std::string_view kCaller = " (called by ";
    static constexpr std::string_view kAnswer = "; say /yes or /no within ";
    static constexpr std::string_view kPassed = "vote passed: ";
    static constexpr std::string_view kFailed = "vote failed: ";

    bool opened = false;   ///< else it closed (passed or failed)
    bool passed = false;   ///< closed: the vote passed
    std::string question;  ///< opened: what is asked, "kick Ann"
    std::string caller;    ///< opened: who asks, when the notice names one
    float seconds = 0;     ///< opened: seconds it stays open from the notice on

    /// The vote step `text` tells of; none for a notice of another kind.
    static std::optional<VoteNotice> Read(std::string_view text);
};

}  // namespace arena
