// Packs the story's room art into one bundle: every template (*.json) and
// picture (*.png) under the rooms folder, named by its path from that folder
// without the extension ("Room_1/Room_1", "Room_1/sofa"), in name order so
// the same files always make the same pack. A file that would not pass the
// bundle's checks stops the build with the reason. No folder, or an empty
// one, makes an empty pack.
//
//   MakePlotPack <rooms folder> <pack file>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/Bundle.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: MakePlotPack <rooms folder> <pack file>\n");
        return 2;
    }
    const fs::path rooms = argv[1];
    const fs::path pack = argv[2];
    std::vector<engine::BundleEntry> entries;
    std::error_code ec;
    if (fs::is_directory(rooms, ec)) {
        for (const auto& item : fs::recursive_directory_iterator(rooms)) {
            if (!item.is_regular_file()) continue;
            const auto ext = item.path().extension().string();
            if (ext != ".json" && ext != ".png") continue;
            std::ifstream in(item.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            auto name = fs::relative(item.path(), rooms).replace_extension().generic_string();
            entries.push_back({ext == ".json" ? engine::BundleAssetKind::Template : engine::BundleAssetKind::Picture,
                               std::move(name), bytes.str()});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::string text;
    try {
        text = engine::Bundle::Pack(entries);
    } catch (const engine::BundleError& e) {
        std::fprintf(stderr, "MakePlotPack: %s\n", e.what());
        return 1;
    }
    // Written beside and moved in place, so a reader never sees half a pack.
    fs::create_directories(pack.parent_path(), ec);
    const fs::path part = pack.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out) {
            std::fprintf(stderr, "MakePlotPack: cannot write %s\n", part.string().c_str());
            return 1;
        }
    }
    fs::rename(part, pack, ec);
    if (ec) {
        std::fprintf(stderr, "MakePlotPack: cannot write %s: %s\n", pack.string().c_str(), ec.message().c_str());
        return 1;
    }
    std::printf("plotasset: %zu assets, %zu bytes\n", entries.size(), text.size());
    return 0;
}
