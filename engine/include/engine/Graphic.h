#pragma once
// Drawable UI elements. A Graphic sits on an object with a RectTransform
// under a Canvas and draws into its rect; drawn colour = color() times the
// tint a Selectable gives it, times the alpha of the canvas groups above it.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/Bitmap.h"
#include "engine/GameObject.h"
#include "engine/Painter.h"
#include "engine/Rect.h"
#include "engine/Sprite.h"

namespace engine {

class Camera;
class Canvas;
class Material;
class RectTransform;
class RenderTexture;

// Asked by a raycast whether a screen point hits; any component on the target
// or its parents may refuse the point.
struct ICanvasRaycastFilter {
    virtual ~ICanvasRaycastFilter() = default;
    // `eventCamera` is null for screen-overlay canvases.
    virtual bool IsRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) = 0;
    // True when everything the answer depends on besides the point calls
    // ui::NoteRaycastInput as it changes (the engine's own filters). A filter
    // that reads fields of its own or other objects leaves this false, and the
    // event system then raycasts afresh each time it is asked.
    virtual bool raycastInputsVersioned() const { return false; }
};

struct UIVertex {
    Vec3 position;  // in the graphic's rect space (canvas units)
    Color32 color{255, 255, 255, 255};
    Vec2 uv0;
};

// The mesh a graphic fills on demand.
class VertexHelper {
public:
    void Clear() {
        vertices_.clear();
        indices_.clear();
    }
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }
    void AddVert(Vec3 position, Color32 color, Vec2 uv0 = {}) { vertices_.push_back({position, color, uv0}); }
    void AddVert(const UIVertex& v) { vertices_.push_back(v); }
    // Indices that name no vertex are dropped when drawing.
    void AddTriangle(int a, int b, int c) { indices_.insert(indices_.end(), {a, b, c}); }
    void AddUIVertexQuad(const UIVertex quad[4]);
    void PopulateUIVertex(UIVertex& v, int i) const { v = vertices_.at(static_cast<std::size_t>(i)); }
    void SetUIVertex(const UIVertex& v, int i) { vertices_.at(static_cast<std::size_t>(i)) = v; }
    const std::vector<UIVertex>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

private:
    std::vector<UIVertex> vertices_;
    std::vector<int> indices_;
};

// What a graphic draws with: its rect space mapped to frame pixels.
struct GraphicDrawContext {
    Painter& painter;
    Affine2 localToTarget;
    Color color;     // final colour: color() times tint and alpha (or a shadow's colour)
    Color modulate;  // tint and alpha alone, for meshes with their own vertex colours
    bool effect = false;  // a shadow or outline copy: one flat colour
};

class Graphic : public Behaviour {
public:
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) {
        raycastTarget_ = on;
        ui::NoteRaycastInput();
    }

    // What it is drawn with besides sprite and colour; null draws it plainly
    // (Material.h).
    const std::shared_ptr<Material>& material() const { return material_; }
    void SetMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }

    RectTransform* rectTransform() const;
    // The nearest canvas above (itself included); null outside any canvas.
    Canvas* canvas() const;

    // Tint and alpha of the element's renderer, set by selectables and
    // toggles; both act at once (durations are accepted and not animated).
    void CrossFadeColor(Color target, float duration = 0, bool ignoreTimeScale = true, bool useAlpha = true);
    void CrossFadeAlpha(float alpha, float duration = 0, bool ignoreTimeScale = true);
    Color tint() const { return tint_; }
    float rendererAlpha() const { return rendererAlpha_; }

    // Asks for the mesh to be rebuilt before it is next drawn.
    void SetVerticesDirty() { meshDirty_ = true; }
    void SetAllDirty() {
        meshDirty_ = true;
        SetLayoutDirty();
    }
    // Asks for the UI tree to be laid out again (the setters of what a layout
    // reads call it themselves).
    void SetLayoutDirty();

    // Whether a screen point hits this graphic: inside its rect and accepted
    // by every raycast filter from here up (canvas groups, masks, filters).
    // Not virtual: the event system keeps its last hit while nothing this
    // reads changed; a graphic shapes its hits with ICanvasRaycastFilter.
    bool Raycast(Vec2 screenPoint, const Camera* eventCamera);

    // Draws in rect space. The default draws the mesh from OnPopulateMesh.
    virtual void DrawGraphic(GraphicDrawContext& ctx);

    void Load(const nlohmann::json& props) override;

protected:
    // Fills the mesh in rect space; the default is the rect in color().
    virtual void OnPopulateMesh(VertexHelper& vh);
    void DrawMesh(GraphicDrawContext& ctx);

    Color color_{1, 1, 1, 1};
    bool raycastTarget_ = true;

private:
    Color tint_{1, 1, 1, 1};
    float rendererAlpha_ = 1;
    std::shared_ptr<Material> material_;
    bool meshDirty_ = true;
    VertexHelper mesh_;
};

// A graphic whose mesh is set by code: vertices with colour and triangles by
// index. Hits only where a triangle is.
class MeshGraphic : public Graphic, public ICanvasRaycastFilter {
public:
    void SetMesh(std::vector<UIVertex> vertices, std::vector<int> triangles);
    bool IsRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) override;
    bool raycastInputsVersioned() const override { return true; }
    void Load(const nlohmann::json& props) override;

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    std::vector<UIVertex> vertices_;
    std::vector<int> triangles_;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
    // fillOrigin values: Horizontal Left 0, Right 1; Vertical Bottom 0, Top 1;
    // Radial90 BottomLeft 0, TopLeft 1, TopRight 2, BottomRight 3; Radial180 and
    // Radial360 Bottom 0, Left 1, Top 2, Right 3.

    const SpritePtr& sprite() const { return sprite_; }
    void SetSprite(SpritePtr s);
    void SetSprite(const std::string& path) { SetSprite(Sprite::Load(path)); }
    Type type() const { return type_; }
    void SetType(Type t);
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = f < 0 ? 0 : (f > 1 ? 1 : f); }
    bool fillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool c) { fillClockwise_ = c; }
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int o) { fillOrigin_ = o; }
    bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool p) { preserveAspect_ = p; }
    bool fillCenter() const { return fillCenter_; }
    void SetFillCenter(bool f) { fillCenter_ = f; }

    // Sizes the rect to the sprite's texels (one texel per canvas unit at 100
    // pixels per unit).
    void SetNativeSize();
    float preferredWidth() const;
    float preferredHeight() const;
    float minWidth() const;
    float minHeight() const;

    void DrawGraphic(GraphicDrawContext& ctx) override;
    void Load(const nlohmann::json& props) override;

private:
    // What the image's layout sizes depend on, to tell a sprite swap that
    // keeps them from one that changes them.
    struct SizeKey {
        bool sliced = false;
        float w = 0, h = 0, ppu = 0, left = 0, right = 0, top = 0, bottom = 0;
        bool operator==(const SizeKey&) const = default;
    };
    SizeKey Sizes() const;
    float TexelsPerUnit() const;
    void DrawSimple(GraphicDrawContext& ctx, Rect r);
    void DrawSliced(GraphicDrawContext& ctx, Rect r);
    void DrawFilled(GraphicDrawContext& ctx, Rect r);

    SpritePtr sprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    float fillAmount_ = 1;
    bool fillClockwise_ = true;
    int fillOrigin_ = 0;
    bool preserveAspect_ = false;
    bool fillCenter_ = true;
};

class RawImage : public Graphic {
public:
    const std::shared_ptr<const Texture>& texture() const { return texture_; }
    void SetTexture(std::shared_ptr<const Texture> t) { texture_ = std::move(t); }
    void SetTexture(const std::string& path) { texture_ = Texture::Load(path); }
    // Shows what a camera draws into `rt`, as of the frame's drawing; it wins
    // over a texture while set. Null shows the texture again.
    void SetRenderTexture(std::shared_ptr<RenderTexture> rt) { renderTexture_ = std::move(rt); }
    const std::shared_ptr<RenderTexture>& renderTexture() const { return renderTexture_; }
    // Normalised, (0,0) at the texture's bottom-left.
    Rect uvRect() const { return uvRect_; }
    void SetUvRect(Rect r) { uvRect_ = r; }
    void SetNativeSize();

    void DrawGraphic(GraphicDrawContext& ctx) override;
    void Load(const nlohmann::json& props) override;

private:
    std::shared_ptr<const Texture> texture_;
    std::shared_ptr<RenderTexture> renderTexture_;
    Rect uvRect_{0, 0, 1, 1};
};

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

// Text in DejaVu Sans with a CJK fallback, sizes in canvas units. Rich text
// understands <color=#rrggbb> (or #rrggbbaa, or a colour name), <b> and <i>;
// other tags show as written.
class Text : public Graphic {
public:
    enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
    enum class HorizontalWrapMode { Wrap, Overflow };
    enum class VerticalWrapMode { Truncate, Overflow };

    Text();
    ~Text() override;

    // Setters of what the text's size depends on re-measure it once, and only
    // when the value changes.
    const std::string& text() const { return text_; }
    void SetText(std::string t) {
        if (t != text_) {
            text_ = std::move(t);
            Changed();
        }
    }
    int fontSize() const { return fontSize_; }
    void SetFontSize(int s) { Put(fontSize_, s < 1 ? 1 : s); }
    TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) { alignment_ = a; }
    bool supportRichText() const { return richText_; }
    void SetSupportRichText(bool r) { Put(richText_, r); }
    FontStyle fontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle s) { Put(fontStyle_, s); }
    float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float s) { Put(lineSpacing_, s); }
    HorizontalWrapMode horizontalOverflow() const { return hOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode m) { Put(hOverflow_, m); }
    VerticalWrapMode verticalOverflow() const { return vOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode m) { vOverflow_ = m; }
    // Best fit: the text is laid out and drawn at the largest size from
    // resizeTextMaxSize down to resizeTextMinSize at which it holds in its
    // rect (see fitsRect), at resizeTextMinSize when none does. On unless a
    // template turns it off; the range is the font size down to 60 % of it
    // unless set. The preferred sizes are measured at the font size.
    bool resizeTextForBestFit() const { return bestFit_; }
    void SetResizeTextForBestFit(bool b) { Put(bestFit_, b); }
    int resizeTextMinSize() const {
        return minSize_ > 0 ? minSize_ : std::max(1, (fontSize_ * 3 + 4) / 5);
    }
    void SetResizeTextMinSize(int s) { Put(minSize_, s < 1 ? 1 : s); }
    int resizeTextMaxSize() const { return maxSize_ > 0 ? maxSize_ : fontSize_; }
    void SetResizeTextMaxSize(int s) { Put(maxSize_, s < 1 ? 1 : s); }
    // The size the text is laid out and drawn at: fontSize, or the size best
    // fit chose for the current rect.
    int fontSizeUsed() const;
    // Whether the text holds in its rect at fontSizeUsed: no line wider than
    // the rect, all its lines within the rect's height, and no word broken
    // between its letters (a language without spaces breaks anywhere).
    bool fitsRect() const;
    // The block the drawn lines fill, in the rect's local space: as wide as
    // the widest line shown, as high as the lines shown, placed by the
    // alignment (lines that overflow the rect count as shown).
    Rect drawnBounds() const;

    // Width of the longest line without wrapping, and the height of the text
    // wrapped to the current rect width, in canvas units.
    float preferredWidth() const;
    float preferredHeight() const;

    void DrawGraphic(GraphicDrawContext& ctx) override;
    void Load(const nlohmann::json& props) override;

private:
    struct Measured;  // the text's measured words and its lines at a width, at one size
    template <class T>
    void Put(T& field, T v) {
        if (field == v) return;
        field = v;
        Changed();
    }
    void Changed();
    // The text measured at `size` (fontSize, or the size best fit chose),
    // its lines wrapped at maxWidth (infinite: unwrapped).
    const Measured& Measure(float maxWidth, int size) const;
    const Measured& Measure(float maxWidth) const { return Measure(maxWidth, fontSize_); }
    float WrapWidth() const;

    mutable std::unique_ptr<Measured> measured_;  // at fontSize
    mutable std::unique_ptr<Measured> fitted_;    // at the size best fit chose, when that differs
    mutable float fitWidth_ = -1, fitHeight_ = -1;  // the rect size fitSize_ was chosen for
    mutable int fitSize_ = 0;
    std::string text_;
    int fontSize_ = 14;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool richText_ = true;
    FontStyle fontStyle_ = FontStyle::Normal;
    float lineSpacing_ = 1;
    HorizontalWrapMode hOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode vOverflow_ = VerticalWrapMode::Truncate;
    bool bestFit_ = true;
    int minSize_ = 0;  // 0: 60 % of the font size
    int maxSize_ = 0;  // 0: the font size
};

// A copy of the graphic drawn behind it, offset by effectDistance (canvas
// units) in effectColor.
class Shadow : public Behaviour {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1, -1};
    bool useGraphicAlpha = true;
    void Load(const nlohmann::json& props) override;
};

// Four copies, at (±x, ±y) of effectDistance.
class Outline : public Shadow {};

// Alpha, interactability and raycast blocking for a whole subtree.
class CanvasGroup : public Behaviour, public ICanvasRaycastFilter {
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a); }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool i) { interactable_ = i; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool b) {
        blocksRaycasts_ = b;
        ui::NoteRaycastInput();
    }
    // Groups above this one stop counting.
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool i) {
        ignoreParentGroups_ = i;
        ui::NoteRaycastInput();
    }

    bool IsRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) override;
    bool raycastInputsVersioned() const override { return true; }
    void Load(const nlohmann::json& props) override;

private:
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
    bool ignoreParentGroups_ = false;
};

// Children show, and take touches, only inside this object's rect; a turned
// rect clips to the upright screen box around it, for drawing and touches alike.
class Mask : public Behaviour, public ICanvasRaycastFilter {
public:
    bool showMaskGraphic = true;
    bool IsRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) override;
    bool raycastInputsVersioned() const override { return true; }
    void Load(const nlohmann::json& props) override;
};

class RectMask2D : public Behaviour, public ICanvasRaycastFilter {
public:
    bool IsRaycastLocationValid(Vec2 screenPoint, const Camera* eventCamera) override;
    bool raycastInputsVersioned() const override { return true; }
};

}  // namespace engine
