/*
 * Drives the window manager from the outside: a test writes window templates, opens them by name,
 * advances frames and then reads statuses, active flags, layer stacks and the lists of open and
 * hidden windows. An opened window goes on the stack of its layer and pauses the one it covers
 * there; a closed one leaves the stack, is deactivated and is kept hidden, so that a later open of
 * that name can take it again. Rules that depend on the layer or on animated closing run as
 * parameterised suites. Time matters throughout: state that settles with a frame is read after a
 * step, while the trimming test fills the cache before a frame can pass.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "WindowFixture.h"
#include "engine/Input.h"
#include "engine/Resources.h"
#include "framework/FrameworkServices.h"

namespace {

using Status = UIWindowBase::WindowStatus;

// Adds nothing to the fixture; gtest takes the suite name from the fixture class, so these tests
// are grouped under a name of their own.
class UIManagerTest : public WindowTest {};

// The strings label failure messages and are also written into window templates as the layer, so
// they have to be spellings the template loader understands.
const char* LayerName(UIType t) {
    switch (t) {
        case UIType::GameUI: return "GameUI";
        case UIType::Fixed: return "Fixed";
        case UIType::Normal: return "Normal";
        case UIType::TopBar: return "TopBar";
        case UIType::PopUp: return "PopUp";
    }
    // Reached only for a value outside the cases above. Leaving out a default lets a compiler warn
    // when an enumerator has no case here.
    return "";
}

}  // namespace

// ---- the UI root -------------------------------------------------------------------

TEST_F(UIManagerTest, RootComesFromItsTemplateWithTheLayerParentsAndSurvivesSceneChanges) {
    // The second scene holds no objects, so whatever is alive after it loads was carried over.
    WriteFile(assetsDir_ / "Scenes" / "Other.json", R"({"objects": []})");
    rt().RegisterScene("Other");
    WriteWindow("A");

    engine::GameObject* root = UIManager::UIRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "UIManager");
    EXPECT_TRUE(root->dontDestroyOnLoad());
    for (UIType t : {UIType::GameUI, UIType::Fixed, UIType::Normal, UIType::TopBar, UIType::PopUp})
        EXPECT_NE(LayerParent(t), nullptr) << LayerName(t);
    EXPECT_NE(UIManager::GetCamera(), nullptr);
    EXPECT_EQ(UIManager::GetCameraNames(), (std::vector<std::string>{"DefaultUI"}));
    // Setting up the root and its layers must not have logged anything under this prefix.
    EXPECT_FALSE(log_->Contains("UILayerManager :"));

    TestWindow* a = Open("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->transform()->parent(), LayerParent(UIType::Normal));
    rt().LoadSceneNow("Other");
    // The same pointer is required, not merely a non-null one: a root built again after the load
    // would have lost window A, which is checked next.
    EXPECT_EQ(UIManager::UIRoot(), root);
    EXPECT_EQ(UIManager::GetUI("A"), a);
    EXPECT_TRUE(a->gameObject()->activeInHierarchy());
}

TEST_F(UIManagerTest, ARootAlreadyInTheSceneIsTaken) {
    // The copy has to exist before UIRoot is called, because that call is expected to adopt a root
    // it finds instead of making a second one.
    auto* own = engine::Instantiate(engine::Resources::LoadPrefab("UI/UIManager"), nullptr, false);
    EXPECT_EQ(UIManager::UIRoot(), own);
}

TEST_F(UIManagerTest, CameraRecordLookUps) {
    UILayerManager* layers = UIManager::s_UILayerManager();
    // Comparing addresses requires both keys to lead to one and the same record, not to two
    // records with equal contents.
    EXPECT_EQ(&layers->GetUICameraDataByKey(""), &layers->GetUICameraDataByKey("DefaultUI"));
    try {
        layers->GetUICameraDataByKey("Nope");
        // FAIL records the failure and returns from the test, so the handler below is there for
        // the exception of the look-up itself.
        FAIL() << "an unknown key must throw";
    } catch (const UIException& e) {
        EXPECT_STREQ(e.what(), "Dont Find UILayerData by Nope");
    }
}

// ---- open, cover, close and restore --------------------------------------------------

struct CoverCase {
    // The window on lower is opened first and the one on upper second. The anim flag applies to
    // closing the upper window; neither open depends on it.
    UIType lower, upper;
    bool anim;
};

class CoverAndRestore : public UIManagerTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(CoverAndRestore, TheWindowBelowPausesOnlyInItsOwnLayerAndComesBackWhenTheCoverCloses) {
    const CoverCase c = GetParam();
    WriteWindow("Lower", LayerName(c.lower));
    WriteWindow("Upper", LayerName(c.upper));
    TestWindow* lower = Open("Lower");
    rt().Step(1);
    ASSERT_EQ(lower->windowStatus, Status::Open);
    TestWindow* upper = Open("Upper");
    rt().Step(1);
    // Stacks are kept per layer, so a window is covered only by one on its own layer. Normal over
    // Normal takes the lower window to Pause and inactive, then back to Open; Normal under PopUp
    // leaves it Open and active all the way through.
    const bool sameLayer = c.lower == c.upper;

    EXPECT_EQ(lower->windowStatus, sameLayer ? Status::Pause : Status::Open);
    EXPECT_EQ(lower->gameObject()->activeSelf(), !sameLayer);
    EXPECT_EQ(upper->windowStatus, Status::Open);
    EXPECT_EQ(UIManager::s_UIStackManager()->GetLastUI(c.upper), upper);

    UIManager::CloseUIWindow(upper, c.anim);
    rt().Step(1);
    EXPECT_EQ(upper->windowStatus, Status::Close);
    EXPECT_FALSE(upper->gameObject()->activeSelf());
    // Closing does not destroy: the instance moves to the hidden list of its name, and GetUI,
    // which answers for open windows, no longer finds it.
    EXPECT_EQ(UIManager::GetHideUIs("Upper"), (std::vector<UIWindowBase*>{upper}));
    EXPECT_EQ(UIManager::GetUI("Upper"), nullptr);
    // With or without animation, the covered window is back.
    EXPECT_EQ(lower->windowStatus, Status::Open);
    EXPECT_TRUE(lower->gameObject()->activeSelf());
    EXPECT_EQ(UIManager::s_UIStackManager()->GetLastUI(c.lower), lower);
    // On a shared layer the check above already shows lower on top again. On separate layers upper
    // was the single entry of its stack, which must now be empty.
    if (!sameLayer) {
        EXPECT_EQ(UIManager::s_UIStackManager()->GetLastUI(c.upper), nullptr);
    }
}

// The first six rows share a layer and expect a pause; the last three mix Normal and PopUp in both
// orders and expect the lower window to be left alone. GameUI cannot take part, since opening a
// window there throws.
INSTANTIATE_TEST_SUITE_P(Layers, CoverAndRestore,
                         ::testing::Values(CoverCase{UIType::Normal, UIType::Normal, true},
                                           CoverCase{UIType::Normal, UIType::Normal, false},
                                           CoverCase{UIType::PopUp, UIType::PopUp, true},
                                           CoverCase{UIType::PopUp, UIType::PopUp, false},
                                           CoverCase{UIType::Fixed, UIType::Fixed, false},
                                           CoverCase{UIType::TopBar, UIType::TopBar, true},
                                           CoverCase{UIType::Normal, UIType::PopUp, true},
                                           CoverCase{UIType::Normal, UIType::PopUp, false},
                                           CoverCase{UIType::PopUp, UIType::Normal, false}));

// The parameter says whether the windows are closed with their exit animation.
class CloseBelowTop : public UIManagerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseBelowTop, ClosingALowerWindowTakesThatWindowOffTheStackNotTheTop) {
    const bool anim = GetParam();
    WriteWindow("A");
    WriteWindow("B");
    WriteWindow("C");
    TestWindow* a = Open("A");
    TestWindow* b = Open("B");
    TestWindow* c = Open("C");
    rt().Step(1);
    // Entries come in opening order, the name followed by the instance id, so the first instance
    // of each of the three names ends in 0.
    EXPECT_EQ(StackNames(UIType::Normal), (std::vector<std::string>{"A0", "B0", "C0"}));

    // B sits in the middle. Popping the top would leave A0 and B0; the expected A0 and C0 show
    // that the entry is found by its window.
    UIManager::CloseUIWindow(b, anim);
    rt().Step(1);
    EXPECT_EQ(StackNames(UIType::Normal), (std::vector<std::string>{"A0", "C0"}));
    EXPECT_EQ(c->windowStatus, Status::Open);
    // A stays paused because C still covers it. Taking B out from between them must not bring A
    // back; that happens once C closes below.
    EXPECT_EQ(a->windowStatus, Status::Pause);

    UIManager::CloseUIWindow(c, anim);
    rt().Step(1);
    EXPECT_EQ(StackNames(UIType::Normal), (std::vector<std::string>{"A0"}));
    EXPECT_EQ(a->windowStatus, Status::Open);
    EXPECT_EQ(b->windowStatus, Status::Close);
    EXPECT_FALSE(b->gameObject()->activeSelf());
}

// Bool() yields false and true, so the stack rule holds for immediate and for animated closing.
INSTANTIATE_TEST_SUITE_P(AnimOrNot, CloseBelowTop, ::testing::Bool());

TEST_F(UIManagerTest, AnimatedCloseFinishesWhenTheExitAnimationDoes) {
    WriteWindow("A");
    WriteWindow("B");
    TestWindow* a = Open("A");
    TestWindow* b = Open("B");
    rt().Step(1);
    // Set after B has finished entering, so that the delay stretches the exit animation alone.
    b->animDelay = 0.5f;
    std::vector<std::string> heard;
    UIManager::CloseUIWindow(b, true, [&](UIWindowBase* w, const ObjectArray& args) {
        // The args are the ones handed to CloseUIWindow below, here one "!", which makes the entry
        // "B!". any_cast needs the exact stored type, so the caller wraps the literal in
        // std::string; a bare literal would be stored as a const char*.
        heard.push_back(w->UIName() + std::any_cast<std::string>(args.at(0)));
    }, {std::string("!")});
    // B stops counting as open as soon as the close starts, although it is still active and still
    // covers A until the animation is over.
    EXPECT_EQ(b->windowStatus, Status::CloseAnim);
    EXPECT_EQ(UIManager::GetUI("B"), nullptr);
    // 0.3 s falls short of the 0.5 s delay; the second 0.3 s brings the total to 0.6 s and passes
    // it.
    Seconds(0.3f);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(a->windowStatus, Status::Pause);
    EXPECT_TRUE(b->gameObject()->activeSelf());
    Seconds(0.3f);
    EXPECT_EQ(heard, (std::vector<std::string>{"B!"}));
    EXPECT_EQ(b->windowStatus, Status::Close);
    EXPECT_EQ(a->windowStatus, Status::Open);
    // OnClose has to be the last hook recorded, after the exit animation and not before it.
    EXPECT_EQ(b->calls.back(), "OnClose");
}

TEST_F(UIManagerTest, OpenCallbackRunsWhenTheEnterAnimationCompletes) {
    WriteWindow("A");
    Open("A");
    rt().Step(1);
    // The first open and close put an instance into the cache, where its delay can be set before
    // the open under test. A fresh instance would have started its enter animation before the test
    // could reach it.
    UIManager::CloseUIWindow("A", false);
    auto* cached = UIManager::GetHideUIs("A").at(0);
    static_cast<TestWindow*>(cached)->animDelay = 0.25f;
    int called = 0;
    UIManager::OpenUIWindow("A", [&](UIWindowBase*, const ObjectArray&) { ++called; });
    // Reading the status through the cached pointer also requires that the open reused this
    // instance.
    EXPECT_EQ(cached->windowStatus, Status::OpenAnim);
    // 0.2 s is still inside the 0.25 s delay; with the next 0.1 s it has passed.
    Seconds(0.2f);
    EXPECT_EQ(called, 0);
    Seconds(0.1f);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(cached->windowStatus, Status::Open);
}

// The enter animation runs on the runner: the pause that hides the window
// under a cover leaves it running, and its end leaves the status to the pause.
TEST_F(UIManagerTest, AnEnterAnimationThatWaitsCompletesUnderACoveringWindow) {
    WriteWindow("A");
    WriteWindow("B");
    Open("A");
    rt().Step(1);
    UIManager::CloseUIWindow("A", false);
    auto* a = static_cast<TestWindow*>(UIManager::GetHideUIs("A").at(0));
    a->animDelay = 0.25f;
    int called = 0;
    UIManager::OpenUIWindow("A", [&](UIWindowBase*, const ObjectArray&) { ++called; });
    // A is covered about 0.1 s into its 0.25 s delay, so the animation has to end during the later
    // wait, while A is inactive.
    Seconds(0.1f);
    TestWindow* b = Open("B");
    rt().Step(1);
    // Stops here unless the cover really hid A; otherwise the callback count would say nothing
    // about a hidden window.
    ASSERT_FALSE(a->gameObject()->activeSelf());
    Seconds(0.25f);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(a->windowStatus, Status::Pause);

    // A plays its enter animation again when B closes. Without the delay that animation is over
    // within the single step below.
    a->animDelay = 0;
    UIManager::CloseUIWindow(b, false);
    rt().Step(1);
    EXPECT_EQ(a->windowStatus, Status::Open);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    // The return of A repeats the animation but not the callback, which belonged to the original
    // open.
    EXPECT_EQ(called, 1);
}

TEST_F(UIManagerTest, AnAnimationEndsWithItsWindowOrLeavesAClosedWindowClosed) {
    WriteWindow("A");
    Open("A");
    rt().Step(1);
    UIManager::CloseUIWindow("A", false);
    auto* a = static_cast<TestWindow*>(UIManager::GetHideUIs("A").at(0));
    a->animDelay = 0.25f;
    int called = 0;
    // One callback object serves both opens and counts into the same variable, so the second half
    // of the test starts from 1.
    const UICallBack count = [&](UIWindowBase*, const ObjectArray&) { ++called; };

    // Closed at once while entering: the late end tells its caller, and the
    // window stays closed.
    UIManager::OpenUIWindow("A", count);
    Seconds(0.1f);
    UIManager::CloseUIWindow(a, false);
    Seconds(0.25f);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(a->windowStatus, Status::Close);
    EXPECT_FALSE(a->gameObject()->activeSelf());

    // Destroyed while entering: the animation goes with it.
    UIManager::OpenUIWindow("A", count);
    Seconds(0.1f);
    UIManager::DestroyAllUI();
    Seconds(0.25f);
    // More than the 0.25 s delay has passed since the second open, so an animation that had
    // outlived its window would have raised this to 2.
    EXPECT_EQ(called, 1);
}

// ---- windows of one name -------------------------------------------------------------

TEST_F(UIManagerTest, TheTopOfNormalIsNotOpenedTwiceButAnotherInstanceIsWhenItIsCovered) {
    WriteWindow("A");
    WriteWindow("B");
    TestWindow* a = Open("A");
    // A refused open returns null and adds no instance, so callers have to be ready for null here.
    EXPECT_EQ(UIManager::OpenUIWindow("A"), nullptr);
    EXPECT_EQ(UIManager::GetOpenUIs("A").size(), 1u);
    Open("B");
    // With B on top, A is no longer the top of Normal, and the request makes a second instance
    // while the first stays paused underneath.
    TestWindow* second = Open("A");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, a);
    // Ids are counted per name and end the event key, giving A0 and A1. The look-up by name finds
    // the newer instance, while the event key still picks out the older one.
    EXPECT_EQ(a->m_UIID, 0);
    EXPECT_EQ(second->m_UIID, 1);
    EXPECT_EQ(second->UIEventKey(), "A1");
    EXPECT_EQ(UIManager::GetUI("A"), second);
    EXPECT_EQ(UIManager::GetUIWindowByEventKey("A0"), a);
}

TEST_F(UIManagerTest, IdsOfOneNameAndTheirReuse) {
    WriteWindow("P", "PopUp");
    TestWindow* p0 = Open("P");
    TestWindow* p1 = Open("P");  // only Normal refuses its own top
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p0->m_UIID, 0);
    EXPECT_EQ(p1->m_UIID, 1);

    // The closed first one is reused with its id.
    UIManager::CloseUIWindow(p0, false);
    EXPECT_EQ(Open("P"), p0);
    EXPECT_EQ(p0->m_UIID, 0);
    EXPECT_EQ(p0->calls.front(), "OnInit");
    // Taking a window from the cache must not initialise it again, so OnInit is recorded once over
    // both of its openings.
    EXPECT_EQ(std::count(p0->calls.begin(), p0->calls.end(), "OnInit"), 1);

    // A new one skips the ids in use: one other open (id 1), so 1 is tried, then 2.
    UIManager::CloseUIWindow(p0, false);
    // Destroying the closed window empties the cache for this name, which forces the next open to
    // build an instance.
    UIManager::DestroyUI(p0);
    TestWindow* p2 = Open("P");
    ASSERT_NE(p2, p0);
    EXPECT_EQ(p2->m_UIID, 2);
}

// ---- cache trimming ------------------------------------------------------------------

TEST_F(UIManagerTest, ThreeCachedNamesPerLayerStay) {
    // The first letter picks the layer: P and Q go to PopUp, A to D to Normal.
    for (const char* n : {"A", "B", "C", "D", "P", "Q"}) WriteWindow(n, n[0] >= 'P' ? "PopUp" : "Normal");
    // Closed windows of other layers do not count against Normal's three.
    for (const char* n : {"A", "B", "C", "P", "Q"}) {
        Open(n);
        UIManager::CloseUIWindow(n, false);
    }
    // D stays open and so does not count as cached. Normal then holds A, B and C hidden, exactly
    // the three that may stay, and PopUp holds P and Q.
    Open("D");
    Seconds(0.25f);
    for (const char* n : {"A", "B", "C", "P", "Q"}) EXPECT_EQ(UIManager::GetHideUIs(n).size(), 1u) << n;
    EXPECT_FALSE(log_->Contains("UIManager DestroyUI"));
}

TEST_F(UIManagerTest, FiveCachedNamesLoseTheTwoPlacedFirst) {
    for (const char* n : {"A", "B", "C", "D", "E", "F"}) WriteWindow(n);
    // Opened and closed within one frame, so no trim has run yet.
    for (const char* n : {"A", "B", "C", "D", "E"}) {
        Open(n);
        UIManager::CloseUIWindow(n, false);
    }
    Open("F");
    // The order of children under the layer parent is the order of placement. Five names are
    // cached and three may stay, so the two placed first, A and B, have to go; the asserts confirm
    // that starting order.
    engine::Transform* parent = LayerParent(UIType::Normal);
    ASSERT_EQ(parent->GetChild(0)->gameObject()->name(), "A");
    ASSERT_EQ(parent->GetChild(1)->gameObject()->name(), "B");
    Seconds(0.25f);
    for (const char* n : {"A", "B"}) EXPECT_TRUE(UIManager::GetHideUIs(n).empty()) << n;
    for (const char* n : {"C", "D", "E"}) EXPECT_EQ(UIManager::GetHideUIs(n).size(), 1u) << n;
    EXPECT_TRUE(log_->Contains("UIManager DestroyUI A"));
    EXPECT_TRUE(log_->Contains("UIManager DestroyUI B"));
    EXPECT_EQ(engine::GameObject::Find("UIManager/DefaultUI/Canvas/Normal/A"), nullptr);
}

// ---- closing and destroying all ------------------------------------------------------

class CloseAll : public UIManagerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseAll, ClosesEveryOpenWindowOfEveryNameAndLayer) {
    WriteWindow("A");
    WriteWindow("B");
    WriteWindow("P", "PopUp");
    // Normal ends up as A0, B0, A1 and PopUp holds P alone. Two instances of A make sure that
    // closing does not stop at one window per name.
    TestWindow* a0 = Open("A");
    TestWindow* b = Open("B");
    TestWindow* a1 = Open("A");
    TestWindow* p = Open("P");
    rt().Step(1);
    // Counts the OnShow calls recorded so far. The numbers taken before closing are compared
    // afterwards, where a rise would mean a covered window had been shown again.
    const auto shown = [](TestWindow* w) { return std::count(w->calls.begin(), w->calls.end(), "OnShow"); };
    const auto a0Shown = shown(a0), bShown = shown(b);

    UIManager::CloseAllUI(GetParam());
    rt().Step(2);
    // The covered windows are not brought back only to be closed.
    EXPECT_EQ(shown(a0), a0Shown);
    EXPECT_EQ(shown(b), bShown);
    for (const char* n : {"A", "B", "P"}) EXPECT_TRUE(UIManager::GetOpenUIs(n).empty()) << n;
    // Both instances of A are kept, so the hidden list of a name holds more than one window.
    EXPECT_EQ(UIManager::GetHideUIs("A").size(), 2u);
    for (TestWindow* w : {a0, b, a1, p}) {
        EXPECT_EQ(w->windowStatus, Status::Close);
        EXPECT_FALSE(w->gameObject()->activeSelf());
    }
    EXPECT_TRUE(StackNames(UIType::Normal).empty());
    EXPECT_TRUE(StackNames(UIType::PopUp).empty());
    EXPECT_FALSE(UIManager::IsHasUIShowing());
    EXPECT_EQ(UIManager::GetNormalUICount(), 0);
}

INSTANTIATE_TEST_SUITE_P(AnimOrNot, CloseAll, ::testing::Bool());

TEST_F(UIManagerTest, DestroyAllUIDestroysOpenAndCachedWindowsAndEmptiesTheStacks) {
    WriteWindow("A");
    WriteWindow("B");
    // A Ref turns false once its object is gone, which lets the test ask about the windows after
    // they are destroyed; a raw pointer could not be asked.
    engine::Ref<TestWindow> a(Open("A"));
    engine::Ref<TestWindow> b(Open("B"));
    UIManager::CloseUIWindow("B", false);
    std::vector<std::string> destroyed;
    // The listener writes to a local vector through a reference, so the handle is kept to
    // unregister it before the test ends.
    const auto h = UISystemEvent::RegisterAllUIEvent(UIEvent::OnWindowDestroy, [&](UIWindowBase* w, const ObjectArray&) {
        destroyed.push_back(w->UIName());
    });

    UIManager::DestroyAllUI();
    // A is still open and B is cached, and the open one is reported first.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"A", "B"}));
    // Destruction is completed by a later frame: the window can still be read here, and the
    // references turn false after the step below.
    EXPECT_EQ(a->calls.back(), "OnUIDestroy");
    EXPECT_EQ(UIManager::GetUI("A"), nullptr);
    EXPECT_TRUE(UIManager::GetHideUIs("B").empty());
    EXPECT_EQ(UIManager::s_UIStackManager()->GetLastUI(UIType::Normal), nullptr);
    rt().Step(1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);

    // Opening again makes a fresh window.
    TestWindow* again = Open("A");
    ASSERT_NE(again, nullptr);
    // No instance of A is left to hold an id, so counting starts at 0 again.
    EXPECT_EQ(again->m_UIID, 0);
    UISystemEvent::RemoveAllUIEvent(UIEvent::OnWindowDestroy, h);
}

// ---- misuse ----------------------------------------------------------------------------

TEST_F(UIManagerTest, GetLastUIOnGameUIThrowsAndAnEmptyLayerGivesNull) {
    UIStackManager* stack = UIManager::s_UIStackManager();
    try {
        stack->GetLastUI(UIType::GameUI);
        FAIL() << "GameUI has no stack";
    } catch (const UIException& e) {
        EXPECT_STREQ(e.what(), "CloseLastUIWindow does not support GameUI");
    }
    // For the four layers that have a stack, null is the ordinary answer when it is empty; the
    // exception belongs to GameUI alone.
    for (UIType t : {UIType::Fixed, UIType::Normal, UIType::TopBar, UIType::PopUp})
        EXPECT_EQ(stack->GetLastUI(t), nullptr) << LayerName(t);

    // A GameUI window cannot be opened; it stays cached and hidden.
    WriteWindow("G", "GameUI");
    EXPECT_THROW(UIManager::OpenUIWindow("G"), UIException);
    // An assert, because the next line indexes the first element.
    ASSERT_EQ(UIManager::GetHideUIs("G").size(), 1u);
    EXPECT_FALSE(UIManager::GetHideUIs("G")[0]->gameObject()->activeSelf());
    EXPECT_EQ(UIManager::GetUI("G"), nullptr);
}

TEST_F(UIManagerTest, MisuseIsReportedWithItsTexts) {
    WriteWindow("A");
    // Closing by name when nothing of that name is open logs an error and returns. Closing by
    // pointer a window that is no longer open throws instead, as the next block shows, so the two
    // kinds of call fail differently.
    UIManager::CloseUIWindow("A", true);
    EXPECT_TRUE(log_->Contains("CloseUIWindow Error UI ->A<-  not Exist!"));

    TestWindow* a = Open("A");
    UIManager::CloseUIWindow(a, false);
    try {
        UIManager::CloseUIWindow(a, false);
        FAIL() << "a closed window cannot be closed again";
    } catch (const UIException& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("UIManager: RemoveUI error dont find UI: ->A<-  ")) << e.what();
    }
    EXPECT_THROW(UIManager::CloseUIWindow(static_cast<UIWindowBase*>(nullptr), false), UIException);
    // No template of this name was written. That ends in an exception, unlike the null returned
    // for a refused second open.
    EXPECT_THROW(UIManager::OpenUIWindow("Missing"), std::runtime_error);
}

TEST_F(UIManagerTest, HookFailuresAreLoggedAndTheWindowStaysConsistent) {
    WriteWindow("A");
    WriteWindow("B");
    TestWindow* a = Open("A");
    // Closing A first puts it in the cache, so the throwing flags can be set before the open that
    // should meet them.
    UIManager::CloseUIWindow(a, false);
    a->throwOnOpen = true;
    a->throwOnClose = true;
    // The exception of OnOpen is caught and logged. The open still returns the window, and the
    // window is on the stack as if the hook had succeeded.
    ASSERT_EQ(Open("A"), a);
    EXPECT_TRUE(log_->Contains("A OnOpen Exception: open failed"));
    EXPECT_EQ(StackNames(UIType::Normal), (std::vector<std::string>{"A0"}));

    UIManager::CloseUIWindow(a, false);
    EXPECT_TRUE(log_->Contains("A OnClose Exception: close failed"));
    // Off the stack and in the cache all the same.
    EXPECT_TRUE(StackNames(UIType::Normal).empty());
    EXPECT_EQ(UIManager::GetHideUIs("A").size(), 1u);
    EXPECT_FALSE(a->gameObject()->activeSelf());
}

// ---- show, hide, close last, the window seam and clicks -------------------------------

TEST_F(UIManagerTest, ShowHideAndCloseLast) {
    WriteWindow("A");
    WriteWindow("P", "PopUp");
    TestWindow* a = Open("A");
    TestWindow* p = Open("P");
    rt().Step(1);
    UIManager::HideOtherUI("P");
    EXPECT_EQ(a->windowStatus, Status::Hide);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_TRUE(p->gameObject()->activeSelf());
    UIManager::ShowUI("A");
    EXPECT_EQ(a->windowStatus, Status::Open);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    // After a hide and a show A is on the stack exactly once: the pair neither lost its entry nor
    // pushed a second one.
    EXPECT_EQ(StackNames(UIType::Normal), (std::vector<std::string>{"A0"}));

    UIManager::CloseLastUI(UIType::PopUp);  // OnClickClose: with its animation
    rt().Step(1);
    EXPECT_EQ(p->windowStatus, Status::Close);
    UIManager::CloseLastUI(UIType::PopUp);  // nothing left there
    // The second close found PopUp empty and must not have reached for A on another layer.
    EXPECT_EQ(a->windowStatus, Status::Open);
}

TEST_F(UIManagerTest, TheFrameworkWindowSeamIsTheWindowManager) {
    WriteWindow("A");
    WriteWindow("B");
    // Registration comes before the service is fetched. The count read from UIManager at the end
    // shows that windows opened through the service are the manager's own.
    RegisterWindowServices();
    WindowServices& windows = FrameworkServices::Windows();
    EXPECT_EQ(windows.GetLastUIName(UIType::Normal), "");
    windows.OpenUIWindow("A");
    windows.OpenUIWindow("B");
    EXPECT_EQ(windows.GetLastUIName(UIType::Normal), "B");
    EXPECT_EQ(UIManager::GetNormalUICount(), 2);
}

TEST_F(UIManagerTest, ACloseButtonClickedClosesItsWindow) {
    WriteWindow("A");
    TestWindow* a = Open("A");
    engine::Ref<TestWindow> ref(a);
    // The handler captures a Ref and tests it, so a click arriving after the window is gone does
    // nothing.
    a->GetButton("Close")->onClick.Add([ref] {
        if (ref) ref->OnClickClose();
    });
    rt().Step(1);
    // The path runs from the root through the camera record and the layer to the window, whose
    // object carries the plain name A without the id.
    engine::Automation::Click("UIManager/DefaultUI/Canvas/Normal/A/Root/Close");
    // No step is needed in between: with no delay set, the exit animation is over by the time the
    // click returns.
    EXPECT_EQ(a->windowStatus, Status::Close);
    EXPECT_EQ(UIManager::GetUI("A"), nullptr);
    EXPECT_EQ(UIManager::GetHideUIs("A").size(), 1u);
}
