/*
 * Loads a folder of JSON into data assets, template object trees and scene sources, and answers
 * lookups by name. Loading runs in passes over FileLoad records: parse the files, create empty
 * assets and template trees, read their fields, run the deferred fix-ups, then let each asset
 * check itself. Problems are collected as text, so one load can report several. Scenes stay text
 * and are built anew on each request. byRoot holds indices into assets, so the two are filled and
 * cleared together.
 */
#include "engine/assets/asset_database.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "engine/assets/asset_file_resolver.h"
#include "engine/assets/object_tree_builder.h"
#include "engine/base/log.h"
#include "engine/base/static_reset.h"
#include "engine/scene/scene_manager.h"
#include "engine/scene/world.h"

namespace fs = std::filesystem;

namespace arena {
namespace {
[[maybe_unused]] const bool resetRegistered = StaticResets::Add([] { AssetDatabase::Get().Reset(); });
}  // namespace

// Working state of one file during Load. Members are built in declaration order, so ctx and
// resolver must stay above builder, which is constructed from both.
struct AssetDatabase::FileLoad {
    explicit FileLoad(const AssetDatabase& db, std::string relativePath, std::string fileStem)
        : file(std::move(relativePath)), stem(std::move(fileStem)), resolver(db), builder(ctx, resolver) {
        ctx.file = file;
        ctx.resolver = &resolver;
    }
    struct PendingAsset {
        void* self;
        const TypeInfo* type;
        // Points into the file's json, so that tree must stay unchanged until the fields are read.
        const Json* json;
        std::string path;
    };
    std::string file;  ///< relative to the assets folder, shown in errors
    std::string stem;  ///< file name without extension: default asset name, template or scene id
    Json json;
    std::string text;  ///< a scene's file as read: its tree is built again from it for each build
    bool parsed = false;
    ReadContext ctx;  // deferred "#" fix-ups keep references to it: FileLoad never moves
    AssetFileResolver resolver;
    ObjectTreeBuilder builder;
    std::vector<PendingAsset> pendingAssets;
};

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool IsJson(const fs::path& p) {
    return Lower(p.extension().string()) == ".json";
}

// Builds the tree as Json::parse does and notes each key that appears twice in one object: the
// parser would silently keep only one of them. The object itself answers whether a key is already
// there (asset objects are small), cheaper than the callback parser with a set of keys per object.
class TreeBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit TreeBuilder(Json& root) : root(root) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(number_integer_t v) { return Put(v); }
    bool number_unsigned(number_unsigned_t v) { return Put(v); }
    bool number_float(number_float_t v, const string_t&) { return Put(v); }
    bool string(string_t& v) { return Put(std::move(v)); }
    bool binary(binary_t& v) { return Put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) { return Open(Json::value_t::object); }
    bool start_array(std::size_t) { return Open(Json::value_t::array); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(string_t& k) {
        // Emplace leaves an existing entry alone and returns it. For {"a": 1, "a": 2} the slot is
        // the first entry, the 2 overwrites the 1, and "a" is noted in duplicates.
        auto [it, added] = stack.back()->get_ref<Json::object_t&>().emplace(k, nullptr);
        if (!added) duplicates.push_back(k);
        slot = &it->second;
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        throw e;
    }

    std::vector<std::string> duplicates;

private:
    // Stores a value where the parser stands: as the root, at the end of the open array, or in the
    // slot of the last key. The returned address lets Open push a nested container.
    Json* Place(Json&& v) {
        if (stack.empty()) return &(root = std::move(v));
        if (Json& top = *stack.back(); top.is_array()) {
            auto& items = top.get_ref<Json::array_t&>();
            // Growing the array may move its items, but no pointer in stack is hurt: this array is
            // the innermost open container, so all containers inside it are already closed.
            items.push_back(std::move(v));
            return &items.back();
        }
        return &(*slot = std::move(v));
    }
    bool Put(Json&& v) {
        Place(std::move(v));
        return true;
    }
    bool Open(Json::value_t type) {
        stack.push_back(Place(Json(type)));
        return true;
    }
    bool Close() {
        stack.pop_back();
        return true;
    }

    Json& root;
    std::vector<Json*> stack;  ///< the open objects and arrays; each outlives the ones above it
    Json* slot = nullptr;      ///< the value of the key just read
};

// The whole file in one read.
bool ReadWhole(const fs::path& path, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    out.resize(ec ? 0 : static_cast<size_t>(size));
    size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    // A file that grew since its size was read: the rest as it comes.
    for (char more[4096]; got == out.size();) {
        const size_t n = std::fread(more, 1, sizeof more, f);
        if (n == 0) break;
        out.append(more, n);
        got += n;
    }
    const bool ok = !std::ferror(f);
    std::fclose(f);
    // A file that shrank gives fewer bytes than its size promised; without this the text would end
    // in zero bytes.
    out.resize(got);
    return ok;
}

// Parses a file's text; problems go to the file's context. Duplicate keys count as malformed.
bool ParseText(const std::string& text, ReadContext& ctx, Json& out) {
    TreeBuilder builder(out);
    try {
        Json::sax_parse(text, &builder);
    } catch (const Json::exception& e) {
        std::string message = e.what();
        // "[json.exception.parse_error.101] parse error at line 3, ..." -> "parse error at line 3, ..."
        if (auto close = message.find("] "); message.rfind("[json.", 0) == 0 && close != std::string::npos)
            message.erase(0, close + 2);
        ctx.Error("malformed JSON: " + message);
        return false;
    }
    for (const auto& key : builder.duplicates) ctx.Error("malformed JSON: duplicate key '" + key + "'");
    return builder.duplicates.empty();
}

bool ParseFile(const fs::path& path, ReadContext& ctx, Json& out, std::string& text) {
    if (!ReadWhole(path, text)) {
        ctx.Error("cannot read the file");
        return false;
    }
    return ParseText(text, ctx, out);
}

// The .json files under `dir`, sorted by relative path. Without `recursive`, files in subfolders
// are reported: they would otherwise be skipped without a word.
std::vector<fs::path> ListJson(const fs::path& root, const std::string& dir, bool recursive,
                               std::vector<std::string>& errors) {
    std::vector<fs::path> out;
    std::error_code ec;
    // A folder that is not there gives an empty list and no error, so data, templates and scenes
    // are each optional.
    if (!fs::is_directory(root / dir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root / dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || !IsJson(it->path())) continue;
        // Lexical: the iterator's paths start with `root` as given. fs::relative would resolve
        // every component's links on both sides, a dozen readlink calls per file at start-up.
        fs::path rel = it->path().lexically_relative(root);
        if (!recursive && it.depth() > 0)
            errors.push_back(rel.generic_string() + ": not loaded: only files directly in " + dir +
                             "/ are read");
        else
            out.push_back(rel);
    }
    if (ec) errors.push_back(dir + ": cannot list the folder: " + ec.message());
    // Directory order differs between file systems. Sorting fixes the load order, which decides
    // which of two duplicates is kept and which asset an any-type Find returns.
    std::sort(out.begin(), out.end(),
              [](const fs::path& a, const fs::path& b) { return a.generic_string() < b.generic_string(); });
    return out;
}

// The type right below DataAsset: asset names are unique among all types sharing it.
const TypeInfo* RootOf(const TypeInfo& type) {
    // If Rifle derives from Weapon and Weapon from DataAsset, both Rifle and Weapon give Weapon,
    // so their assets share one set of names.
    const TypeInfo* t = &type;
    while (t->Base() && t->Base() != &DataAsset::StaticType()) t = t->Base();
    return t;
}

DataAsset* AsDataAsset(const TypeInfo& type, void* self) {
    // toBase adjusts the address one inheritance step at a time, as a base need not sit at offset
    // 0. The walk ends at the type without a base, which has to be DataAsset.
    for (const TypeInfo* t = &type; t->Base(); t = t->Base()) self = t->toBase(self);
    return static_cast<DataAsset*>(self);
}

}  // namespace

AssetDatabase::AssetDatabase() = default;
// No world calls here: the process-wide instance goes at static destruction time.
AssetDatabase::~AssetDatabase() = default;

AssetDatabase& AssetDatabase::Get() {
    static AssetDatabase db;
    return db;
}

void AssetDatabase::Reset() {
    // Template trees live in the World, so dropping the map alone would leave them there. The null
    // check covers a Ref that no longer leads to an object.
    for (auto& [name, root] : templates)
        if (SceneObject* o = root.Get()) World::Get().Destroy(o);
    templates.clear();
    templateNames.clear();
    scenes.clear();
    sceneNames.clear();
    byRoot.clear();
    assets.clear();
    errors.clear();
    files.clear();
    folder.clear();
}

// Replaces everything loaded before. The result is true only when no error was recorded; on false,
// the assets that did load stay available.
bool AssetDatabase::Load(const fs::path& assetsFolder) {
    Reset();
    folder = assetsFolder;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        errors.push_back(folder.string() + ": no assets folder there");
        return false;
    }
    IndexFiles();

    auto open = [&](const std::string& dir, bool recursive) {
        std::vector<std::unique_ptr<FileLoad>> loads;
        for (const fs::path& rel : ListJson(folder, dir, recursive, errors)) {
            auto f = std::make_unique<FileLoad>(*this, rel.generic_string(), rel.stem().string());
            f->parsed = ParseFile(folder / rel, f->ctx, f->json, f->text);
            // Only AddScene still needs the text; data and template files work from the tree.
            if (dir != "scenes") f->text = std::string();
            loads.push_back(std::move(f));
        }
        return loads;
    };
    auto data = open("data", true);
    auto tpls = open("templates", false);
    auto scns = open("scenes", false);

    // Everything a reference may name exists before any field is read, so file order never matters.
    for (auto& f : data)
        if (f->parsed) CreateDataAssets(*f);
    for (auto& f : tpls)
        if (f->parsed) BuildTemplate(*f);
    for (auto& f : data) {
        for (const auto& p : f->pendingAssets) {
            // The scope of the creation pass is closed by now, so its saved path is opened again;
            // an error in the third item of an array file is then still placed at [2].
            std::optional<ReadContext::Scope> s;
            if (!p.path.empty()) s.emplace(f->ctx, p.path);
            ReadFields(*p.type, p.self, *p.json, f->ctx, {"type", "name"});
        }
        f->pendingAssets.clear();
    }
    // Component fields are read only now that every template tree stands, and the fix-ups below
    // wait until both groups have read theirs.
    for (auto& f : tpls) f->builder.ReadComponentFields();
    for (auto& f : data) f->ctx.RunDeferred();
    for (auto& f : tpls) f->ctx.RunDeferred();
    // Scenes are only checked for their outer shape here. Wrong fields inside one surface when it
    // is built, so a true result from Load does not cover them; CheckScenes does.
    for (auto& f : scns)
        if (f->parsed) AddScene(*f);

    for (auto* group : {&data, &tpls, &scns})
        for (auto& f : *group) errors.insert(errors.end(), f->ctx.errors.begin(), f->ctx.errors.end());
    // Checks that look at a whole asset run once every reference is in place.
    for (const AssetEntry& e : assets) {
        std::vector<std::string> problems;
        e.asset->CheckLoaded(problems);
        for (const std::string& p : problems) errors.push_back(e.file + ": " + e.asset->Name() + ": " + p);
    }
    return errors.empty();
}

void AssetDatabase::IndexFiles() {
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) found.push_back(it->path().lexically_relative(folder));
    // Sorted so that emplace, which keeps the first entry for a key, picks the same file each
    // time: with gun.jpg and gun.png the key "gun" means gun.jpg.
    std::sort(found.begin(), found.end());
    for (const fs::path& rel : found) {
        fs::path withoutExtension = rel.parent_path() / rel.stem();
        // Keys are lower case while the stored path keeps its real case: Icons/Gun.png is found as
        // icons/gun.png and as icons/gun.
        files.emplace(Lower(rel.generic_string()), folder / rel);
        files.emplace(Lower(withoutExtension.generic_string()), folder / rel);
    }
}

// Takes a path relative to the assets folder, in any letter case, with either slash, with or
// without extension: Icons\Gun becomes icons/gun. Paths that start with a slash or have a ".."
// part give nullopt, and so do files added after Load.
std::optional<fs::path> AssetDatabase::ResolveFile(std::string_view path) const {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    if (p.empty() || p.front() == '/') return std::nullopt;
    for (const auto& part : fs::path(p))
        if (part == "..") return std::nullopt;
    auto it = files.find(Lower(p));
    if (it == files.end()) return std::nullopt;
    return it->second;
}

void AssetDatabase::CreateDataAssets(FileLoad& f) {
    if (f.json.is_array()) {
        for (size_t i = 0; i < f.json.size(); ++i) {
            ReadContext::Scope s(f.ctx, "[" + std::to_string(i) + "]");
            // Every item gets the file stem as its default name, so two unnamed items whose types
            // share a root clash, and the second is reported as a duplicate.
            CreateDataAsset(f, f.json[i], f.stem);
        }
    } else if (f.json.is_object()) {
        CreateDataAsset(f, f.json, f.stem);
    } else {
        f.ctx.Error("expected an asset object or an array of them, got " + detail::JsonTypeName(f.json));
    }
}

// First of two passes over an asset: it creates the object, registers its name and queues its
// JSON, and Load reads the fields once all names exist. Each error returns before the object is
// created, so a rejected asset leaves only its message.
void AssetDatabase::CreateDataAsset(FileLoad& f, const Json& json, const std::string& defaultName) {
    ReadContext& ctx = f.ctx;
    if (!json.is_object()) {
        ctx.Error("expected an asset object {\"type\": ...}, got " + detail::JsonTypeName(json));
        return;
    }
    // Taken before the scopes for type and name are opened, so it names the asset itself: [2] in
    // an array file, empty for a single object.
    const std::string path = ctx.PathText();
    auto typeIt = json.find("type");
    if (typeIt == json.end()) {
        ctx.Error("asset has no \"type\"");
        return;
    }
    const TypeInfo* type = nullptr;
    {
        ReadContext::Scope s(ctx, "type");
        if (!typeIt->is_string()) {
            ctx.Error("expected a type name, got " + detail::JsonTypeName(*typeIt));
            return;
        }
        const std::string& typeName = typeIt->get_ref<const std::string&>();
        type = TypeRegistry::Find(typeName);
        if (!type) {
            ctx.Error("unknown type '" + typeName + "'");
            return;
        }
        if (type->kind != TypeKind::DataAsset) {
            ctx.Error("'" + typeName + "' is not a data asset type");
            return;
        }
        if (type->IsAbstract()) {
            ctx.Error("'" + typeName + "' is abstract and cannot be created");
            return;
        }
    }
    std::string name = defaultName;
    auto nameIt = json.find("name");
    if (nameIt != json.end()) {
        ReadContext::Scope s(ctx, "name");
        if (!nameIt->is_string() || nameIt->get_ref<const std::string&>().empty()) {
            ctx.Error("expected a non-empty asset name, got " + detail::JsonTypeName(*nameIt));
            return;
        }
        name = nameIt->get<std::string>();
    }
    const TypeInfo* root = RootOf(*type);
    auto& names = byRoot[root];
    if (auto it = names.find(name); it != names.end()) {
        std::optional<ReadContext::Scope> s;
        if (nameIt != json.end()) s.emplace(ctx, "name");
        ctx.Error("duplicate " + root->name + " asset name '" + name + "', also in " +
                  assets[it->second].file);
        return;
    }
    void* self = type->create();
    DataAsset* asset = AsDataAsset(*type, self);
    asset->SetName(name);
    // Taken just before the push, the size equals the position the entry is about to get: 3 when
    // three assets exist. An index, unlike a pointer to an entry, survives the vector's growth.
    names.emplace(name, assets.size());
    assets.push_back({std::unique_ptr<DataAsset>(asset), self, type, f.file});
    f.pendingAssets.push_back({self, type, &json, path});
}

void AssetDatabase::BuildTemplate(FileLoad& f) {
    SceneObject* root = f.builder.BuildTemplate(f.json, f.stem);
    if (!root) return;
    templates.emplace(f.stem, Ref<SceneObject>(root));
    templateNames.push_back(f.stem);
}

void AssetDatabase::AddScene(FileLoad& f) {
    ReadContext& ctx = f.ctx;
    if (!f.json.is_object()) {
        ctx.Error("expected a scene object {\"objects\": [...]}, got " + detail::JsonTypeName(f.json));
        return;
    }
    // Unknown keys do not return at once: all of them, and a missing "objects" too, are reported
    // in one load.
    bool ok = true;
    for (auto it = f.json.begin(); it != f.json.end(); ++it) {
        if (it.key() == "objects") continue;
        ReadContext::Scope s(ctx, it.key());
        ctx.Error("unknown key of a scene (only \"objects\")");
        ok = false;
    }
    auto objects = f.json.find("objects");
    if (objects == f.json.end()) {
        ctx.Error("scene has no \"objects\"");
        return;
    }
    if (!objects->is_array()) {
        ReadContext::Scope s(ctx, "objects");
        ctx.Error("expected an array of objects, got " + detail::JsonTypeName(*objects));
        return;
    }
    if (!ok) return;
    // The text, not the tree: a tree takes several times its text's bytes, and most scenes of a
    // program are never built (the server's menu, the other rule's map).
    scenes.emplace(f.stem, SceneSource{f.file, std::move(f.text)});
    sceneNames.push_back(f.stem);
    // The loader may be called after this database is destroyed. The weak pointer to `life` tells
    // it so before `this` is touched.
    SceneManager::RegisterScene(f.stem,
                                [this, alive = std::weak_ptr<LifeToken>(life)](const std::string& name) {
                                    if (alive.expired()) {
                                        Log::Error("Scene '{}': its asset database is gone", name);
                                        return false;
                                    }
                                    SceneBuild build = BuildScene(name);
                                    for (const auto& e : build.errors) Log::Error("{}", e);
                                    return build.Ok();
                                });
}

// Builds fresh objects from the stored text on each call. An object that gives no root is left out
// and the rest go on, so the result can carry both roots and errors.
AssetDatabase::SceneBuild AssetDatabase::BuildScene(std::string_view name, bool activate) {
    SceneBuild out;
    auto it = scenes.find(name);
    if (it == scenes.end()) {
        out.errors.push_back("no scene named '" + std::string(name) + "' in the asset database");
        return out;
    }
    const SceneSource& scene = it->second;
    ReadContext ctx;
    ctx.file = scene.file;
    AssetFileResolver resolver(*this);
    ctx.resolver = &resolver;
    ObjectTreeBuilder builder(ctx, resolver);
    Json json;
    // Parsed and checked once at load: the text cannot fail here.
    ParseText(scene.text, ctx, json);
    {
        ReadContext::Scope s(ctx, "objects");
        const Json& objects = json["objects"];
        for (size_t i = 0; i < objects.size(); ++i) {
            ReadContext::Scope item(ctx, "[" + std::to_string(i) + "]");
            if (SceneObject* root = builder.BuildSceneRoot(objects[i])) out.roots.push_back(root);
        }
    }
    // The order matters: all roots exist before any component field is read, so a reference does
    // not depend on the order of objects in the file. Activation comes last, so that it finds
    // finished objects.
    builder.ReadComponentFields();
    ctx.RunDeferred();
    if (activate) builder.ActivateSceneRoots();
    out.errors = std::move(ctx.errors);
    return out;
}

std::vector<std::string> AssetDatabase::CheckScenes() {
    // A trial build of each scene, which finds the field errors that Load does not look for.
    std::vector<std::string> all;
    for (const std::string& name : sceneNames) {
        SceneBuild build = BuildScene(name, false);
        all.insert(all.end(), build.errors.begin(), build.errors.end());
        // Never activated, so no hook runs on the way out either.
        for (SceneObject* root : build.roots) World::Get().Destroy(root);
    }
    return all;
}

DataAsset* AssetDatabase::Find(const TypeInfo& type, std::string_view name) const {
    auto lookup = [&](const std::map<std::string, size_t, std::less<>>& names) -> DataAsset* {
        auto it = names.find(name);
        if (it == names.end()) return nullptr;
        // The name is unique below the root, so if this entry is not of the wanted type no other
        // can be: asking for a derived type by the name of a sibling gives null.
        const AssetEntry& e = assets[it->second];
        return e.type->IsA(type) ? e.asset.get() : nullptr;
    };
    if (&type == &DataAsset::StaticType()) {
        // Any type: names may repeat across root types, so take the first in load order.
        for (const AssetEntry& e : assets)
            if (e.asset->Name() == name) return e.asset.get();
        return nullptr;
    }
    auto r = byRoot.find(RootOf(type));
    return r == byRoot.end() ? nullptr : lookup(r->second);
}

// Matches derived types as well and returns them in load order. The database keeps ownership, so
// the pointers end with the next Reset or Load.
std::vector<DataAsset*> AssetDatabase::FindAll(const TypeInfo& type) const {
    std::vector<DataAsset*> out;
    for (const AssetEntry& e : assets)
        if (e.type->IsA(type)) out.push_back(e.asset.get());
    return out;
}

std::string AssetDatabase::FileOf(const DataAsset& asset) const {
    // Compared by address: a copy, or an asset made elsewhere, gives an empty string.
    for (const AssetEntry& e : assets)
        if (e.asset.get() == &asset) return e.file;
    return {};
}

// Null both for an unknown name and for a template whose Ref no longer leads to an object.
SceneObject* AssetDatabase::FindTemplate(std::string_view name) const {
    auto it = templates.find(name);
    return it == templates.end() ? nullptr : it->second.Get();
}

}  // namespace arena
