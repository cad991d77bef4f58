/*
 * Reads and writes bundles: single files that hold named JSON templates and PNG pictures. The
 * layout is the magic bytes, a 4-byte count, then for each asset a 1-byte kind, a 2-byte name
 * length, the name, a 4-byte size and the data, with numbers stored low byte first. FromBytes
 * checks all of this and throws BundleError at the first fault, so a Bundle it returns holds only
 * assets that passed. LoadPrefab and LoadSprite build their objects from the stored bytes on first
 * use and cache them until UnloadUnusedAssets or Unload.
 */
#include "engine/Bundle.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include <png.h>

#include "engine/Log.h"

namespace engine {
namespace {

constexpr std::size_t kMagicSize = 8;
const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Reads numbers and byte runs from the bundle's text; every read checks that
// the bytes are there, so a cut or lying header never reads past the end.
class Reader {
public:
    // Keeps references, not copies, so both strings must outlive the reader.
    Reader(const std::string& bytes, const std::string& bundle) : bytes_(bytes), bundle_(bundle) {}
    std::uint32_t U(std::size_t width, const char* what) {
        Need(width, what);
        std::uint32_t v = 0;
        // The bytes 2C 01 (hex) give 300. The cast to unsigned char matters: a char above 7F could
        // otherwise be negative and set all the higher bits. The width must not be more than 4.
        for (std::size_t i = 0; i < width; ++i) v |= std::uint32_t(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        pos_ += width;
        return v;
    }
    std::string Bytes(std::size_t n, const char* what) {
        Need(n, what);
        std::string out = bytes_.substr(pos_, n);
        pos_ += n;
        return out;
    }
    std::size_t left() const { return bytes_.size() - pos_; }
    // The position is that of the next unread byte, so a field that was read and then refused is
    // reported at its end.
    [[noreturn]] void Fail(const std::string& why) const {
        throw BundleError("bundle ->" + bundle_ + "<-: " + why + " (at byte " + std::to_string(pos_) + ")");
    }

private:
    void Need(std::size_t n, const char* what) const {
        // Comparing with what is left avoids pos_ + n, which could overflow. pos_ moves only after
        // this check, so left() cannot go below zero.
        if (left() < n) Fail(std::string("the file ends inside ") + what);
    }
    const std::string& bytes_;
    const std::string& bundle_;
    std::size_t pos_ = 0;
};

// The counterpart of Reader::U: 300 with a width of 2 is written as 2C 01 (hex). Bits that do not
// fit the width are dropped.
void PutU(std::string& out, std::uint32_t v, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Why the asset's data is not what its kind says, or "" when it is.
std::string CheckData(BundleAssetKind kind, const std::string& data) {
    if (kind == BundleAssetKind::Template) {
        try {
            if (!nlohmann::json::parse(data).is_object()) return "is not a JSON object";
        } catch (const nlohmann::json::exception& e) {
            return std::string("is not valid JSON: ") + e.what();
        }
        return "";
    }
    if (data.size() < sizeof kPngSignature || std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) != 0)
        return "is not a PNG";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // This reads only the PNG's header, so a picture with damaged pixel data passes here and fails
    // later in LoadSprite.
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return std::string("is not a readable PNG: ") + image.message;
    const bool tooLarge = image.width == 0 || image.height == 0 || image.width > Bundle::kMaxPictureSide ||
                          image.height > Bundle::kMaxPictureSide;
    png_image_free(&image);
    return tooLarge ? "has a picture size out of range" : "";
}

std::string KindName(BundleAssetKind kind) { return kind == BundleAssetKind::Template ? "template" : "picture"; }

}  // namespace

// Allows relative names of plain ASCII such as "ui/box-1.png". Two dots in a row are refused
// anywhere, so "a..b" is as bad as "a/../b".
bool Bundle::IsValidName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    if (name.front() == '/' || name.back() == '/' || name.find("//") != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.' || c == '/';
        if (!ok) return false;
    }
    return true;
}

std::shared_ptr<Bundle> Bundle::FromBytes(std::string bytes, const std::string& name) {
    Reader in(bytes, name);
    if (bytes.size() > kMaxFileSize) in.Fail("the file is larger than " + std::to_string(kMaxFileSize) + " bytes");
    if (in.Bytes(kMagicSize, "the header") != std::string(kMagic, kMagicSize)) in.Fail("not a bundle (bad header)");
    const std::uint32_t count = in.U(4, "the header");
    if (count > kMaxAssets) in.Fail("too many assets (" + std::to_string(count) + ")");
    auto bundle = std::make_shared<Bundle>();
    bundle->name_ = name;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The byte can hold any value from 0 to 255, so the kind must be checked before it is
        // used.
        const auto kind = static_cast<BundleAssetKind>(in.U(1, "an asset's kind"));
        if (kind != BundleAssetKind::Template && kind != BundleAssetKind::Picture)
            in.Fail("asset " + std::to_string(i) + " has an unknown kind");
        const std::uint32_t nameLength = in.U(2, "an asset's name");
        std::string assetName = in.Bytes(nameLength, "an asset's name");
        if (!IsValidName(assetName)) in.Fail("asset " + std::to_string(i) + " has a bad name");
        // Without this check a repeated name would be listed twice in order_ while assets_ kept
        // only the first one's data.
        if (bundle->assets_.count(assetName)) in.Fail("asset ->" + assetName + "<- comes twice");
        const std::uint32_t size = in.U(4, "an asset's size");
        // Refused before Bytes copies the data, so a false size costs no memory.
        if (size > kMaxAssetSize) in.Fail("asset ->" + assetName + "<- is larger than " + std::to_string(kMaxAssetSize) + " bytes");
        std::string data = in.Bytes(size, ("asset ->" + assetName + "<-").c_str());
        if (auto why = CheckData(kind, data); !why.empty()) in.Fail(KindName(kind) + " ->" + assetName + "<- " + why);
        // The name is copied here first, because the next line moves it away.
        bundle->order_.push_back(assetName);
        bundle->assets_.emplace(std::move(assetName), Stored{kind, std::move(data)});
    }
    if (in.left() != 0) in.Fail(std::to_string(in.left()) + " bytes after the last asset");
    return bundle;
}

std::shared_ptr<Bundle> Bundle::FromFile(const std::filesystem::path& file) {
    std::error_code ec;
    // The size is asked for before reading, so an oversized file is not pulled into memory just
    // for FromBytes to refuse it.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw BundleError("bundle ->" + file.string() + "<- cannot be read: " + ec.message());
    if (size > kMaxFileSize) throw BundleError("bundle ->" + file.string() + "<-: the file is too large");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!in && !in.eof()) throw BundleError("bundle ->" + file.string() + "<- cannot be read");
    return FromBytes(ss.str(), file.filename().string());
}

// Throws BundleError when the entries break one of the reader's rules, for example with a repeated
// name or a template that is not a JSON object.
std::string Bundle::Pack(const std::vector<BundleEntry>& entries) {
    std::string out(kMagic, kMagicSize);
    PutU(out, static_cast<std::uint32_t>(entries.size()), 4);
    for (const auto& e : entries) {
        PutU(out, static_cast<std::uint32_t>(e.kind), 1);
        PutU(out, static_cast<std::uint32_t>(e.name.size()), 2);
        out += e.name;
        PutU(out, static_cast<std::uint32_t>(e.data.size()), 4);
        out += e.data;
    }
    // The same checks a reader makes: what we write must read back.
    FromBytes(out, "(being packed)");
    return out;
}

// Unload leaves order_ filled, so the flag is what makes the list empty afterwards.
std::vector<std::string> Bundle::GetAllAssetNames() const { return unloaded_ ? std::vector<std::string>{} : order_; }

bool Bundle::Contains(const std::string& assetName) const { return assets_.count(assetName) != 0; }

// Returns the same object for a name as long as it is cached. An unknown name, a picture's name or
// an unloaded bundle gives null.
std::shared_ptr<const Prefab> Bundle::LoadPrefab(const std::string& assetName) {
    if (auto it = prefabs_.find(assetName); it != prefabs_.end()) return it->second;
    auto it = assets_.find(assetName);
    if (it == assets_.end() || it->second.kind != BundleAssetKind::Template) return nullptr;
    auto prefab = std::make_shared<Prefab>();
    prefab->path = assetName;
    prefab->file = std::filesystem::path(name_) / assetName;
    prefab->root = nlohmann::json::parse(it->second.data);  // checked when the bundle was read
    prefabs_[assetName] = prefab;
    return prefab;
}

// Null for an unknown name, a template's name or a picture that does not decode. Such a failure is
// not cached, so the next call tries again and logs again.
SpritePtr Bundle::LoadSprite(const std::string& assetName) {
    if (auto it = sprites_.find(assetName); it != sprites_.end()) return it->second;
    auto it = assets_.find(assetName);
    if (it == assets_.end() || it->second.kind != BundleAssetKind::Picture) return nullptr;
    const std::string& data = it->second.data;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
        Log::Error("bundle ->" + name_ + "<- picture ->" + assetName + "<-: " + image.message);
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    Bitmap bmp(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, bmp.data(), 0, nullptr)) {
        Log::Error("bundle ->" + name_ + "<- picture ->" + assetName + "<- does not decode: " + image.message);
        png_image_free(&image);
        return nullptr;
    }
    auto texture = std::make_shared<Texture>(assetName, std::move(bmp), false);
    auto sprite = Sprite::Create(texture, Rect(0, 0, float(texture->width()), float(texture->height())), {0.5f, 0.5f},
                                 100, {}, assetName);
    sprites_[assetName] = sprite;
    return sprite;
}

std::size_t Bundle::UnloadUnusedAssets() {
    std::size_t gone = 0;
    // A use count of 1 means that only this cache still holds the prefab. Its bytes stay in
    // assets_, so a later LoadPrefab can build it again.
    for (auto it = prefabs_.begin(); it != prefabs_.end();)
        if (it->second.use_count() == 1) it = prefabs_.erase(it), ++gone;
        else ++it;
    for (auto it = sprites_.begin(); it != sprites_.end();)
        if (it->second.use_count() == 1) it = sprites_.erase(it), ++gone;
        else ++it;
    return gone;
}

// Prefabs and sprites that others still hold live on through their shared pointers. The bundle
// itself finds nothing any more: Contains is false and both loaders return null.
void Bundle::Unload() {
    prefabs_.clear();
    sprites_.clear();
    assets_.clear();
    unloaded_ = true;
}

}  // namespace engine
