#pragma once
// The orthographic 2D camera. It looks along +z; orthographicSize is half the
// height of the view in world units, the width follows the screen's aspect.
#include <memory>
#include <vector>

#include "engine/GameObject.h"

namespace engine {

class RenderTexture;

class Camera : public Behaviour {
public:
    enum class ClearFlags { SolidColor, Depth, Nothing };

    float orthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float s) { orthographicSize_ = s > 0 ? s : 0.01f; }
    Color backgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(Color c) { backgroundColor_ = c; }
    float depth() const { return depth_; }
    void SetDepth(float d) { depth_ = d; }
    ClearFlags clearFlags() const { return clearFlags_; }
    void SetClearFlags(ClearFlags f) { clearFlags_ = f; }
    bool orthographic() const { return true; }

    // With a target the camera draws into that picture before the screen is
    // drawn, and not onto the screen; its pixel size and screen points are
    // the picture's. Camera::main() never answers a camera with a target.
    const std::shared_ptr<RenderTexture>& targetTexture() const { return targetTexture_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> t) { targetTexture_ = std::move(t); }

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    // Screen pixels per world unit.
    float pixelsPerUnit() const;

    // Screen points are pixels from the bottom-left; z is the distance in
    // front of the camera.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;

    // The camera on "Main Camera" when that is enabled, else the enabled camera
    // of lowest depth; null when none.
    static Camera* main();
    // Enabled cameras by depth (drawing order).
    static std::vector<Camera*> allCameras();

    void Load(const nlohmann::json& props) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float orthographicSize_ = 5;
    Color backgroundColor_{0.19f, 0.3f, 0.47f, 1};
    float depth_ = -1;
    ClearFlags clearFlags_ = ClearFlags::SolidColor;
    std::shared_ptr<RenderTexture> targetTexture_;
};

}  // namespace engine
