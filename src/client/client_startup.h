#pragma once
// The start-up and shutdown the client programs share: the assets, the boot scene with the game's
// network manager, and the last steps after the frame loop.

#include <filesystem>
#include <string>

namespace arena {

class GameNetworkManager;

namespace client {

/// `flag` (--assets) when given, else ARENA_ASSETS_DIR, else the folder found beside or above the
/// program or at `installed` (relative to it), else "assets".
std::filesystem::path ClientAssetsFolder(const std::string& flag, const char* installed);

/// Why the start-up stopped: an `event=error` reason and a message for people.
struct StartupError {
    std::string reason;
    std::string message;
};

/// The catalog's LoadBootScene (each asset error on stderr, a count as `event=asset_errors`; the
/// run goes on), returning the boot scene's network manager with the clients' connect timeout.
/// Null with `error` set when there is no boot scene or manager. From here on each match reward
/// recorded or credited prints `event=match_reward` (the boot scene's handler credits one an
/// earlier run left pending at the first frame).
GameNetworkManager* LoadBootScene(const std::filesystem::path& folder, StartupError& error);

/// The start-up failed: `program: message` on stderr, `event=error` on stdout, the world reset.
/// Returns `code` for main to return.
int StartupFailed(const char* program, int code, const std::string& reason, const std::string& message);

/// After the frame loop: the manager's quit (a host's server stopped too), the last match's
/// reward credited (the device leaves the match here, where its menu would start), the store
/// flushed (a failed flush turns a clean exit into 1), `event=exit`, the world reset. Returns the
/// code.
int FinishClientRun(int code);

}  // namespace client
}  // namespace arena
