#include "engine/Camera.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Props.h"
#include "engine/Runtime.h"
#include "engine/Screen.h"

namespace engine {
namespace {

struct CameraList {
    explicit CameraList(Runtime&) {}
    std::vector<Ref<Camera>> cameras;  // enabled, in order of enabling
};

}  // namespace

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }
float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }
float Camera::pixelsPerUnit() const { return Screen::height() / (2 * orthographicSize_); }

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    const Vec3 p = transform()->position();
    const float ppu = pixelsPerUnit();
    return {(world.x - p.x) * ppu + Screen::width() / 2.0f, (world.y - p.y) * ppu + Screen::height() / 2.0f, world.z - p.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    const Vec3 p = transform()->position();
    const float ppu = pixelsPerUnit();
    return {(screen.x - Screen::width() / 2.0f) / ppu + p.x, (screen.y - Screen::height() / 2.0f) / ppu + p.y, p.z + screen.z};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    const Vec3 s = WorldToScreenPoint(world);
    return {s.x / Screen::width(), s.y / Screen::height(), s.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
    return ScreenToWorldPoint({v.x * Screen::width(), v.y * Screen::height(), v.z});
}

void Camera::OnEnable() {
    auto& list = Runtime::Get().Service<CameraList>().cameras;
    list.push_back(Ref<Camera>(this));
}

void Camera::OnDisable() {
    auto& list = Runtime::Get().Service<CameraList>().cameras;
    std::erase_if(list, [this](const Ref<Camera>& r) { return r.Get() == this || !r; });
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    Runtime* rt = Runtime::Current();
    if (!rt) return out;
    for (auto& r : rt->Service<CameraList>().cameras)
        if (Camera* c = r.Get(); c && c->isActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
    return out;
}

Camera* Camera::main() {
    auto cams = allCameras();
    for (Camera* c : cams)
        if (c->gameObject()->name() == "Main Camera") return c;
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
}

}  // namespace engine
