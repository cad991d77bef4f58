/*
 * Opens, closes, caches and destroys windows by name. Opening takes a hidden window from the cache
 * or creates one, pauses the window it covers in its layer, and starts the enter animation.
 * Closing plays the exit animation or skips it, then returns the window to the cache and brings
 * the covered one back. The open and hidden lists, the root object and its three helper components
 * are shared through one state object. Window hooks run guarded, so a failing one is logged and
 * the bookkeeping goes on.
 */
#include "framework/UIManager.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/ComponentRegistry.h"
#include "engine/EventSystem.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Runtime.h"
#include "framework/ButtonAnimation.h"
#include "framework/GameTopTip.h"
#include "framework/LanguageWindow.h"
#include "framework/LayerSort.h"
#include "framework/ModelRotate.h"
#include "framework/ScreenShakeManager.h"
#include "framework/UIOutMask.h"
#include "framework/ResourceManager.h"
#include "framework/SceneObjectManager.h"
#include "framework/Timer.h"

namespace {

using WindowList = std::vector<engine::Ref<UIWindowBase>>;

// The references turn null when their objects are destroyed, so isInit alone doesn't prove that
// the root still exists. A window stands in at most one of the two maps: a closing one is in
// neither until CloseFinish caches it.
struct UIManagerState {
    explicit UIManagerState(engine::Runtime&) {}
    engine::Ref<engine::GameObject> root;
    engine::Ref<UILayerManager> layer;
    engine::Ref<UIAnimManager> anim;
    engine::Ref<UIStackManager> stack;
    std::map<std::string, WindowList> s_UIs;      // open, in opening order
    std::map<std::string, WindowList> s_hideUIs;  // closed and hidden, in closing order
    bool isInit = false;
};

UIManagerState& State() { return engine::Runtime::Get().Service<UIManagerState>(); }

std::string TextForm(UIWindowBase* w) { return w->gameObject()->Path(); }

// Windows destroyed behind the manager's back drop out of the lists.
WindowList& Live(WindowList& list) {
    // Shortens the list in place, so iterators into it don't outlive this call. Callers may
    // dereference the remaining entries without a null test.
    std::erase_if(list, [](const engine::Ref<UIWindowBase>& r) { return !r; });
    return list;
}

// Turns an exception into a log line that starts with the prefix, and lets the caller carry on
// with its next step.
template <class F>
void Guarded(const std::string& prefix, F&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        engine::Log::Error(prefix + e.what());
    } catch (...) {
        engine::Log::Error(prefix + "unknown exception");
    }
}

void AddUI(UIWindowBase* w) {
    // Added at the back, which is what makes LastOf return the window opened most recently. There
    // is no check for duplicates, so the caller first takes the window out of the hidden list.
    State().s_UIs[w->UIName()].emplace_back(w);
    w->Show();
}

void RemoveUI(UIWindowBase* w) {
    if (!w) throw UIException("UIManager: RemoveUI error l_UI is null: !");
    auto& st = State();
    const std::string& name = w->UIName();
    auto it = st.s_UIs.find(name);
    if (it == st.s_UIs.end())
        throw UIException("UIManager: RemoveUI error dont find UI name: ->" + name + "<-  " + TextForm(w));
    auto& list = it->second;
    auto pos = std::find_if(list.begin(), list.end(), [w](const engine::Ref<UIWindowBase>& r) { return r.Get() == w; });
    // A window that is already closing has left this list, so closing it a second time during its
    // exit animation ends here.
    if (pos == list.end()) throw UIException("UIManager: RemoveUI error dont find UI: ->" + name + "<-  " + TextForm(w));
    list.erase(pos);
}

// Counterpart of AddUI: puts the window at the back of the hidden list and hides it.
void AddHideUI(UIWindowBase* w) {
    State().s_hideUIs[w->UIName()].emplace_back(w);
    w->Hide();
}

// Throws unless the window is cached. A newly created window passes because CreateUIWindow puts it
// in the cache first.
void RemoveHideUI(UIWindowBase* w) {
    if (!w) throw UIException("UIManager: RemoveUI error l_UI is null: !");
    auto& st = State();
    const std::string& name = w->UIName();
    if (auto it = st.s_hideUIs.find(name); it != st.s_hideUIs.end()) {
        auto& list = it->second;
        auto pos = std::find_if(list.begin(), list.end(), [w](const engine::Ref<UIWindowBase>& r) { return r.Get() == w; });
        if (pos != list.end()) {
            list.erase(pos);
            return;
        }
    }
    throw UIException("UIManager: RemoveUI error dont find: " + name + "  " + TextForm(w));
}

// Gives the newest live window of a name in either map, or null if there is none.
UIWindowBase* LastOf(std::map<std::string, WindowList>& map, const std::string& name) {
    auto it = map.find(name);
    if (it == map.end()) return nullptr;
    auto& list = Live(it->second);
    return list.empty() ? nullptr : list.back().Get();
}

}  // namespace

// ---- initialisation ----------------------------------------------------------------

void UIManager::Init() {
    auto& st = State();
    // The root is tested along with the flag, so everything is set up again if the root has been
    // destroyed since.
    if (st.isInit && st.root) return;
    // A root already in the scene is used as it stands, and only without one is the template
    // created.
    engine::GameObject* root = engine::GameObject::Find(RootName);
    if (!root) root = SceneObjectManager::CreateObject(RootTemplate);
    st.root = engine::Ref<engine::GameObject>(root);
    // Takes the component the root already has or adds a fresh one, so the root need not carry all
    // three managers.
    auto take = [root]<class T>(engine::Ref<T>& slot) {
        T* c = root->GetComponent<T>();
        if (!c) c = root->AddComponent<T>();
        slot = engine::Ref<T>(c);
    };
    take(st.layer);
    take(st.anim);
    take(st.stack);
    // Windows of the old root (if it was destroyed) are gone with it.
    st.s_UIs.clear();
    st.s_hideUIs.clear();
    // Keeps the root, and with it the cached windows beneath it, across scene changes.
    engine::DontDestroyOnLoad(root);
    st.isInit = true;
}

bool UIManager::IsInit() {
    auto& st = State();
    return st.isInit && st.root;
}

engine::GameObject* UIManager::UIRoot() {
    Init();
    return State().root.Get();
}

UILayerManager* UIManager::s_UILayerManager() {
    // Init runs only when the reference is empty. The two getters below work the same way, so
    // callers needn't call Init themselves.
    if (!State().layer) Init();
    return State().layer.Get();
}

UIAnimManager* UIManager::s_UIAnimManager() {
    if (!State().anim) Init();
    return State().anim.Get();
}

UIStackManager* UIManager::s_UIStackManager() {
    if (!State().stack) Init();
    return State().stack.Get();
}

// ---- opening -------------------------------------------------------------------------

UIWindowBase* UIManager::OpenUIWindow(const std::string& name, UICallBack callBack, ObjectArray args) {
    UIStackManager* stack = s_UIStackManager();
    // Returns null when the top Normal window already has this name, and neither the callback nor
    // OnOpen runs. Other layers aren't tested, so a PopUp can be opened twice over itself.
    if (UIWindowBase* top = stack->GetLastUI(UIType::Normal); top && top->UIName() == name) return nullptr;

    // A cached window is reused with the id it was given, and its Init doesn't run again.
    UIWindowBase* w = LastOf(State().s_hideUIs, name);
    if (!w) w = CreateUIWindow(name);

    // The layer's top is asked before the window leaves the cache: a GameUI
    // window (which has no stack) throws here and stays cached and hidden.
    UIWindowBase* covered = stack->GetLastUI(w->m_UIType);

    RemoveHideUI(w);
    AddUI(w);
    if (covered) s_UIAnimManager()->StartPauseAnim(covered, {}, {});
    // The window goes on the stack only after the covered one was looked up. The other way round,
    // it would find itself as the top and be paused.
    stack->OnUIOpen(w);
    s_UILayerManager()->SetLayer(w);

    // The status changes to Open when the enter animation finishes. For a window that isn't active
    // in the hierarchy this happens within the call below, so the callback may run before this
    // method returns.
    w->windowStatus = UIWindowBase::WindowStatus::OpenAnim;
    UISystemEvent::Dispatch(w, UIEvent::OnOpen);
    Guarded(name + " OnOpen Exception: ", [w] { w->OnOpen(); });
    s_UIAnimManager()->StartEnterAnim(w, std::move(callBack), std::move(args));

    // A reference is captured instead of the pointer, because the window may be destroyed before
    // the delay is over.
    engine::Ref<UIWindowBase> ref(w);
    Timer::DelayCallBack(TrimDelay, [ref] {
        if (UIWindowBase* opened = ref.Get()) DelayControlHideUINum(opened);
    });
    return w;
}

UIWindowBase* UIManager::CreateUIWindow(const std::string& name) {
    // Folder and template share the window's name: "Shop" is created from "UI/Shop/Shop".
    engine::GameObject* go = SceneObjectManager::CreateObject("UI/" + name + "/" + name, UIRoot()->transform());
    auto* w = go->GetComponent<UIWindowBase>();
    if (!w) {
        engine::DestroyImmediate(go);
        throw UIException("CreateUIWindow error: ->" + name + "<- has no UIWindowBase");
    }
    w->ResolveRefs();
    UISystemEvent::Dispatch(w, UIEvent::OnInit);
    w->windowStatus = UIWindowBase::WindowStatus::Create;
    // The id is worked out before the window enters any list, from the open windows of this name.
    const int id = GetUIID(name);
    // A throwing OnInit is only logged, so the window is still cached and can be opened.
    Guarded("OnInit Exception: ", [w, id] { w->Init(id); });
    // New windows start in the hidden list, which lets OpenUIWindow treat them and reused ones
    // alike.
    AddHideUI(w);
    s_UILayerManager()->SetLayer(w);
    return w;
}

// Starts from the number of open windows of the name and counts up to a free id. With none open
// the result is 0. With 0 and 1 open it is 2. With 0 and 2 open it tries 2, finds it taken, and
// returns 3.
int UIManager::GetUIID(const std::string& name) {
    auto& st = State();
    auto it = st.s_UIs.find(name);
    if (it == st.s_UIs.end() || Live(it->second).empty()) return 0;
    const auto& list = it->second;
    int id = static_cast<int>(list.size());
    for (bool taken = true; taken;) {
        taken = std::any_of(list.begin(), list.end(), [id](const engine::Ref<UIWindowBase>& r) { return r->m_UIID == id; });
        if (taken) ++id;
    }
    return id;
}

void UIManager::OpenUIAsync(const std::string& name, UICallBack callBack, ObjectArray args) {
    ResourceManager::LoadAsync<engine::TextAsset>(
        name, [name, callBack = std::move(callBack), args = std::move(args)](
                  const LoadState& state, std::shared_ptr<const engine::TextAsset>) {
            // Reports before loading is done are passed over. The loaded asset isn't used here,
            // since OpenUIWindow creates the window by its own path.
            if (state.isDone) OpenUIWindow(name, callBack, args);
        });
}

void UIManager::OpenTreasureChest(int chestType) {
    OpenUIAsync(TreasureChestWindowName, [chestType](UIWindowBase* w, const ObjectArray&) {
        // This runs when the enter animation ends, so the chest type arrives after OnOpen. If the
        // window is already on top of the Normal layer, nothing is opened and the chest isn't set
        // up again.
        if (auto* chest = dynamic_cast<ITreasureChestWindow*>(w)) chest->InitTreasureChest(chestType, false);
        else engine::Log::Error("OpenTreasureChest: ->" + std::string(TreasureChestWindowName) + "<- is no chest window");
    });
}

// ---- closing -------------------------------------------------------------------------

void UIManager::CloseUIWindow(UIWindowBase* window, bool isPlayAnim, UICallBack callBack, ObjectArray args) {
    // A single close brings back the window underneath. CloseAllUI goes to Close directly to
    // prevent that.
    Close(window, isPlayAnim, std::move(callBack), std::move(args), true);
}

void UIManager::Close(UIWindowBase* window, bool isPlayAnim, UICallBack callBack, ObjectArray args,
                      bool restoreCovered) {
    // Comes first because it throws for a null window or one that isn't open, before any other
    // state has changed.
    RemoveUI(window);
    // The window takes no more input through its listeners while the exit animation plays. As
    // reopening a cached window skips Init, listeners needed at every opening have to be added
    // again, for instance in OnOpen.
    window->RemoveAllListener();
    if (isPlayAnim) {
        window->windowStatus = UIWindowBase::WindowStatus::CloseAnim;
        const std::string name = window->UIName();
        UICallBack finish = [callBack = std::move(callBack), name, restoreCovered](UIWindowBase* w,
                                                                                  const ObjectArray& a) {
            // The caller's failure must not keep the window out of the cache.
            if (callBack) Guarded(name + " CloseUIWindow callback Exception: ", [&] { callBack(w, a); });
            CloseFinish(w, restoreCovered);
        };
        // CloseFinish travels as the animation's callback, so the window reaches the cache when
        // the animation ends, or at once if it is inactive in the hierarchy.
        s_UIAnimManager()->StartExitAnim(window, std::move(finish), std::move(args));
    } else {
        // The caller hears of the close before CloseFinish here too, so in both ways its callback
        // runs before OnClose and before the window is cached.
        if (callBack) Guarded(window->UIName() + " CloseUIWindow callback Exception: ", [&] { callBack(window, args); });
        CloseFinish(window, restoreCovered);
    }
}

// Both ways of closing end here, so the window always leaves its own place in
// its layer's stack and the window it covered comes back (unless every window
// is going: then none is shown again only to be closed).
void UIManager::CloseFinish(UIWindowBase* w, bool restoreCovered) {
    const std::string name = w->UIName();
    // An enter or pause still under way ends without reopening a closed window.
    UIAnimManager::Supersede(w);
    Guarded(name + " OnClose Exception: ", [w] {
        w->windowStatus = UIWindowBase::WindowStatus::Close;
        UISystemEvent::Dispatch(w, UIEvent::OnClose);
        w->OnClose();
    });
    UIStackManager* stack = s_UIStackManager();
    // The window has to leave the stack before the top is read below, or a closed top window would
    // be found as its own successor.
    stack->OnUIClose(w);
    AddHideUI(w);
    // GameUI windows have no stack, and asking for their top would throw.
    if (!restoreCovered || w->m_UIType == UIType::GameUI) return;
    // Only a paused top is brought back. If A lies under B and A is closed, the top is B, which
    // isn't paused, so no second enter animation starts.
    if (UIWindowBase* top = stack->GetLastUI(w->m_UIType); top && top->windowStatus == UIWindowBase::WindowStatus::Pause)
        s_UIAnimManager()->StartEnterAnim(top, {}, {});
}

void UIManager::CloseUIWindow(const std::string& name, bool isPlayAnim, UICallBack callBack, ObjectArray args) {
    // Among several open windows of one name this closes the one opened last. A missing one is
    // only logged, whereas the pointer form throws.
    UIWindowBase* w = GetUI(name);
    if (!w) {
        engine::Log::Info("CloseUIWindow Error UI ->" + name + "<-  not Exist!");
        return;
    }
    CloseUIWindow(w, isPlayAnim, std::move(callBack), std::move(args));
}

void UIManager::CloseAllUI(bool isPlayAnim) {
    std::vector<std::string> names;
    // The names are copied because closing runs window code that may add entries to the map.
    for (auto& [name, list] : State().s_UIs) names.push_back(name);
    for (const auto& name : names)
        while (UIWindowBase* w = LastOf(State().s_UIs, name)) Close(w, isPlayAnim, {}, {}, false);
}

void UIManager::CloseLastUI(UIType layer) {
    // Goes through the window's own close handler, so a window type may decide for itself how to
    // respond. An empty layer does nothing.
    if (UIWindowBase* top = s_UIStackManager()->GetLastUI(layer)) top->OnClickClose();
}

// ---- queries -------------------------------------------------------------------------

int UIManager::GetNormalUICount() {
    UIStackManager* stack = s_UIStackManager();
    stack->GetLastUI(UIType::Normal);  // drops destroyed entries
    return static_cast<int>(stack->m_normalStack.size());
}

bool UIManager::IsHasUIShowing() {
    // Windows that are open but were put out of sight by HideUI or by a pause don't count.
    for (auto& [name, list] : State().s_UIs)
        for (auto& r : Live(list))
            if (r->isActiveAndEnabled()) return true;
    return false;
}

UIWindowBase* UIManager::GetUI(const std::string& name) { return LastOf(State().s_UIs, name); }

namespace {
// Returns a copy of plain pointers, so a caller may open or close windows while walking it. The
// pointers must not be kept beyond the windows' lives.
std::vector<UIWindowBase*> ListOf(std::map<std::string, WindowList>& map, const std::string& name) {
    std::vector<UIWindowBase*> out;
    if (auto it = map.find(name); it != map.end())
        for (auto& r : Live(it->second)) out.push_back(r.Get());
    return out;
}
}  // namespace

std::vector<UIWindowBase*> UIManager::GetOpenUIs(const std::string& name) { return ListOf(State().s_UIs, name); }
std::vector<UIWindowBase*> UIManager::GetHideUIs(const std::string& name) { return ListOf(State().s_hideUIs, name); }

// ---- show and hide -------------------------------------------------------------------

UIWindowBase* UIManager::ShowUI(UIWindowBase* w) {
    // Null is passed through, so the form taking a name can hand on whatever GetUI found.
    if (!w) return nullptr;
    w->windowStatus = UIWindowBase::WindowStatus::Open;
    UISystemEvent::Dispatch(w, UIEvent::OnShow);
    Guarded(w->UIName() + " OnShow Exception: ", [w] {
        w->Show();
        w->OnShow();
    });
    return w;
}

// The window stays in the open list and in its stack. This differs from closing, which moves it to
// the cache, and GetUI still finds it.
UIWindowBase* UIManager::HideUI(UIWindowBase* w) {
    if (!w) return nullptr;
    w->windowStatus = UIWindowBase::WindowStatus::Hide;
    UISystemEvent::Dispatch(w, UIEvent::OnHide);
    Guarded(w->UIName() + " OnHide Exception: ", [w] {
        w->Hide();
        w->OnHide();
    });
    return w;
}

UIWindowBase* UIManager::ShowUI(const std::string& name) { return ShowUI(GetUI(name)); }
UIWindowBase* UIManager::HideUI(const std::string& name) { return HideUI(GetUI(name)); }

void UIManager::ShowOtherUI(const std::string& name) {
    // Gathered before any is shown, because OnShow may open or close windows and so change the
    // lists being walked.
    std::vector<UIWindowBase*> others;
    for (auto& [n, list] : State().s_UIs)
        if (n != name)
            for (auto& r : Live(list)) others.push_back(r.Get());
    for (UIWindowBase* w : others) ShowUI(w);
}

void UIManager::HideOtherUI(const std::string& name) {
    // Collected in advance for the same reason as in ShowOtherUI, here because of OnHide.
    std::vector<UIWindowBase*> others;
    for (auto& [n, list] : State().s_UIs)
        if (n != name)
            for (auto& r : Live(list)) others.push_back(r.Get());
    for (UIWindowBase* w : others) HideUI(w);
}

// ---- destruction ---------------------------------------------------------------------

void UIManager::DestroyWindowObject(UIWindowBase* w) {
    // Listeners are told while the window still has its parts and its object.
    UISystemEvent::Dispatch(w, UIEvent::OnWindowDestroy);
    // Guarded so that the object is destroyed below even if the window's own teardown throws.
    Guarded("", [w] { w->DestroyUI(); });
    engine::Destroy(w->gameObject());
}

void UIManager::DestroyAllUI() {
    auto& st = State();
    std::vector<UIWindowBase*> all;
    for (auto* map : {&st.s_UIs, &st.s_hideUIs})
        for (auto& [name, list] : *map)
            for (auto& r : Live(list)) all.push_back(r.Get());
    // Both maps are emptied before the first window goes, so teardown code that asks for windows
    // finds none that is about to be destroyed.
    st.s_UIs.clear();
    st.s_hideUIs.clear();
    // No stack may keep a window that is going.
    if (UIStackManager* stack = st.stack.Get()) stack->Clear();
    for (UIWindowBase* w : all) DestroyWindowObject(w);
}

void UIManager::DestroyUI(UIWindowBase* w) {
    if (!w) return;
    engine::Log::Info("UIManager DestroyUI " + w->UIName());
    auto& st = State();
    // Looks in both maps, since the window may be open or cached. One that is in neither is
    // destroyed all the same.
    for (auto* map : {&st.s_UIs, &st.s_hideUIs})
        if (auto it = map->find(w->UIName()); it != map->end())
            std::erase_if(it->second, [w](const engine::Ref<UIWindowBase>& r) { return !r || r.Get() == w; });
    // The reference is read directly and not through s_UIStackManager, which could create a new
    // root merely to remove a window from its stack.
    if (UIStackManager* stack = st.stack.Get()) stack->OnUIClose(w);
    DestroyWindowObject(w);
}

// Trims the cache of one layer some time after a window was opened there. It counts names, not
// windows: each name is represented by its newest hidden window, and only if that one belongs to
// the opened window's layer.
void UIManager::DelayControlHideUINum(UIWindowBase* opened) {
    auto& st = State();
    const UIType layer = opened->m_UIType;
    std::vector<UIWindowBase*> lastCached;
    for (auto& [name, list] : st.s_hideUIs) {
        auto& live = Live(list);
        if (!live.empty() && live.back()->m_UIType == layer) lastCached.push_back(live.back().Get());
    }
    const int count = static_cast<int>(lastCached.size());
    if (count <= CachedNamesPerLayer) return;
    // Two names above the limit give an excess of 2, and the windows at sibling index 0 and 1 are
    // marked. If an open window holds one of those places, fewer than the excess are destroyed.
    const int excess = count - CachedNamesPerLayer;
    // The names placed earliest under the layer parent go first.
    std::vector<UIWindowBase*> marked(static_cast<std::size_t>(excess), nullptr);
    for (UIWindowBase* w : lastCached) {
        const int p = w->transform()->GetSiblingIndex();
        // Windows under different cameras have different parents and may share an index. The first
        // in name order then takes the slot.
        if (p >= 0 && p < excess && !marked[static_cast<std::size_t>(p)]) marked[static_cast<std::size_t>(p)] = w;
    }
    // Destroyed only after the marking, because DestroyUI edits the hidden lists that were walked
    // above.
    for (UIWindowBase* w : marked)
        if (w) DestroyUI(w);
    engine::Resources::ClearCache();
}

// ---- cameras and look-ups ------------------------------------------------------------

std::vector<std::string> UIManager::GetCameraNames() {
    std::vector<std::string> names;
    // In list order, so the first name is the camera that an empty key selects.
    for (const auto& d : s_UILayerManager()->UICameraList) names.push_back(d.m_key);
    return names;
}

engine::Camera* UIManager::GetCamera(const std::string& cameraKey) {
    // An unknown key throws, while a known record without a camera gives null.
    return s_UILayerManager()->GetUICameraDataByKey(cameraKey).m_camera.Get();
}

void UIManager::ChangeUICamera(UIWindowBase* window, const std::string& cameraKey) {
    // The window's own camera key isn't changed, which is why ResetUICamera can move it back.
    s_UILayerManager()->SetLayer(window, cameraKey);
}

void UIManager::ResetUICamera(UIWindowBase* window) { s_UILayerManager()->SetLayer(window); }

void UIManager::SetEventSystemEnable(bool enable) {
    // Sets up the root first if needed. With no current event system the call then has no effect.
    UIRoot();
    if (engine::EventSystem* es = engine::EventSystem::current()) es->SetEnabled(enable);
}

UIWindowBase* UIManager::GetUIWindowByEventKey(const std::string& eventKey) {
    // The window name is the key without its trailing id digits.
    std::size_t end = eventKey.size();
    while (end > 0 && std::isdigit(static_cast<unsigned char>(eventKey[end - 1]))) --end;
    // "Shop12" gives the name "Shop". A key of digits alone has no name and a key without digits
    // has no id, so neither can match a window.
    if (end == 0 || end == eventKey.size()) return nullptr;
    for (UIWindowBase* w : GetOpenUIs(eventKey.substr(0, end)))
        if (w->UIEventKey() == eventKey) return w;
    return nullptr;
}

UIBase* UIManager::GetUIBaseByEventKey(const std::string& eventKey) {
    // Searches the direct child items of open windows only. Items within items and those of cached
    // windows aren't found.
    for (auto& [name, list] : State().s_UIs)
        for (auto& r : Live(list))
            for (auto& part : r->m_ChildList)
                if (part && part->UIEventKey() == eventKey) return part.Get();
    return nullptr;
}

// ---- the framework's window seam -----------------------------------------------------

std::string UIManagerWindowServices::GetLastUIName(UIType layer) {
    UIWindowBase* top = UIManager::s_UIStackManager()->GetLastUI(layer);
    // An empty layer is reported as an empty name.
    return top ? top->UIName() : "";
}

void UIManagerWindowServices::OpenUIWindow(const std::string& windowName) { UIManager::OpenUIWindow(windowName); }

// Lets code that knows only FrameworkServices ask for the top window's name and open windows,
// without depending on UIManager.
void RegisterWindowServices() { FrameworkServices::SetWindows(std::make_shared<UIManagerWindowServices>()); }

// ---- component types ----------------------------------------------------------------

void RegisterWindowComponents() {
    using engine::ComponentRegistry;
    // The string is the registry's key for the type and equals the class name throughout this
    // list.
    ComponentRegistry::Register<UILayerManager>("UILayerManager");
    ComponentRegistry::Register<UIAnimManager>("UIAnimManager");
    ComponentRegistry::Register<UIStackManager>("UIStackManager");
    ComponentRegistry::Register<UIWindowBase>("UIWindowBase");
    ComponentRegistry::Register<UIMaskWindow>("UIMaskWindow");
    ComponentRegistry::Register<UIStyleComponent>("UIStyleComponent");
    ComponentRegistry::Register<LanguageWindow>("LanguageWindow");
    ComponentRegistry::Register<UIOutMask>("UIOutMask");
    ComponentRegistry::Register<ButtonAnimation>("ButtonAnimation");
    ComponentRegistry::Register<GameTopTip>("GameTopTip");
    ComponentRegistry::Register<LayerSort>("LayerSort");
    ComponentRegistry::Register<SZUIRenderQueue>("SZUIRenderQueue");
    ComponentRegistry::Register<ModelRotate>("ModelRotate");
    ComponentRegistry::Register<CameraShaker>("CameraShaker");
}
