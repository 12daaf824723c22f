#pragma once
// The dedicated server's command line: flags and values by exact whole-argument match.

#include <optional>
#include <string>
#include <vector>

namespace arena {

namespace GameArgs {

inline constexpr const char* ARG_SERVER_START = "-gameServerStart";
inline constexpr const char* ARG_SERVER_PORT = "-gameServerPort";
inline constexpr const char* ARG_SERVER_MAX_CONNECTIONS = "-gameMaxConnections";
inline constexpr const char* ARG_SERVER_GAME_ONLINE_SCENE = "-gameOnlineScene";
inline constexpr const char* ARG_SERVER_GAME_RULE = "-gameRule";
inline constexpr const char* ARG_SERVER_BOT_COUNT = "-gameBotCount";

/// The element right after the first one equal to `argName`, else `defaultValue` (also when the
/// name is the last element). Absent args give the default.
std::optional<std::string> ReadArgs(const std::vector<std::string>* args, const std::string& argName,
                                    std::optional<std::string> defaultValue = std::nullopt);
/// ReadArgs parsed as a decimal int32 (white space around and a sign allowed), else the default.
int32_t ReadArgsInt(const std::vector<std::string>* args, const std::string& argName, int32_t defaultValue);
/// Some element equals `argName` exactly.
bool IsArgsProvided(const std::vector<std::string>* args, const std::string& argName);

}  // namespace GameArgs

}  // namespace arena
