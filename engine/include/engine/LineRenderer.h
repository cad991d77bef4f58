/*
 * Stores what a polyline looks like: its points, a width and colour for each end, and two flags.
 * The setters only store values, so widths and colours are taken unchecked.
 */
#pragma once
#include <vector>

#include "engine/Render.h"

namespace engine {

// A polyline through points, widths in world units from start to end.
class LineRenderer : public Renderer {
public:
    // Refers to the live list, so resizing or replacing the points can invalidate iterators into
    // it.
    const std::vector<Vec3>& positions() const { return points_; }
    int positionCount() const { return static_cast<int>(points_.size()); }
    // A negative count becomes 0 before the cast, which would turn -1 into a huge size. Growing
    // appends points at (0, 0, 0); shrinking drops the last ones.
    void SetPositionCount(int n) { points_.resize(n < 0 ? 0 : static_cast<std::size_t>(n)); }
    void SetPosition(int index, Vec3 p);
    Vec3 GetPosition(int index) const;
    // Replaces the count along with the points.
    void SetPositions(std::vector<Vec3> p) { points_ = std::move(p); }

    float startWidth() const { return startWidth_; }
    void SetStartWidth(float w) { startWidth_ = w; }
    float endWidth() const { return endWidth_; }
    void SetEndWidth(float w) { endWidth_ = w; }
    Color startColor() const { return startColor_; }
    void SetStartColor(Color c) { startColor_ = c; }
    Color endColor() const { return endColor_; }
    void SetEndColor(Color c) { endColor_ = c; }
    // Both ends at once.
    Color color() const { return startColor_; }
    void SetColor(Color c) { startColor_ = endColor_ = c; }
    bool useWorldSpace() const { return useWorldSpace_; }
    void SetUseWorldSpace(bool w) { useWorldSpace_ = w; }
    bool loop() const { return loop_; }
    void SetLoop(bool l) { loop_ = l; }

    void Draw(DrawContext& ctx) override;
    void Load(const nlohmann::json& props) override;

private:
    std::vector<Vec3> points_;
    float startWidth_ = 0.1f, endWidth_ = 0.1f;
    Color startColor_{1, 1, 1, 1}, endColor_{1, 1, 1, 1};
    bool useWorldSpace_ = true;
    bool loop_ = false;
};

}  // namespace engine
