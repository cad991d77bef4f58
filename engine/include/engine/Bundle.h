#pragma once
// Asset bundles: one file of our own format that carries templates and
// pictures by asset name, delivered to the game apart from the shipped
// assets (the story's room art). A bundle holds only data: a template is a
// JSON tree built by Instantiate like any other, a picture is a PNG. Nothing
// in a bundle is ever run.
//
// File layout (numbers little-endian):
//   8 bytes   "SWSTPAK1"
//   u32       number of assets
//   per asset: u8 kind ('T' template, 'P' picture), u16 name length, the
//              name, u32 data length, the data
// and nothing after the last asset.
//
// A bundle is checked whole when it is read: the header, every kind, every
// name (1 to kMaxNameLength characters of letters, digits, "_", "-", ".", "/";
// no "..", no empty part, no name twice), every size (within the file and
// kMaxAssetSize; the file within kMaxFileSize), every template a JSON object
// and every picture a PNG header of a sane size. A bundle that fails any check
// is refused as a whole (BundleError says why); none of it is kept.
//
// Assets are decoded on first load and kept by the bundle until
// UnloadUnusedAssets finds that only the bundle holds them, or Unload.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Resources.h"
#include "engine/Sprite.h"

namespace engine {

enum class BundleAssetKind : std::uint8_t { Template = 'T', Picture = 'P' };

struct BundleEntry {
    BundleAssetKind kind = BundleAssetKind::Template;
    std::string name;
    std::string data;
};

class BundleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Bundle {
public:
    static constexpr const char kMagic[9] = "SWSTPAK1";
    static constexpr std::size_t kMaxFileSize = std::size_t{256} << 20;
    static constexpr std::size_t kMaxAssetSize = std::size_t{32} << 20;
    static constexpr std::size_t kMaxNameLength = 200;
    static constexpr std::size_t kMaxAssets = 65536;
    static constexpr int kMaxPictureSide = 16384;

    // Reads and checks a bundle; throws BundleError naming the bundle and
    // the first fault.
    static std::shared_ptr<Bundle> FromBytes(std::string bytes, const std::string& name);
    static std::shared_ptr<Bundle> FromFile(const std::filesystem::path& file);
    // The file text of these assets, in this order; the same checks as a
    // read (a bad entry throws), so a written bundle always reads back.
    static std::string Pack(const std::vector<BundleEntry>& entries);
    static bool IsValidName(const std::string& name);

    const std::string& name() const { return name_; }
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(const std::string& assetName) const;

    // The template or picture of that name; null when the bundle has none of
    // that kind under the name, or was unloaded. A picture that does not
    // decode is logged and gives null.
    std::shared_ptr<const Prefab> LoadPrefab(const std::string& assetName);
    SpritePtr LoadSprite(const std::string& assetName);

    // Releases every decoded asset that nothing outside the bundle holds any
    // more; returns how many went.
    std::size_t UnloadUnusedAssets();
    // Forgets the bundle's data and decoded assets; copies held elsewhere
    // stay valid. Later loads give null.
    void Unload();
    bool unloaded() const { return unloaded_; }
    // Decoded assets the bundle keeps now.
    std::size_t LoadedCount() const { return prefabs_.size() + sprites_.size(); }

private:
    struct Stored {
        BundleAssetKind kind;
        std::string data;
    };
    std::string name_;
    std::vector<std::string> order_;  // asset names in file order
    std::map<std::string, Stored> assets_;
    std::map<std::string, std::shared_ptr<const Prefab>> prefabs_;
    std::map<std::string, SpritePtr> sprites_;
    bool unloaded_ = false;
};

}  // namespace engine
