#pragma once
// Input of the current frame: the mouse (which is also touch 0), keys by code
// or name, and typed text. The input system (one per runtime) takes raw events
// from the window back end or from injection and applies them when the next
// frame begins, so every Update of a frame sees the same state. A press and
// its release never land in the same frame: GetMouseButtonDown is always seen.
//
// Screen points are pixels with (0,0) at the bottom-left and y going up.
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/Math.h"

namespace engine {

class Runtime;
class GameObject;

enum class KeyCode {
    None,
    Backspace, Tab, Return, Escape, Space, Delete, Insert, Home, End, PageUp, PageDown,
    UpArrow, DownArrow, RightArrow, LeftArrow,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position, deltaPosition;
    float deltaTime = 0;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // Buttons: 0 left (touch 0), 1 right, 2 middle.
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vec3 mousePosition();
    static bool mousePresent();

    // The left button as touch 0: one touch while it is held and on the frame
    // it is released.
    static int touchCount();
    static Touch GetTouch(int index);  // throws std::out_of_range past touchCount()
    static bool touchSupported() { return true; }

    // Escape is the phone's back key.
    static bool GetKeyDown(KeyCode k);
    static bool GetKey(KeyCode k);
    static bool GetKeyUp(KeyCode k);
    // By name: "Escape", "A", "F1", "Return", "Space", "Alpha1", "UpArrow", or
    // the lower-case forms "escape", "a", "f1", "enter", "up", "1" (any case).
    static bool GetKeyDown(std::string_view name) { return GetKeyDown(KeyFromName(name)); }
    static bool GetKey(std::string_view name) { return GetKey(KeyFromName(name)); }
    static bool GetKeyUp(std::string_view name) { return GetKeyUp(KeyFromName(name)); }
    static bool anyKey();
    static bool anyKeyDown();
    // Text typed this frame (UTF-8).
    static const std::string& inputString();

    // Throws std::invalid_argument for an unknown name.
    static KeyCode KeyFromName(std::string_view name);
    static const char* KeyName(KeyCode k);
};

// The per-runtime state behind Input; the back end and Automation feed it.
class InputSystem {
public:
    explicit InputSystem(Runtime& rt);
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    static InputSystem& Get();

    void QueueMouseMove(Vec2 screen);
    void QueueMouseButton(int button, bool down, Vec2 screen);
    void QueueKey(KeyCode key, bool down);
    void QueueText(std::string utf8);
    // Lets go of every button and key (the window lost focus).
    void QueueReleaseAll();
    bool queueEmpty() const { return queue_.empty(); }

    // State of the current frame.
    bool button(int b) const { return b >= 0 && b < 3 && held_[b]; }
    bool buttonDown(int b) const { return b >= 0 && b < 3 && down_[b]; }
    bool buttonUp(int b) const { return b >= 0 && b < 3 && up_[b]; }
    Vec2 position() const { return position_; }
    Vec2 delta() const { return delta_; }
    bool mousePresent() const { return mousePresent_; }
    bool key(KeyCode k) const { return keyHeld_[Index(k)]; }
    bool keyDown(KeyCode k) const { return keyDown_[Index(k)]; }
    bool keyUp(KeyCode k) const { return keyUp_[Index(k)]; }
    bool anyKey() const;
    bool anyKeyDown() const;
    const std::string& text() const { return text_; }
    Vec2 pressPosition() const { return pressPosition_; }

private:
    struct Event {
        enum Kind { Move, Button, Key, Text, ReleaseAll } kind;
        int code = 0;
        bool down = false;
        Vec2 pos;
        std::string text;
    };
    static std::size_t Index(KeyCode k) { return static_cast<std::size_t>(k); }
    void BeginFrame();

    Runtime& rt_;
    std::uint64_t hook_ = 0;
    std::deque<Event> queue_;
    bool held_[3]{}, down_[3]{}, up_[3]{};
    static constexpr std::size_t kKeys = static_cast<std::size_t>(KeyCode::Count);
    bool keyHeld_[kKeys]{}, keyDown_[kKeys]{}, keyUp_[kKeys]{};
    Vec2 position_, lastPosition_, delta_, pressPosition_;
    bool mousePresent_ = false;
    std::string text_;
};

class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Scripted input for tests and automation. Press, Move, Release, KeyDown and
// KeyUp queue an event for the next frame and return; the others run frames of
// the current runtime themselves (one per step) and return when done.
class Automation {
public:
    static void Press(Vec2 screenPoint);
    static void Move(Vec2 screenPoint);
    static void Release(Vec2 screenPoint);
    static void KeyDown(const std::string& name);
    static void KeyUp(const std::string& name);

    // Press, a frame, release, a frame.
    static void Tap(Vec2 screenPoint);
    // Press at `from`, `frames` frames of movement to `to`, release there.
    static void Drag(Vec2 from, Vec2 to, int frames = 10);
    // Taps the screen centre of the UI object at `path` ("Canvas/Panel/Play",
    // or a bare name found anywhere) through the event system. Throws
    // AutomationError naming the path when the object is missing, hidden
    // (inactive), not interactable, has nothing that takes a click, or is
    // covered by another target at that point, or when the event system is off.
    static void Click(const std::string& path);
    // Key down, a frame, key up, a frame. Throws std::invalid_argument for an
    // unknown key name.
    static void Key(const std::string& name);
    // Types text into the focused input field, in one frame.
    static void Type(const std::string& text);

    // Screen point of the centre of a UI object's rect (or of a world object's
    // position through the main camera).
    static Vec2 ScreenCenterOf(const GameObject* go);
};

}  // namespace engine
