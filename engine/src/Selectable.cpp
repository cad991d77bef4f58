/*
 * Runs the interactive UI controls: a shared base that tints a graphic by pointer state, and on
 * top of it a button, toggles with groups, a slider, a scrollbar and a text field. Load copies
 * JSON values and keeps references to other objects as paths; Awake has to run after it, since
 * that is where the paths become Refs and the first visuals are set. User input and public setters
 * of the value controls meet in a Set method, which brings the value into its legal form, stores
 * it, updates the visuals and then calls listeners. An unchanged value calls no listener.
 * Listeners are run through Runtime::Guard with the event name and the component.
 */
#include "engine/Selectable.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Props.h"
#include "TextEngine.h"
#include "UIInternal.h"
#include "engine/Canvas.h"
#include "engine/Input.h"
#include "engine/RectTransform.h"
#include "engine/Runtime.h"

namespace engine {
namespace {

// Scales alpha along with the colour channels and does not clamp, so a multiplier of 2 turns a
// channel of 0.8 into 1.6.
Color Mul(Color a, float k) { return {a.r * k, a.g * k, a.b * k, a.a * k}; }

void LoadColors(const nlohmann::json& p, ColorBlock& c) {
    auto* v = props::Find(p, "colors");
    if (!v) return;
    props::Get(*v, "normalColor", c.normalColor);
    props::Get(*v, "highlightedColor", c.highlightedColor);
    props::Get(*v, "pressedColor", c.pressedColor);
    props::Get(*v, "selectedColor", c.selectedColor);
    props::Get(*v, "disabledColor", c.disabledColor);
    props::Get(*v, "colorMultiplier", c.colorMultiplier);
    props::Get(*v, "fadeDuration", c.fadeDuration);
}

}  // namespace

// ---- Selectable -----------------------------------------------------------------------

GameObject* Selectable::Resolve(const std::string& path) const { return ui::ResolvePath(gameObject(), path); }

// Walks from this object up to the root and lets an enabled CanvasGroup on the way veto
// interaction. The component's own enabled state plays no part here, so callers that act on input
// test isActiveAndEnabled as well.
bool Selectable::IsInteractable() const {
    if (!interactable_) return false;
    for (Transform* t = transform(); t; t = t->parent()) {
        bool stop = false;
        for (auto& c : t->gameObject()->components())
            if (c->Is(Component::kCanvasGroup))
                if (auto* g = static_cast<CanvasGroup*>(c.get()); g->enabled()) {
                    // The veto comes before the group's ignoreParentGroups counts, so a
                    // non-interactable group blocks even if it ignores its parents.
                    if (!g->interactable()) return false;
                    // Only remembered at this point: other groups on the same object still get
                    // their say before the walk ends. An interactable group that ignores its
                    // parents thus shields the control from a blocked group higher up.
                    stop = stop || g->ignoreParentGroups();
                }
        if (stop) break;
    }
    return true;
}

void Selectable::Awake() {
    // A path that was given but is empty means no target at all. Only when the key was absent and
    // no graphic has been set does the control tint the Graphic on its own object.
    if (hasTargetPath_) {
        targetGraphic_ = Ref<Graphic>(targetGraphicPath_.empty() ? nullptr : ResolveComponent<Graphic>(targetGraphicPath_));
    } else if (!targetGraphic_) {
        targetGraphic_ = Ref<Graphic>(GetComponent<Graphic>());
    }
    ApplyTint();
}

void Selectable::OnDisable() {
    // A control disabled under the pointer may not see the matching up or exit event; without this
    // reset it could come back looking pressed or highlighted.
    inside_ = down_ = false;
    ApplyTint();
}

// Interactability can change without an event reaching this control, for example when a parent
// CanvasGroup is switched, so the tint is worked out again here.
void Selectable::LateUpdate() { ApplyTint(); }

// Picks one colour by priority: disabled, then pressed, then highlighted, then normal. A control
// held down while the pointer slides off it keeps the pressed colour until the button is released.
void Selectable::ApplyTint() {
    Graphic* g = targetGraphic_.Get();
    if (!g || transition != Transition::ColorTint) return;
    Color c = colors.normalColor;
    if (!IsInteractable()) c = colors.disabledColor;
    else if (down_) c = colors.pressedColor;
    else if (inside_) c = colors.highlightedColor;
    g->CrossFadeColor(Mul(c, colors.colorMultiplier), colors.fadeDuration, true, true);
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    down_ = true;
    ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    down_ = false;
    ApplyTint();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    inside_ = true;
    ApplyTint();
}

void Selectable::OnPointerExit(PointerEventData&) {
    inside_ = false;
    ApplyTint();
}

void Selectable::Load(const nlohmann::json& p) {
    props::Get(p, "interactable", interactable_);
    props::GetEnum(p, "transition", transition, {{"None", Transition::None}, {"ColorTint", Transition::ColorTint}});
    LoadColors(p, colors);
    // The presence of the key matters, not just its text, because Awake treats an empty path
    // differently from a missing one. A value that is not a string makes get throw.
    if (auto* t = props::Find(p, "targetGraphic")) {
        hasTargetPath_ = true;
        targetGraphicPath_ = t->get<std::string>();
    }
    bool en = true;
    props::Get(p, "enabled", en);
    // Only an explicit false calls SetEnabled; otherwise the enabled state is left as it was.
    if (!en) SetEnabled(false);
}

// ---- Button ---------------------------------------------------------------------------

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}

void Button::Press() {
    // Tested here rather than in the click handler, so a call from code obeys the same conditions
    // as a click.
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    Runtime& rt = Runtime::Get();
    onClick.InvokeEach([&](auto&& fn) { rt.Guard("onClick", this, fn); });
}

// ---- Toggle and ToggleGroup ------------------------------------------------------------

void Toggle::Awake() {
    Selectable::Awake();
    if (!graphicPath_.empty()) graphic_ = Ref<Graphic>(ResolveComponent<Graphic>(graphicPath_));
    // SetGroup registers only if the toggle is already active and enabled; otherwise OnEnable does
    // it. Passing through both is harmless because RegisterToggle skips duplicates.
    if (!groupPath_.empty()) SetGroup(ResolveComponent<ToggleGroup>(groupPath_));
    ShowGraphic();
}

void Toggle::OnEnable() {
    if (ToggleGroup* g = group_.Get()) {
        g->RegisterToggle(this);
        // A toggle that arrives switched on turns the others in the group off without callbacks.
        // If two members start on, the one enabled later stays on.
        if (isOn_) g->NotifyToggleOn(this, false);
    }
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
    if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(this);
}

void Toggle::SetGraphic(Graphic* g) {
    graphic_ = Ref<Graphic>(g);
    ShowGraphic();
}

void Toggle::SetGroup(ToggleGroup* g) {
    // Leaving the old group first keeps the toggle from being listed in two groups, where either
    // could switch it off.
    if (ToggleGroup* old = group_.Get()) old->UnregisterToggle(this);
    group_ = Ref<ToggleGroup>(g);
    if (g && isActiveAndEnabled()) {
        g->RegisterToggle(this);
        // Unlike enabling, moving a switched-on toggle into a group does tell the listeners of the
        // toggles it turns off.
        if (isOn_) g->NotifyToggleOn(this, true);
    }
}

// Shows or hides the mark by fading its alpha, so the graphic itself stays enabled.
void Toggle::ShowGraphic() {
    if (Graphic* g = graphic_.Get()) g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f);
}

// Changes the state under the group's rules. When switching on, the other members go off and their
// listeners run before this toggle's own.
void Toggle::Set(bool on, bool notify) {
    if (isOn_ == on) return;
    // Stored before the group is asked, because AnyTogglesOn must see the new state. If the only
    // lit toggle is clicked, it becomes false here, the group finds none on, and it is set back to
    // true.
    isOn_ = on;
    // An inactive or disabled toggle is not bound by the group and can be switched freely.
    if (ToggleGroup* g = group_.Get(); g && isActiveAndEnabled()) {
        if (on) g->NotifyToggleOn(this, notify);
        else if (!g->AnyTogglesOn() && !g->allowSwitchOff) isOn_ = true;  // the group keeps one on
    }
    ShowGraphic();
    // The comparison fails when the group put the toggle back on, so a refused switch-off reaches
    // no listener.
    if (notify && isOn_ == on) {
        Runtime& rt = Runtime::Get();
        onValueChanged.InvokeEach([&](auto&& fn) { rt.Guard("onValueChanged", this, fn); }, isOn_);
    }
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Toggle::Load(const nlohmann::json& p) {
    Selectable::Load(p);
    // Written straight to the field: no callback runs and no group is told until the toggle joins
    // one.
    props::Get(p, "isOn", isOn_);
    props::Get(p, "graphic", graphicPath_);
    props::Get(p, "group", groupPath_);
}

void ToggleGroup::RegisterToggle(Toggle* t) {
    for (auto& r : toggles_)
        if (r.Get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
    // Also sweeps out references that have become empty, so the list does not keep growing with
    // them.
    std::erase_if(toggles_, [t](const Ref<Toggle>& r) { return r.Get() == t || !r; });
}

// Switches off every other lit member. It writes isOn_ directly instead of calling Set, which
// would apply the group's keep-one-on rule again.
void ToggleGroup::NotifyToggleOn(Toggle* on, bool sendCallback) {
    // Listeners called below may register or unregister toggles, which would invalidate iterators
    // into toggles_; the loop therefore runs over a copy.
    auto list = toggles_;
    for (auto& r : list)
        if (Toggle* t = r.Get(); t && t != on && t->isOn()) {
            t->isOn_ = false;
            t->ShowGraphic();
            if (sendCallback) {
                Runtime& rt = Runtime::Get();
                t->onValueChanged.InvokeEach([&](auto&& fn) { rt.Guard("onValueChanged", t, fn); }, false);
            }
        }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& r : toggles_)
        if (Toggle* t = r.Get(); t && t->isOn()) return true;
    return false;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = allowSwitchOff;
    // Lifted for the length of the loop, or Set would turn the last lit toggle back on. Listeners
    // that run meanwhile see the value true.
    allowSwitchOff = true;
    auto list = toggles_;
    for (auto& r : list)
        if (Toggle* t = r.Get()) {
            if (sendCallback) t->SetIsOn(false);
            else t->SetIsOnWithoutNotify(false);
        }
    allowSwitchOff = old;
}

void ToggleGroup::Load(const nlohmann::json& p) { props::Get(p, "allowSwitchOff", allowSwitchOff); }

// ---- Slider ---------------------------------------------------------------------------

float Slider::Clamp(float v) const {
    // The bounds are sorted because std::clamp requires low <= high, while a slider may have its
    // minimum above its maximum. With 10 and 0 as bounds, 12 becomes 10.
    v = std::clamp(v, std::min(minValue_, maxValue_), std::max(minValue_, maxValue_));
    if (wholeNumbers_) v = std::round(v);
    return v;
}

void Slider::Set(float v, bool notify) {
    v = Clamp(v);
    // The visuals are refreshed even for an equal value, since the range may have moved. At value
    // 3, changing 0..10 to 1..10 leaves the value alone but moves the normalized position from 0.3
    // to about 0.22.
    if (v == value_) {
        UpdateVisuals();
        return;
    }
    value_ = v;
    UpdateVisuals();
    if (notify) {
        Runtime& rt = Runtime::Get();
        onValueChanged.InvokeEach([&](auto&& fn) { rt.Guard("onValueChanged", this, fn); }, value_);
    }
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }
// Passing the current value through Set again pulls it into the new range, and listeners hear of
// it only if it changes: with value 3, a minimum of 5 gives 5 and a callback.
void Slider::SetMinValue(float v) {
    minValue_ = v;
    Set(value_, true);
}
void Slider::SetMaxValue(float v) {
    maxValue_ = v;
    Set(value_, true);
}
void Slider::SetWholeNumbers(bool w) {
    wholeNumbers_ = w;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero below; it counts as position 0. A minimum above the
    // maximum still works: for 10..0, value 8 gives -2 / -10 = 0.2.
    if (maxValue_ == minValue_) return 0;
    return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float n) { SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(n, 0.0f, 1.0f)); }

void Slider::SetFillRect(RectTransform* r) {
    fillRect_ = Ref<RectTransform>(r);
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* r) {
    handleRect_ = Ref<RectTransform>(r);
    UpdateVisuals();
}

// Positions the parts through their anchors, as fractions of their parent, and stretches them
// fully across the other axis. At n = 0.25 the fill spans 0 to 0.25, or 0.75 to 1 when reversed.
void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    const int axis = vertical ? 1 : 0;
    if (RectTransform* f = fillRect_.Get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        if (reversed) (axis == 0 ? mn.x : mn.y) = 1 - n;
        else (axis == 0 ? mx.x : mx.y) = n;
        f->SetAnchorMin(mn);
        f->SetAnchorMax(mx);
    }
    if (RectTransform* h = handleRect_.Get()) {
        Vec2 mn{0, 0}, mx{1, 1};
        // Both anchors get the same point along the axis, so the handle is placed there and not
        // stretched.
        const float at = reversed ? 1 - n : n;
        (axis == 0 ? mn.x : mn.y) = at;
        (axis == 0 ? mx.x : mx.y) = at;
        h->SetAnchorMin(mn);
        h->SetAnchorMax(mx);
    }
}

void Slider::UpdateFromPointer(const PointerEventData& e) {
    // The area the handle (or fill) moves in, else the slider itself.
    RectTransform* area = nullptr;
    if (RectTransform* h = handleRect_.Get()) area = dynamic_cast<RectTransform*>(h->parent());
    if (!area)
        if (RectTransform* f = fillRect_.Get()) area = dynamic_cast<RectTransform*>(f->parent());
    if (!area) area = dynamic_cast<RectTransform*>(transform());
    if (!area) return;
    Vec2 local;
    // If the pointer cannot be mapped into the area, the value stays as it is.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera(), local)) return;
    const Rect r = area->rect();
    const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    // Subtracting the rectangle's origin makes the result independent of where local zero lies.
    // With r.x = -50 and width 200, local x = 0 gives 0.25, which a reversed slider turns into
    // 0.75. An area without extent gives 0.
    float n = vertical ? (r.height > 0 ? (local.y - r.y) / r.height : 0) : (r.width > 0 ? (local.x - r.x) / r.width : 0);
    n = std::clamp(n, 0.0f, 1.0f);
    SetNormalizedValue(reversed ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    // The base handler runs first, so the pressed state is tracked even when the checks here stop
    // the value from moving.
    if (!isActiveAndEnabled() || !IsInteractable() || e.button != PointerEventData::InputButton::Left) return;
    UpdateFromPointer(e);
}

void Slider::OnDrag(PointerEventData& e) {
    if (!isActiveAndEnabled() || !IsInteractable() || e.button != PointerEventData::InputButton::Left) return;
    UpdateFromPointer(e);
}

void Slider::Awake() {
    Selectable::Awake();
    if (!fillPath_.empty()) fillRect_ = Ref<RectTransform>(dynamic_cast<RectTransform*>(Resolve(fillPath_) ? Resolve(fillPath_)->transform() : nullptr));
    if (!handlePath_.empty())
        handleRect_ = Ref<RectTransform>(dynamic_cast<RectTransform*>(Resolve(handlePath_) ? Resolve(handlePath_)->transform() : nullptr));
    UpdateVisuals();
}

void Slider::Load(const nlohmann::json& p) {
    Selectable::Load(p);
    props::Get(p, "minValue", minValue_);
    props::Get(p, "maxValue", maxValue_);
    props::Get(p, "wholeNumbers", wholeNumbers_);
    props::GetEnum(p, "direction", direction,
                   {{"LeftToRight", Direction::LeftToRight}, {"RightToLeft", Direction::RightToLeft},
                    {"BottomToTop", Direction::BottomToTop}, {"TopToBottom", Direction::TopToBottom}});
    // Read after the range and wholeNumbers so that Clamp works with the loaded settings. The
    // field is set directly and no listener is called.
    float v = value_;
    props::Get(p, "value", v);
    value_ = Clamp(v);
    props::Get(p, "fillRect", fillPath_);
    props::Get(p, "handleRect", handlePath_);
}

// ---- Scrollbar --------------------------------------------------------------------------

void Scrollbar::Set(float v, bool notify) {
    v = std::clamp(v, 0.0f, 1.0f);
    // Snaps to evenly spaced stops, the ends included. With 5 steps, 0.3 * 4 = 1.2 rounds to 1 and
    // gives 0.25. One step or fewer means continuous movement, which also avoids dividing by zero.
    if (steps_ > 1) v = std::round(v * (steps_ - 1)) / (steps_ - 1);
    if (v == value_) {
        UpdateVisuals();
        return;
    }
    value_ = v;
    UpdateVisuals();
    if (notify) {
        Runtime& rt = Runtime::Get();
        onValueChanged.InvokeEach([&](auto&& fn) { rt.Guard("onValueChanged", this, fn); }, value_);
    }
}

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }
void Scrollbar::SetSize(float s) {
    size_ = std::clamp(s, 0.0f, 1.0f);
    UpdateVisuals();
}
void Scrollbar::SetHandleRect(RectTransform* r) {
    handleRect_ = Ref<RectTransform>(r);
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* h = handleRect_.Get();
    if (!h) return;
    const int axis = vertical() ? 1 : 0;
    // The handle covers size_ of the track and the value moves it through the remaining 1 - size_.
    // Value 0.5 with size 0.2 spans 0.4 to 0.6.
    float mnA = value_ * (1 - size_), mxA = mnA + size_;
    if (reversed()) {
        // Mirrors the span from the far end: value 0.25 with size 0.2 covers 0.2 to 0.4 normally
        // and 0.6 to 0.8 reversed.
        mnA = 1 - value_ * (1 - size_) - size_;
        mxA = mnA + size_;
    }
    Vec2 mn{0, 0}, mx{1, 1};
    (axis == 0 ? mn.x : mn.y) = mnA;
    (axis == 0 ? mx.x : mx.y) = mxA;
    h->SetAnchorMin(mn);
    h->SetAnchorMax(mx);
}

// Remembers where on the handle the pointer took hold, relative to its centre, so the handle does
// not jump when OnDrag starts. A press outside the handle leaves the offset at zero, and the
// handle then centres on the pointer.
void Scrollbar::OnBeginDrag(PointerEventData& e) {
    grabOffset_ = {};
    RectTransform* h = handleRect_.Get();
    // The press position is used because the pointer may have moved on by the time the drag
    // begins.
    if (h && RectTransformUtility::RectangleContainsScreenPoint(h, e.pressPosition, e.pressEventCamera())) {
        Vec2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(h, e.pressPosition, e.pressEventCamera(), local))
            grabOffset_ = local - h->rect().center();
    }
}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (!isActiveAndEnabled() || !IsInteractable() || e.button != PointerEventData::InputButton::Left) return;
    RectTransform* h = handleRect_.Get();
    auto* area = h ? dynamic_cast<RectTransform*>(h->parent()) : dynamic_cast<RectTransform*>(transform());
    if (!area) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(area, e.position, e.pressEventCamera(), local)) return;
    const Rect r = area->rect();
    // Distance from the area's minimum corner to where the handle's centre should be.
    const Vec2 p = local - grabOffset_ - r.min();
    const float len = vertical() ? r.height : r.width;
    const float along = vertical() ? p.y : p.x;
    const float room = len * (1 - size_);
    // A handle that fills the track, or a track without length, leaves nowhere to move and would
    // make the division below fail.
    if (room <= 0) return;
    // Half a handle is taken off because the centre can only travel between those margins. For
    // length 200, size 0.2 and centre at 100, (100 - 20) / 160 = 0.5. Results past the ends are
    // clamped in Set.
    float v = (along - len * size_ / 2) / room;
    if (reversed()) v = 1 - v;
    SetValue(v);
}

void Scrollbar::Awake() {
    Selectable::Awake();
    if (!handlePath_.empty())
        if (GameObject* go = Resolve(handlePath_)) handleRect_ = Ref<RectTransform>(dynamic_cast<RectTransform*>(go->transform()));
    UpdateVisuals();
}

void Scrollbar::Load(const nlohmann::json& p) {
    Selectable::Load(p);
    props::GetEnum(p, "direction", direction,
                   {{"LeftToRight", Direction::LeftToRight}, {"RightToLeft", Direction::RightToLeft},
                    {"BottomToTop", Direction::BottomToTop}, {"TopToBottom", Direction::TopToBottom}});
    props::Get(p, "value", value_);
    // The loaded value bypasses Set, so its range has to be enforced here.
    value_ = std::clamp(value_, 0.0f, 1.0f);
    props::Get(p, "size", size_);
    size_ = std::clamp(size_, 0.0f, 1.0f);
    props::Get(p, "numberOfSteps", steps_);
    props::Get(p, "handleRect", handlePath_);
}

// ---- InputField -------------------------------------------------------------------------

std::string InputField::Filter(const std::string& typed) const {
    std::string out;
    for (char32_t c : DecodeUtf8(typed)) {
        // Control characters arrive in the input string too; Backspace and Return are handled as
        // keys in Update and must not end up in the text.
        if (c < 0x20 || c == 0x7f) continue;
        bool ok = true;
        switch (contentType) {
            case ContentType::IntegerNumber:
                // A minus is accepted only as the first character of an empty field: typing "-5"
                // gives "-5", while "5-" gives "5".
                ok = (c >= U'0' && c <= U'9') || (c == U'-' && text_.empty() && out.empty());
                break;
            case ContentType::DecimalNumber:
                // Both the existing text and the characters accepted so far are searched for a
                // point, so pasting "1.2.3" at once into an empty field still yields "1.23".
                ok = (c >= U'0' && c <= U'9') || (c == U'-' && text_.empty() && out.empty()) ||
                     (c == U'.' && text_.find('.') == std::string::npos && out.find('.') == std::string::npos);
                break;
            case ContentType::Alphanumeric:
                // Letters outside ASCII, such as accented ones, are dropped.
                ok = (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
                break;
            default: break;
        }
        if (ok) out += EncodeUtf8(c);
    }
    return out;
}

// Applies the length limit but not the content filter, so text set from code may hold characters
// that typing would not allow.
void InputField::Set(std::string t, bool notify) {
    if (characterLimit_ > 0) {
        auto cps = DecodeUtf8(t);
        // The limit counts code points, not bytes, so a cut never splits a multi-byte character.
        // With limit 3, "añbc" becomes "añb", which is four bytes.
        if (cps.size() > static_cast<std::size_t>(characterLimit_)) {
            std::string cut;
            for (std::size_t i = 0; i < static_cast<std::size_t>(characterLimit_); ++i) cut += EncodeUtf8(cps[i]);
            t = cut;
        }
    }
    // Compared after the cut, so typing into a full field changes nothing and calls no listener.
    if (t == text_) {
        Show();
        return;
    }
    text_ = std::move(t);
    Show();
    if (notify) {
        Runtime& rt = Runtime::Get();
        onValueChanged.InvokeEach([&](auto&& fn) { rt.Guard("onValueChanged", this, fn); }, text_);
    }
}

void InputField::SetText(const std::string& t) { Set(t, true); }
void InputField::SetTextWithoutNotify(const std::string& t) { Set(t, false); }

void InputField::SetCharacterLimit(int n) {
    // Negative limits become 0, which means no limit. The Set that follows shortens text that is
    // now too long and reports the change.
    characterLimit_ = std::max(0, n);
    Set(text_, true);
}

void InputField::Show() {
    if (Text* t = textComponent_.Get()) {
        // Only the display is masked, with one asterisk per character; text_ and the listeners
        // keep the real text.
        if (contentType == ContentType::Password) t->SetText(std::string(Utf8Length(text_), '*'));
        else t->SetText(text_);
    }
    if (Graphic* p = placeholder_.Get()) p->SetEnabled(text_.empty());
}

void InputField::ActivateInputField() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    focused_ = true;
    // When the call comes from OnSelect and this object is already the selected one, it is not
    // selected again.
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() != gameObject())
        es->SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
    // Several paths end an edit, so this check lets onEndEdit fire once per focus. The flag is
    // cleared before the listeners run, which keeps a nested call from firing it again.
    if (!focused_) return;
    focused_ = false;
    Runtime& rt = Runtime::Get();
    onEndEdit.InvokeEach([&](auto&& fn) { rt.Guard("onEndEdit", this, fn); }, text_);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }
void InputField::OnSelect(BaseEventData&) { ActivateInputField(); }
void InputField::OnDeselect(BaseEventData&) { DeactivateInputField(); }

void InputField::Update() {
    if (!focused_) return;
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    // Backspace and typed characters are gathered in a copy and applied together, so one frame
    // causes at most one change callback: "abc" with Backspace and "d" becomes "abd".
    std::string t = text_;
    if (Input::GetKeyDown(KeyCode::Backspace)) {
        // Decoding first removes a whole code point, where dropping one byte could leave broken
        // UTF-8.
        auto cps = DecodeUtf8(t);
        if (!cps.empty()) cps.pop_back();
        t.clear();
        for (char32_t c : cps) t += EncodeUtf8(c);
    }
    const std::string typed = Filter(Input::inputString());
    if (!typed.empty()) t += typed;
    if (t != text_) Set(t, true);
    // Handled after the text change, so onEndEdit receives what was typed in the same frame.
    if (Input::GetKeyDown(KeyCode::Return)) {
        DeactivateInputField();
        // An onEndEdit listener may have selected another object, and that selection must stay.
        // Deselecting this one can lead back to DeactivateInputField, which then returns at once.
        if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
            es->SetSelectedGameObject(nullptr);
    }
}

void InputField::Awake() {
    Selectable::Awake();
    if (GameObject* go = Resolve(textPath_)) textComponent_ = Ref<Text>(go->GetComponent<Text>());
    if (GameObject* go = Resolve(placeholderPath_)) placeholder_ = Ref<Graphic>(go->GetComponent<Graphic>());
    Show();
}

void InputField::Load(const nlohmann::json& p) {
    Selectable::Load(p);
    props::Get(p, "text", text_);
    props::Get(p, "characterLimit", characterLimit_);
    props::GetEnum(p, "contentType", contentType,
                   {{"Standard", ContentType::Standard}, {"IntegerNumber", ContentType::IntegerNumber},
                    {"DecimalNumber", ContentType::DecimalNumber}, {"Alphanumeric", ContentType::Alphanumeric},
                    {"Password", ContentType::Password}});
    props::Get(p, "textComponent", textPath_);
    props::Get(p, "placeholder", placeholderPath_);
}

}  // namespace engine
