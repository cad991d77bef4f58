/*
 * Feeds simulated pointer, key and text input to the engine and checks both ways it comes out: as
 * state polled in Update, and as clicks, value changes and text on UI widgets. Queued input takes
 * effect only when a frame is stepped, so the tests queue, step and then compare what a probe
 * noted. Some Automation calls step frames themselves, and those are followed directly by the
 * checks. Probes are cleared before each part, so that a comparison holds only the frames of that
 * part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIFixture.h"

using engine::Automation;
using engine::AutomationError;
using engine::Input;
using engine::KeyCode;
using engine::Vec2;

namespace {

// Writes down what Update sees of the mouse, touch 0 and two keys.
struct InputProbe : engine::Behaviour {
    // Gets one entry per Update, an empty string when nothing was seen, so the number of entries
    // is also the number of frames.
    std::vector<std::string> seen;
    void Update() override {
        std::string s;
        if (Input::GetMouseButtonDown(0)) s += "down ";
        if (Input::GetMouseButton(0)) s += "held ";
        if (Input::GetMouseButtonUp(0)) s += "up ";
        if (Input::touchCount() > 0) {
            // Indexed by the numeric value of the phase, so the order here has to follow the enum.
            static const char* const phases[] = {"began", "moved", "stationary", "ended", "canceled"};
            s += std::string("touch:") + phases[static_cast<int>(Input::GetTouch(0).phase)] + " ";
        }
        if (Input::GetKeyDown(KeyCode::Escape)) s += "back ";
        if (Input::GetKeyUp("escape")) s += "back-up ";
        if (Input::GetKeyDown("F5")) s += "f5 ";
        seen.push_back(s);
    }
};

class InputState : public testsupport::UITest {};

TEST_F(InputState, APressAndReleaseQueuedTogetherLandInSeparateFrames) {
    auto* probe = engine::GameObject::Create("Probe")->AddComponent<InputProbe>();
    // Lets the probe run its first frame, which is then cleared away and does not count below.
    rt().Step(1);
    probe->seen.clear();
    Automation::Press({10, 10});
    Automation::Release({10, 10});
    rt().Step(3);
    // Both events were queued before any step, yet the release waits for the second frame;
    // otherwise Update would miss the press. "Held" is true in the frame of the press and already
    // false in the frame of the release.
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"down held touch:began ", "up touch:ended ", ""}));
    EXPECT_EQ(Input::mousePosition().x, 10);

    probe->seen.clear();
    Automation::Press({10, 10});
    rt().Step(2);
    Automation::Move({30, 10});
    rt().Step(1);
    Automation::Release({30, 10});
    rt().Step(1);
    // The two frames after the press give "began" and then "stationary"; the move and the release
    // add one frame each.
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"down held touch:began ", "held touch:stationary ",
                                                     "held touch:moved ", "up touch:ended "}));
    rt().Step(1);
    EXPECT_EQ(Input::touchCount(), 0);
    // The ended touch was still readable in its last frame. One frame later the count is 0 and
    // index 0 is out of range.
    EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
}

TEST_F(InputState, KeysByNameAndTheBackKey) {
    auto* probe = engine::GameObject::Create("Probe")->AddComponent<InputProbe>();
    rt().Step(1);
    probe->seen.clear();
    Automation::Key("Escape");
    Automation::Key("f5");
    // No Step is needed, as Key runs the frames itself: one with the key down, one with it up. The
    // probe does not look for the release of F5, hence the empty last entry.
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"back ", "back-up ", "f5 ", ""}));

    const std::pair<const char*, KeyCode> names[] = {
        {"escape", KeyCode::Escape}, {"Return", KeyCode::Return}, {"enter", KeyCode::Return},
        {"a", KeyCode::A},           {"Z", KeyCode::Z},           {"F12", KeyCode::F12},
        {"1", KeyCode::Alpha1},      {"Alpha9", KeyCode::Alpha9}, {"up", KeyCode::UpArrow},
        {"Backspace", KeyCode::Backspace}};
    // Names match whatever their case, and one code can have several: "Return" and "enter" agree,
    // and digits go by "1" or by "Alpha9".
    for (auto& [name, code] : names) EXPECT_EQ(Input::KeyFromName(name), code) << name;
    EXPECT_THROW(Input::KeyFromName("F13"), std::invalid_argument);
    EXPECT_THROW(Automation::Key("Hyper"), std::invalid_argument);
}

class Clicking : public testsupport::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        auto* canvas = MakeCanvas();
        auto* panel = MakeRect(canvas->transform(), "Panel", {0, 0}, {400, 400});
        play = MakeButton(panel, "Play", {0, 100}, {200, 80}, &clicks);
        MakeButton(panel, "Shop", {0, -100}, {200, 80}, nullptr)->SetInteractable(false);
        auto* hidden = MakeButton(panel, "Secret", {100, 0}, {50, 50}, nullptr);
        hidden->gameObject()->SetActive(false);
        MakeRect(panel, "Plain", {-150, 0}, {50, 50})->gameObject()->AddComponent<engine::Image>();
    }
    // Gives the message of a failed click, or an empty string when the click went through.
    // Exceptions of another type are not caught and fail the test.
    std::string ClickError(const std::string& path) {
        try {
            Automation::Click(path);
        } catch (const AutomationError& e) {
            return e.what();
        }
        return "";
    }
    engine::Button* play = nullptr;
    int clicks = 0;
};

TEST_F(Clicking, ClickTapsTheButtonThroughTheEventSystem) {
    Automation::Click("Canvas/Panel/Play");
    Automation::Click("Play");  // a bare name is looked for anywhere
    EXPECT_EQ(clicks, 2);
}

TEST_F(Clicking, ClickFailsLoudlyWhenTheButtonCannotBeClicked) {
    // Each message must hold both the path and the reason, so that a failing script shows which
    // click went wrong and why.
    const std::pair<const char*, const char*> cases[] = {
        {"Canvas/Panel/Nope", "no such object"},
        {"Canvas/Panel/Secret", "hidden"},
        {"Canvas/Panel/Shop", "not interactable"},
        {"Canvas/Panel/Plain", "nothing on it takes a click"},
    };
    for (auto& [path, why] : cases) {
        const std::string err = ClickError(path);
        EXPECT_NE(err.find(path), std::string::npos) << err;
        EXPECT_NE(err.find(why), std::string::npos) << err;
    }
    // Covered by a later sibling: the click would go elsewhere, so it fails.
    auto* cover = MakeRect(play->transform()->parent(), "Cover", {0, 100}, {300, 100});
    // The image is what makes the cover a target for the pointer; a bare rect would not get in the
    // way.
    cover->gameObject()->AddComponent<engine::Image>();
    EXPECT_NE(ClickError("Canvas/Panel/Play").find("covered by ->Canvas/Panel/Cover<-"), std::string::npos);
    // Play is still covered at this point, but the message now has to name the event system being
    // off.
    engine::EventSystem::current()->SetEnabled(false);
    EXPECT_NE(ClickError("Canvas/Panel/Play").find("switched off"), std::string::npos);
    EXPECT_EQ(clicks, 0);
}

TEST_F(Clicking, TogglesSlidersAndInputFieldsAnswerClicksAndTyping) {
    auto* canvas = engine::GameObject::Find("Canvas")->transform();
    auto* t = MakeRect(canvas, "Sound", {200, 400}, {60, 60})->gameObject();
    t->AddComponent<engine::Image>();
    auto* toggle = t->AddComponent<engine::Toggle>();
    std::vector<bool> changes;
    toggle->onValueChanged.Add([&](bool on) { changes.push_back(on); });
    Automation::Click("Sound");
    Automation::Click("Sound");
    // The first change is to false because a new toggle starts switched on.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));

    auto* s = MakeRect(canvas, "Volume", {0, -300}, {200, 40})->gameObject();
    s->AddComponent<engine::Image>();
    auto* slider = s->AddComponent<engine::Slider>();
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    // The bar runs from x = -100 to 100, so x = 50 is 150 of 200 along: 0.75 * 10 = 7.5, which
    // whole numbers round to 8.
    Automation::Tap(At({50, -300}));  // three quarters along
    EXPECT_FLOAT_EQ(slider->value(), 8);

    auto* f = MakeRect(canvas, "Name", {0, -400}, {300, 60})->gameObject();
    f->AddComponent<engine::Image>();
    auto* label = MakeRect(f->transform(), "Text", {0, 0}, {300, 60})->gameObject()->AddComponent<engine::Text>();
    // The label covers the whole field, so it gives up being a target and leaves the click to the
    // field's own image.
    label->SetRaycastTarget(false);
    auto* field = f->AddComponent<engine::InputField>();
    field->SetCharacterLimit(5);
    std::string ended;
    field->onEndEdit.Add([&](const std::string& s) { ended = s; });
    Automation::Click("Name");
    EXPECT_TRUE(field->isFocused());
    Automation::Type("héllo wörld");
    // In UTF-8 "é" takes two bytes, so "héllo" is six bytes long and a limit counted in bytes
    // would have cut it to "héll".
    EXPECT_EQ(field->text(), "héllo");  // five characters, not five bytes
    EXPECT_EQ(label->text(), "héllo");
    Automation::Key("Backspace");
    Automation::Key("Return");
    // Backspace took one character off, and Return ended the edit, which reports the final text
    // and drops the focus.
    EXPECT_EQ(ended, "héll");
    EXPECT_FALSE(field->isFocused());
}

// What a keyboard sends for a typed letter is its key and its character in
// the same frame. While a field has the focus the character goes to the
// field and the keys that type read as not pressed, so no shortcut fires;
// the back key and the field's own keys still work.
struct KeyProbe : engine::Behaviour {
    std::string seen;
    void Update() override {
        // Asks for both the press and the held state, since a focused field must hide the two
        // alike. The || adds a key once per frame even when both are true.
        for (KeyCode k : {KeyCode::T, KeyCode::Q, KeyCode::Alpha2, KeyCode::Space, KeyCode::Escape, KeyCode::F5})
            if (Input::GetKeyDown(k) || Input::GetKey(k)) seen += std::string(Input::KeyName(k)) + " ";
    }
};

TEST_F(Clicking, KeysThatTypeGoToAFocusedFieldOnly) {
    auto* canvas = engine::GameObject::Find("Canvas")->transform();
    auto* f = MakeRect(canvas, "Code", {0, -400}, {300, 60})->gameObject();
    f->AddComponent<engine::Image>();
    MakeRect(f->transform(), "Text", {0, 0}, {300, 60})->gameObject()->AddComponent<engine::Text>()->SetRaycastTarget(false);
    auto* field = f->AddComponent<engine::InputField>();
    auto* probe = engine::GameObject::Create("Probe")->AddComponent<KeyProbe>();
    // Key and character are queued before the same step so that they arrive in one frame, as from
    // a real keyboard. The release gets a frame of its own, so a key that gets through is noted
    // once. An empty character stands for a key that types nothing.
    auto typeKey = [](const std::string& key, const std::string& character) {
        auto& in = engine::InputSystem::Get();
        in.QueueKey(Input::KeyFromName(key), true);
        if (!character.empty()) in.QueueText(character);
        engine::Runtime::Get().Step(1);
        in.QueueKey(Input::KeyFromName(key), false);
        engine::Runtime::Get().Step(1);
    };
    typeKey("T", "t");
    EXPECT_EQ(probe->seen, "T ") << "no field has the focus: the key is a key";
    probe->seen.clear();

    Automation::Click("Code");
    ASSERT_TRUE(field->isFocused());
    // Spelling out std::pair once fixes the element type for the braced pairs after it.
    for (auto [key, character] : {std::pair{"T", "t"}, {"Q", "q"}, {"2", "2"}, {"Space", " "}, {"F5", ""}})
        typeKey(key, character);
    EXPECT_EQ(field->text(), "tq2 ");
    EXPECT_EQ(probe->seen, "F5 ") << "only a key that types nothing gets through";
    probe->seen.clear();
    typeKey("Escape", "");
    EXPECT_EQ(probe->seen, "Escape ") << "the back key still works";

    // Once the field lets go, the letters are keys again; a hidden field
    // that kept its focus holds none of them either.
    Automation::Key("Return");
    EXPECT_FALSE(field->isFocused());
    probe->seen.clear();
    typeKey("T", "t");
    EXPECT_EQ(probe->seen, "T ");
    Automation::Click("Code");
    ASSERT_TRUE(field->isFocused());
    // Hides the field without ending the edit first, so the focus is not given up by Return as it
    // was above.
    f->SetActive(false);
    probe->seen.clear();
    typeKey("Q", "q");
    EXPECT_EQ(probe->seen, "Q ");
}

}  // namespace
