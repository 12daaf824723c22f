#include "src/match/vote_notice.h"

#include <charconv>

namespace arena {

std::optional<VoteNotice> VoteNotice::Read(std::string_view text) {
    VoteNotice notice;
    if (text.starts_with(kPassed) || text.starts_with(kFailed)) {
        notice.passed = text.starts_with(kPassed);
        return notice;
    }
    if (!text.starts_with(kOpened)) return std::nullopt;
    // The last answer hint is the server's: a name in the question may hold the same words.
    const size_t answer = text.rfind(kAnswer);
    if (answer == std::string_view::npos || answer < kOpened.size() || !text.ends_with(" s"))
        return std::nullopt;
    const std::string_view number =
        text.substr(answer + kAnswer.size(), text.size() - 2 - answer - kAnswer.size());
    unsigned seconds = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), seconds);
    if (error != std::errc() || end != number.data() + number.size() || number.empty()) return std::nullopt;
    notice.opened = true;
    std::string_view question = text.substr(kOpened.size(), answer - kOpened.size());
    // The caller's name is the last part: a target's name may hold the words before it.
    if (const size_t by = question.rfind(kCaller); by != std::string_view::npos && question.ends_with(')')) {
        notice.caller =
            std::string(question.substr(by + kCaller.size(), question.size() - 1 - by - kCaller.size()));
        question = question.substr(0, by);
    }
    if (question.empty()) return std::nullopt;
    notice.question = std::string(question);
    notice.seconds = static_cast<float>(seconds);
    return notice;
}

}  // namespace arena
