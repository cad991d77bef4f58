#pragma once
// Loads that finish later, on the main thread.
//
// ReadAllBytes reads a whole file on a helper thread while the frame goes
// on; the result is handed over at the start of the next frame, before any
// Start or Update, and that frame waits for a read that has not finished by
// then. So a read always completes exactly one frame after it was asked,
// whatever the disk does, and runs stay repeatable.
//
// LoadSprite is the resource load of the same shape: the request is done at
// the start of the next frame, checked once per frame by its asker.
//
// A completion never runs after its runtime is gone; one that throws is
// logged and the next one runs. What the asker drops (its object destroyed
// meanwhile) it tests in its own completion, or cancels by the ticket.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Sprite.h"

namespace engine {

struct FileReadResult {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    // Why the read failed (the file missing, unreadable).
    std::string error;
};

struct SpriteRequest {
    bool isDone = false;
    std::shared_ptr<const Sprite> asset;
};

class AsyncLoad {
public:
    using Ticket = std::uint64_t;
    static Ticket ReadAllBytes(const std::filesystem::path& file, std::function<void(FileReadResult)> done);
    // The completion of that read will not run (a read already handed over
    // is past cancelling).
    static void Cancel(Ticket ticket);
    static std::shared_ptr<SpriteRequest> LoadSprite(const std::string& path);
    // Reads and loads asked and not handed over yet.
    static std::size_t Pending();
};

}  // namespace engine
