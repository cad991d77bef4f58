/*
 * Reads whole files on helper threads and gives the results back at the beginning of a later
 * frame. The public AsyncLoad calls go to one AsyncLoads service, which queues each request and
 * empties both queues from its onFrameBegin hook. File reads run on threads of their own, while
 * sprites wait in their queue and are loaded inside the hook itself.
 */
#include "engine/AsyncLoad.h"

#include <fstream>
#include <future>
#include <iterator>

#include "engine/Runtime.h"

namespace engine {

namespace {

FileReadResult ReadWhole(const std::filesystem::path& file) {
    FileReadResult r;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        r.error = "cannot open " + file.string();
        return r;
    }
    r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        r.bytes.clear();
        r.error = "cannot read " + file.string();
        return r;
    }
    r.ok = true;
    return r;
}

class AsyncLoads {
public:
    explicit AsyncLoads(Runtime& rt) : rt_(rt) { hook_ = rt.onFrameBegin.Add([this] { HandOver(); }); }
    // The helpers' futures wait for their reads here; no completion runs.
    ~AsyncLoads() { rt_.onFrameBegin.Remove(hook_); }

    AsyncLoad::Ticket Read(const std::filesystem::path& file, std::function<void(FileReadResult)> done) {
        Read_ r{++last_, std::async(std::launch::async, [file] { return ReadWhole(file); }), std::move(done)};
        reads_.push_back(std::move(r));
        return last_;
    }
    // Only the completion is dropped: the read goes on, stays counted in Pending, and HandOver
    // still collects its result before skipping it.
    void Cancel(AsyncLoad::Ticket t) {
        for (auto& r : reads_)
            if (r.ticket == t) r.done = nullptr;
    }
    std::shared_ptr<SpriteRequest> Sprite(const std::string& path) {
        auto req = std::make_shared<SpriteRequest>();
        sprites_.push_back({path, req});
        return req;
    }
    std::size_t Pending() const { return reads_.size() + sprites_.size(); }

private:
    struct Read_ {
        AsyncLoad::Ticket ticket;
        std::future<FileReadResult> result;
        std::function<void(FileReadResult)> done;
    };
    struct Sprite_ {
        std::string path;
        std::shared_ptr<SpriteRequest> request;
    };

    // The loads asked before this frame; a completion that asks again is
    // handed over at the next frame.
    void HandOver() {
        // The queues are moved into locals because a completion may call Read or Sprite, and
        // growing reads_ while looping over it would invalidate the loop.
        auto reads = std::move(reads_);
        reads_.clear();
        auto sprites = std::move(sprites_);
        sprites_.clear();
        for (auto& r : reads) {
            // get() waits for a read that is still running, so completions run in the order asked,
            // and a slow file holds up this frame.
            FileReadResult result = r.result.get();
            if (!r.done) continue;
            try {
                r.done(std::move(result));
            } catch (...) {
                rt_.ReportException("file read completion", nullptr);
            }
        }
        for (auto& s : sprites) {
            // The asset is set before isDone, so whoever sees isDone finds the load's result in
            // place.
            s.request->asset = engine::Sprite::Load(s.path);
            s.request->isDone = true;
        }
    }

    Runtime& rt_;
    Delegate<>::Handle hook_ = 0;
    AsyncLoad::Ticket last_ = 0;
    std::vector<Read_> reads_;
    std::vector<Sprite_> sprites_;
};

AsyncLoads& Loads() { return Runtime::Get().Service<AsyncLoads>(); }

}  // namespace

AsyncLoad::Ticket AsyncLoad::ReadAllBytes(const std::filesystem::path& file, std::function<void(FileReadResult)> done) {
    return Loads().Read(file, std::move(done));
}
void AsyncLoad::Cancel(Ticket ticket) { Loads().Cancel(ticket); }
std::shared_ptr<SpriteRequest> AsyncLoad::LoadSprite(const std::string& path) { return Loads().Sprite(path); }
std::size_t AsyncLoad::Pending() { return Loads().Pending(); }

}  // namespace engine
