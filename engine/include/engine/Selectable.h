/*
 * Turns pointer, drag and typed input into the state of on-screen controls and tells listeners
 * when a value changes. Selectable holds what the controls share: the interactable flag, whether
 * the pointer is inside or down, and the graphic to tint; the others derive from it and add a
 * value or a click. Load takes the properties with object paths as plain text, and Awake turns
 * those paths into references, so the order is Load, then Awake, then use. Controls with a value
 * each have a private Set with a notify flag, which separates a change that calls listeners from a
 * silent one.
 */
#pragma once
// Controls: buttons, toggles, sliders, scrollbars and input fields.
//
// Properties that name other objects ("targetGraphic", "content", ...) are
// paths from the control's own object: "Handle", "Background/Checkmark", or
// "../Sibling" to go up first. They are resolved when the control awakes.
#include <string>
#include <vector>

#include "engine/Delegate.h"
#include "engine/EventSystem.h"
#include "engine/Graphic.h"
#include "engine/RectTransform.h"

namespace engine {

class RectTransform;

// Channels run from 0 to 1. By default pressed and disabled share the same grey, 0.78, and differ
// only in alpha: 1 against 0.5.
struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    enum class Transition { None, ColorTint };

    // The control's own flag alone. It can be true while a canvas group above blocks the control,
    // so a check before acting on input needs IsInteractable.
    bool interactable() const { return interactable_; }
    // Only stores the flag; neither the tint nor the pointer state is touched in this call.
    void SetInteractable(bool on) { interactable_ = on; }
    // Its own flag and every canvas group above (up to one that ignores its
    // parents) allow interaction.
    bool IsInteractable() const;
    Graphic* targetGraphic() const { return targetGraphic_.Get(); }
    void SetTargetGraphic(Graphic* g) { targetGraphic_ = Ref<Graphic>(g); }
    Transition transition = Transition::ColorTint;
    ColorBlock colors;

    bool isPointerInside() const { return inside_; }
    bool isPointerDown() const { return down_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;

    // The subclasses override this too, and the interactable flag and target path are private
    // here, so an override has to call this one for the shared properties to be read. The same
    // goes for Awake.
    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void OnDisable() override;
    void LateUpdate() override;
    // Finds an object by a path from this one ("" is this object).
    GameObject* Resolve(const std::string& path) const;
    template <class T>
    T* ResolveComponent(const std::string& path) const {
        // A path that finds no object gives null without a component lookup; an empty path looks
        // on the control's own object.
        GameObject* go = Resolve(path);
        return go ? go->GetComponent<T>() : nullptr;
    }

private:
    void ApplyTint();
    bool interactable_ = true;
    // Private and without setters, so a subclass that overrides a pointer handler, as Slider does
    // with OnPointerDown, can keep these right only by calling Selectable's version.
    bool inside_ = false, down_ = false;
    Ref<Graphic> targetGraphic_;
    std::string targetGraphicPath_;
    // An empty path is valid and means this object, so an empty targetGraphicPath_ cannot stand
    // for "no path given"; this flag tells the two apart.
    bool hasTargetPath_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    // Called on a click while the button is active and interactable; each
    // listener runs guarded, so one that throws does not stop the others.
    Delegate<> onClick;
    void OnPointerClick(PointerEventData& e) override;
    // Clicks in code, with the same checks.
    void Press();
};

// ToggleGroup and Toggle refer to each other, so one name has to be declared ahead.
class Toggle;

class ToggleGroup : public Behaviour {
public:
    bool allowSwitchOff = false;
    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);
    void NotifyToggleOn(Toggle* t, bool sendCallback = true);
    bool AnyTogglesOn() const;
    void SetAllTogglesOff(bool sendCallback = true);
    void Load(const nlohmann::json& props) override;

private:
    std::vector<Ref<Toggle>> toggles_;
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    bool isOn() const { return isOn_; }
    // Sends onValueChanged when the value changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Delegate<bool> onValueChanged;
    // Shown while on.
    Graphic* graphic() const { return graphic_.Get(); }
    void SetGraphic(Graphic* g);
    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* g);

    void OnPointerClick(PointerEventData& e) override;
    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // Lets the group call Set directly, whose notify flag corresponds to the sendCallback argument
    // of the group's own methods.
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    void ShowGraphic();
    // A toggle that nothing has set yet counts as on.
    bool isOn_ = true;
    Ref<Graphic> graphic_;
    Ref<ToggleGroup> group_;
    std::string graphicPath_, groupPath_;
};

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float value() const { return value_; }
    void SetValue(float v);
    // Lets a listener of onValueChanged write back a corrected value without being called again
    // for it.
    void SetValueWithoutNotify(float v);
    float minValue() const { return minValue_; }
    void SetMinValue(float v);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool w);
    float normalizedValue() const;
    void SetNormalizedValue(float n);
    // A plain field: assigning it runs no code, so the fill and handle do not move by the
    // assignment itself.
    Direction direction = Direction::LeftToRight;
    Delegate<float> onValueChanged;
    RectTransform* fillRect() const { return fillRect_.Get(); }
    void SetFillRect(RectTransform* r);
    RectTransform* handleRect() const { return handleRect_.Get(); }
    void SetHandleRect(RectTransform* r);

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    // Without the threshold a drag needs no minimum travel, so the handle follows even small
    // movements.
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    void Set(float v, bool notify);
    float Clamp(float v) const;
    void UpdateVisuals();
    void UpdateFromPointer(const PointerEventData& e);
    float value_ = 0, minValue_ = 0, maxValue_ = 1;
    bool wholeNumbers_ = false;
    Ref<RectTransform> fillRect_, handleRect_;
    std::string fillPath_, handlePath_;
};

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
public:
    // A separate type from Slider::Direction despite the same names; one does not convert to the
    // other.
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // Size of the handle as a fraction of the bar.
    float size() const { return size_; }
    void SetSize(float s);
    int numberOfSteps() const { return steps_; }
    // Leaves value_ as it is, so a value set earlier is not moved onto a step here.
    void SetNumberOfSteps(int n) { steps_ = n; }
    Direction direction = Direction::LeftToRight;
    Delegate<float> onValueChanged;
    RectTransform* handleRect() const { return handleRect_.Get(); }
    void SetHandleRect(RectTransform* r);

    // Unlike Slider, this class has no OnPointerDown of its own, so a press without a drag gets
    // only Selectable's handling.
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    bool vertical() const { return direction == Direction::BottomToTop || direction == Direction::TopToBottom; }
    // Together with vertical() this tells the four directions apart: LeftToRight is neither,
    // RightToLeft only reversed, BottomToTop only vertical, TopToBottom both.
    bool reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
    // The default handle covers a fifth of the bar, which leaves 0.8 of its length to travel.
    float value_ = 0, size_ = 0.2f;
    int steps_ = 0;
    Vec2 grabOffset_;
    Ref<RectTransform> handleRect_;
    std::string handlePath_;
};

class Text;

// Single-line text entry. Clicking focuses it; typed text goes in (up to
// characterLimit characters, 0 meaning no limit), Backspace removes the last
// character, Return or a press elsewhere ends the edit.
class InputField : public Selectable, public IPointerClickHandler, public ISelectHandler, public IDeselectHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password };

    const std::string& text() const { return text_; }
    // Sends onValueChanged when the text changes; cut to characterLimit.
    void SetText(const std::string& t);
    void SetTextWithoutNotify(const std::string& t);
    int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int n);
    // Assigning this does not re-check the text already held.
    ContentType contentType = ContentType::Standard;
    // Listeners get a reference, so one that keeps the text after the call needs its own copy.
    Delegate<const std::string&> onValueChanged;
    Delegate<const std::string&> onEndEdit;
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();
    Text* textComponent() const { return textComponent_.Get(); }
    Graphic* placeholder() const { return placeholder_.Get(); }

    void OnPointerClick(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void Load(const nlohmann::json& props) override;

protected:
    void Awake() override;
    // Selectable does its frame work in LateUpdate, so overriding Update does not replace it.
    void Update() override;

private:
    // Works on its own copy of the text, so cutting it to characterLimit leaves the caller's
    // string whole.
    void Set(std::string t, bool notify);
    std::string Filter(const std::string& typed) const;
    void Show();
    std::string text_;
    int characterLimit_ = 0;
    bool focused_ = false;
    Ref<Text> textComponent_;
    Ref<Graphic> placeholder_;
    // Unlike the other controls' paths these do not start empty: children named "Text" and
    // "Placeholder" are the defaults.
    std::string textPath_ = "Text", placeholderPath_ = "Placeholder";
};

}  // namespace engine
