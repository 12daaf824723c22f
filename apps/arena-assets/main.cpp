// arena-assets: loads the authored content and reports what is wrong with it.
//   arena-assets check [dir]   every error on its own line (stderr), one summary line (stdout);
//                              exit code 1 when anything is wrong
//   arena-assets list [dir]    the data assets by type, the templates and the scenes
// The folder is, in this order: the argument, ARENA_ASSETS_DIR, the one beside the program, the
// installed one, the repository's found above the program, ./assets.

#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "apps/arena-assets/sound_channel_check.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/asset_folder.h"
#include "engine/audio/audio_clips.h"
#include "engine/base/flag_table.h"
#include "engine/base/log.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_call.h"

namespace fs = std::filesystem;
using namespace arena;

namespace {

// Help is the only flag in the table; main has the parser put the other words into `words`.
struct AssetsLine {
    bool help = false;
    std::vector<std::string> words;  ///< the command, then the folder if given
};

const FlagTable<AssetsLine>& Table() {
    static const FlagTable<AssetsLine> table = {
        {FlagSpec::Help(), Into(&AssetsLine::help)},
    };
    return table;
}

std::string UsageText() {
    return "usage: arena-assets check [dir]\n"
           "       arena-assets list [dir]\n" +
           Table().Usage(23);
}

// Returns the exit code for a bad command line, so main can end with `return Usage()`. The text
// goes to stderr here, while --help prints the same text to stdout and exits with 0.
int Usage() {
    std::cerr << UsageText();
    return 2;
}

fs::path Folder(const char* given, const char* argv0) {
    std::error_code ec;
    // argv[0] is the fallback for when the program's own path is unknown. The error_code overload
    // reports a failure through `ec` instead of throwing.
    fs::path program = ProgramPath();
    if (program.empty()) program = fs::absolute(argv0, ec);
    return ResolveAssetsFolder(given, "", ARENA_INSTALLED_ASSETS, program);
}

// Only exactly 1 takes the singular: "1 scene", but "0 scenes" and "2 scenes".
std::string Count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Summary(const AssetDatabase& db) {
    return Count(db.AssetCount(), "data asset", "data assets") + ", " +
           Count(db.TemplateNames().size(), "template", "templates") + ", " +
           Count(db.SceneNames().size(), "scene", "scenes");
}

void PrintErrors(const std::vector<std::string>& errors) {
    for (const auto& e : errors) std::cerr << e << "\n";
}

/// Authored calls (a button's click) that name no operation or a target without its component.
std::vector<std::string> CheckAuthoredCalls(AssetDatabase& db) {
    std::vector<std::string> out;
    // Puts the file's name in front of each message, because the object check sees a tree and not
    // where it came from.
    auto add = [&out](const std::string& file, const SceneObject& root) {
        for (const std::string& e : CheckCalls(root)) out.push_back(file + ": " + e);
    };
    // Templates are checked in place and belong to the database, so unlike the scene objects below
    // they are not destroyed.
    for (const std::string& name : db.TemplateNames())
        if (SceneObject* root = db.FindTemplate(name)) add("templates/" + name + ".json", *root);
    for (const std::string& name : db.SceneNames()) {
        // A scene has to be built before its calls can be checked. Each root is destroyed after
        // its check, so one scene's objects are not left in the world while the next is built.
        AssetDatabase::SceneBuild build = db.BuildScene(name, false);
        for (SceneObject* root : build.roots) {
            add("scenes/" + name + ".json", *root);
            World::Get().Destroy(root);
        }
    }
    return out;
}

// Loading comes first, as the scene and call checks and the summary read the database it fills;
// the two sound checks read the folder themselves. The result of Load is not needed, because the
// exit code follows from the merged error list.
int Check(const fs::path& folder) {
    AssetDatabase& db = AssetDatabase::Get();
    (void)db.Load(folder);
    std::vector<std::string> errors = db.Errors();
    std::vector<std::string> sceneErrors = db.CheckScenes();
    errors.insert(errors.end(), sceneErrors.begin(), sceneErrors.end());
    std::vector<std::string> soundErrors = AudioClips::CheckFolder(folder);
    errors.insert(errors.end(), soundErrors.begin(), soundErrors.end());
    std::vector<std::string> channelErrors = CheckSoundChannels(folder);
    errors.insert(errors.end(), channelErrors.begin(), channelErrors.end());
    std::vector<std::string> callErrors = CheckAuthoredCalls(db);
    errors.insert(errors.end(), callErrors.begin(), callErrors.end());
    // Printed only once all five sources are merged, so the count in the summary and the exit code
    // cover the same list as the lines above them.
    PrintErrors(errors);
    std::cout << "arena-assets check " << folder.string() << ": " << Summary(db) << ", "
              << Count(errors.size(), "error", "errors") << "\n";
    return errors.empty() ? 0 : 1;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Lists whatever was loaded even when Load reports a failure; the failure shows in the exit code
// and the error lines on stderr.
int List(const fs::path& folder) {
    AssetDatabase& db = AssetDatabase::Get();
    bool ok = db.Load(folder);
    PrintErrors(db.Errors());
    // The map puts the types in name order; within a type the names keep the order in which
    // FindAll returned them.
    std::map<std::string, std::vector<std::string>> byType;
    for (DataAsset* a : db.FindAll(DataAsset::StaticType())) byType[a->GetType().name].push_back(a->Name());
    std::cout << "assets in " << folder.string() << ": " << Summary(db) << "\n";
    std::cout << "data assets:\n";
    for (const auto& [type, names] : byType) std::cout << "  " << type << ": " << JoinNames(names) << "\n";
    std::cout << "templates: " << JoinNames(db.TemplateNames()) << "\n";
    std::cout << "scenes: " << JoinNames(db.SceneNames()) << "\n";
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    AssetsLine line;
    FlagLineRules rules;
    rules.unknown = &line.words;  // the command and the folder
    std::string error;
    (void)Table().Parse(std::vector<std::string>(argv, argv + argc), 1, line, error, rules);
    // Help is answered before the words are counted, so `arena-assets --help` works without a
    // command.
    if (line.help) {
        std::cout << UsageText();
        return 0;
    }
    // One word is a command for the default folder and two are a command and its folder; none, or
    // three and more, get the usage.
    if (line.words.empty() || line.words.size() > 2) return Usage();
    // Keeps messages below Warning off the console, where the report is printed.
    Log::SetConsoleLevel(LogLevel::Warning);
    const std::string& command = line.words[0];
    // The pointer stays valid during the call because `line` lives until main returns.
    const fs::path folder = Folder(line.words.size() == 2 ? line.words[1].c_str() : "", argv[0]);
    if (command == "check") return Check(folder);
    if (command == "list") return List(folder);
    return Usage();
}
