/*
 * Maps points between world, screen and viewport space for an orthographic view, and tracks
 * enabled cameras in a list held as a runtime service. Enabling appends to that list and disabling
 * removes from it; allCameras filters it and sorts by depth, and main chooses from that result.
 * The conversions share pixelsPerUnit and the pixel size, which comes from the target texture if
 * there is one, otherwise from the screen.
 */
#include "engine/Camera.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Props.h"
#include "engine/RenderTexture.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"

namespace engine {
namespace {

struct CameraList {
    explicit CameraList(Runtime&) {}
    std::vector<Ref<Camera>> cameras;  // enabled, in order of enabling
};

}  // namespace

int Camera::pixelWidth() const { return targetTexture_ ? targetTexture_->width() : Screen::width(); }
int Camera::pixelHeight() const { return targetTexture_ ? targetTexture_->height() : Screen::height(); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }
// The orthographic size is half the visible height in world units: size 5 on 720 pixels gives 720
// / 10 = 72 pixels per unit.
float Camera::pixelsPerUnit() const { return pixelHeight() / (2 * orthographicSize_); }

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 p = transform()->position();
    const float ppu = pixelsPerUnit();
    // With the camera at x = 2, 72 pixels per unit and 1280 pixels across, world x = 3 lands at 72
    // + 640 = 712. z stays in world units, relative to the camera.
    return {(world.x - p.x) * ppu + pixelWidth() / 2.0f, (world.y - p.y) * ppu + pixelHeight() / 2.0f, world.z - p.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const Vec3 p = transform()->position();
    const float ppu = pixelsPerUnit();
    return {(screen.x - pixelWidth() / 2.0f) / ppu + p.x, (screen.y - pixelHeight() / 2.0f) / ppu + p.y, p.z + screen.z};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    const Vec3 s = WorldToScreenPoint(world);
    return {s.x / pixelWidth(), s.y / pixelHeight(), s.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
    return ScreenToWorldPoint({v.x * pixelWidth(), v.y * pixelHeight(), v.z});
}

void Camera::OnEnable() {
    auto& list = Runtime::Get().Service<CameraList>().cameras;
    list.push_back(Ref<Camera>(this));
}

void Camera::OnDisable() {
    auto& list = Runtime::Get().Service<CameraList>().cameras;
    // Handles whose camera is gone are dropped in the same pass.
    std::erase_if(list, [this](const Ref<Camera>& r) { return r.Get() == this || !r; });
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    Runtime* rt = Runtime::Current();
    if (!rt) return out;
    for (auto& r : rt->Service<CameraList>().cameras)
        if (Camera* c = r.Get(); c && c->isActiveAndEnabled()) out.push_back(c);
    // Stable, so cameras of equal depth stay in order of enabling, which also decides the fallback
    // in main.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
    return out;
}

Camera* Camera::main() {
    auto cams = allCameras();
    std::erase_if(cams, [](Camera* c) { return c->targetTexture() != nullptr; });
    for (Camera* c : cams)
        if (c->gameObject()->name() == "Main Camera") return c;
    // Without a match by name, the lowest depth wins.
    return cams.empty() ? nullptr : cams.front();
}

void Camera::Load(const nlohmann::json& p) {
    float size = orthographicSize_;
    props::Get(p, "orthographicSize", size);
    SetOrthographicSize(size);
    props::Get(p, "backgroundColor", backgroundColor_);
    props::Get(p, "depth", depth_);
    props::GetEnum(p, "clearFlags", clearFlags_,
                   {{"SolidColor", ClearFlags::SolidColor}, {"Depth", ClearFlags::Depth}, {"Nothing", ClearFlags::Nothing}});
    // "targetTexture": [width, height] gives the camera a picture of its own.
    if (auto* t = props::Find(p, "targetTexture")) {
        const auto size = t->get<std::vector<int>>();
        // Checked before indexing; the fields loaded above are already changed when this throws.
        if (size.size() != 2) throw std::runtime_error("targetTexture: expected [width, height]");
        targetTexture_ = std::make_shared<RenderTexture>(size[0], size[1]);
    }
}

}  // namespace engine
