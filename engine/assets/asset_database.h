#pragma once
// AssetDatabase: the authored content under an assets folder (format: docs/assets.md).
//   data/**/*.json     data assets, found by type and name ("@Name" in files)
//   templates/*.json   object trees cloned at run time ("$Name"); the world owns their objects
//   scenes/*.json      scenes, registered with the SceneManager and built when one is loaded
// Loading reports every problem as "file: path: message" and goes on, so one run lists them all.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reflect/data_asset.h"
#include "engine/scene/ref_fields.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template_ref.h"

namespace arena {

class AssetDatabase {
public:
    AssetDatabase();
    ~AssetDatabase();
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    /// The database the programs load at start-up.
    static AssetDatabase& Get();

    /// Loads everything under `folder`, replacing what was loaded before (see Reset). False when
    /// anything was wrong (see Errors); whatever loaded cleanly is usable either way. Templates are
    /// made in the world, so load after World::Reset, not before.
    [[nodiscard]] bool Load(const std::filesystem::path& folder);
    /// "file: path: message" lines of the last Load, files in path order.
    const std::vector<std::string>& Errors() const { return errors; }
    const std::filesystem::path& Folder() const { return folder; }
    /// Frees every data asset (pointers to them die), destroys the templates and forgets the
    /// scenes. Scenes registered with the SceneManager stay registered but build nothing.
    void Reset();

    /// The asset of type T (or derived) with this name; null when there is none.
    template <typename T>
    T* Find(std::string_view name) const {
        return dynamic_cast<T*>(Find(T::StaticType(), name));
    }
    DataAsset* Find(const TypeInfo& type, std::string_view name) const;
    /// Every asset of type T (or derived), in file path order and then order within the file.
    template <typename T>
    std::vector<T*> FindAll() const;
    std::vector<DataAsset*> FindAll(const TypeInfo& type) const;
    size_t AssetCount() const { return assets.size(); }
    /// The file an asset came from ("data/weapons.json"); empty for an asset not from here.
    std::string FileOf(const DataAsset& asset) const;

    /// The root object of a template; null when there is none or the world was reset since.
    SceneObject* FindTemplate(std::string_view name) const;
    /// A template whose root carries a T (or is one); empty when there is none.
    template <typename T>
    TemplateRef<T> FindTemplate(std::string_view name) const;
    /// Template ids (file names without extension) in file order.
    const std::vector<std::string>& TemplateNames() const { return templateNames; }

    bool HasScene(std::string_view name) const { return scenes.find(name) != scenes.end(); }
    /// Scene names (file names without extension) in file order.
    const std::vector<std::string>& SceneNames() const { return sceneNames; }

    struct SceneBuild {
        std::vector<SceneObject*> roots;  ///< valid for the calling function only
        std::vector<std::string> errors;
        bool Ok() const { return errors.empty(); }
    };
    /// Builds a scene's objects into the world. Fields are read and references resolved before
    /// any hook runs; then each root takes its authored active flag, so OnCreate sees loaded
    /// fields. With `activate` false the tree stays inactive (no hook runs at all). The scene
    /// builders registered with the SceneManager call this and log the errors.
    SceneBuild BuildScene(std::string_view name, bool activate = true);
    /// Builds every scene inactive and destroys it again; returns every error.
    std::vector<std::string> CheckScenes();

    /// The file a clip, texture or font path names. Letter case and the extension may differ
    /// ("Sounds/Click" finds "sounds/click.wav"). Empty when there is none or the path would
    /// leave the assets folder.
    std::optional<std::filesystem::path> ResolveFile(std::string_view path) const;

private:
    struct FileLoad;  // one file being loaded (defined in the .cpp)
    struct AssetEntry {
        std::unique_ptr<DataAsset> asset;
        void* self;  ///< the asset as its most derived described type (what its fields need)
        const TypeInfo* type;
        std::string file;
    };
    struct SceneSource {
        std::string file;
        std::string text;  ///< parsed for each build
    };

    void IndexFiles();
    void CreateDataAssets(FileLoad& f);
    void CreateDataAsset(FileLoad& f, const Json& json, const std::string& defaultName);
    void BuildTemplate(FileLoad& f);
    void AddScene(FileLoad& f);

    std::filesystem::path folder;
    std::vector<std::string> errors;
    std::vector<AssetEntry> assets;  ///< load order
    /// Names are unique per root type (the type right below DataAsset): name -> index in assets.
    std::map<const TypeInfo*, std::map<std::string, size_t, std::less<>>> byRoot;
    std::map<std::string, Ref<SceneObject>, std::less<>> templates;
    std::vector<std::string> templateNames;
    std::map<std::string, SceneSource, std::less<>> scenes;
    std::vector<std::string> sceneNames;
    std::map<std::string, std::filesystem::path> files;  ///< lower-case relative path -> file
    /// Scene builders hold it weakly: a database that is gone builds nothing.
    std::shared_ptr<LifeToken> life = std::make_shared<LifeToken>();
};

template <typename T>
std::vector<T*> AssetDatabase::FindAll() const {
    std::vector<T*> out;
    for (DataAsset* a : FindAll(T::StaticType()))
        if (T* t = dynamic_cast<T*>(a)) out.push_back(t);
    return out;
}

template <typename T>
TemplateRef<T> AssetDatabase::FindTemplate(std::string_view name) const {
    T* part = detail::PartOf<T>(FindTemplate(name));
    return part ? TemplateRef<T>(part, std::string(name)) : TemplateRef<T>();
}

}  // namespace arena
