/*
 * Gives UI objects their named parts, listeners, child items and tutorial lifts, and carries
 * window events to registered listeners. Load keeps the object paths, the first table build turns
 * them into live objects, and Init then runs OnInit with the table ready. Getters, setters and
 * listener calls all find their target by name through that table. Listeners, child items and
 * lifts are recorded as they are made, so that DestroyUI can undo them before OnUIDestroy runs.
 * The event chains are not held by a window but in one state object kept by the runtime.
 */
#include "framework/UIBase.h"

#include <algorithm>

#include "UIProps.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "framework/DragAcceptor.h"
#include "framework/LongPressAcceptor.h"
#include "framework/SceneObjectManager.h"
#include "framework/Singleton.h"
#include "framework/UIWindowBase.h"

namespace {

using Chain = engine::Delegate<UIWindowBase*, const ObjectArray&>;

// Holds the listener chains in two tables: one by event for every window, one by window name and
// then event. Chains come into being at their first registration and stay, perhaps empty, after
// their listeners are removed.
struct UISystemEventState {
    explicit UISystemEventState(engine::Runtime&) {}
    std::map<UIEvent, Chain> all;
    std::map<std::string, std::map<UIEvent, Chain>> single;
};

UISystemEventState& EventState() { return engine::Runtime::Get().Service<UISystemEventState>(); }

void CallChain(const Chain& chain, UIWindowBase* window, const ObjectArray& args) {
    // Each listener runs inside its own try block, so one that throws is logged and the ones after
    // it still hear the event.
    chain.InvokeEach(
        [](const auto& call) {
            try {
                call();
            } catch (const std::exception& e) {
                engine::Log::Error(std::string("UISystemEvent Dispatch error:") + e.what());
            } catch (...) {
                engine::Log::Error("UISystemEvent Dispatch error:unknown exception");
            }
        },
        window, args);
}

}  // namespace

// ---- UISystemEvent ---------------------------------------------------------------

void UISystemEvent::Dispatch(UIWindowBase* window, UIEvent event, const ObjectArray& args) {
    // The window is needed for more than the listeners' argument: its object name selects the
    // second set of chains below.
    if (!window) {
        engine::Log::Error("Dispatch l_UI is null!");
        return;
    }
    auto& st = EventState();
    // Listeners for all windows run before those registered for this window's name.
    if (auto it = st.all.find(event); it != st.all.end()) CallChain(it->second, window, args);
    // Looked up again: a listener above may have registered or removed chains.
    if (auto w = st.single.find(window->gameObject()->name()); w != st.single.end())
        if (auto it = w->second.find(event); it != w->second.end()) CallChain(it->second, window, args);
}

// The returned handle is the only way to take this listener out again, and it has to be given back
// together with the same event.
std::uint64_t UISystemEvent::RegisterAllUIEvent(UIEvent event, UICallBack callBack) {
    return EventState().all[event].Add(std::move(callBack));
}

void UISystemEvent::RemoveAllUIEvent(UIEvent event, std::uint64_t handle) {
    auto& st = EventState();
    auto it = st.all.find(event);
    // Only an event that never had a listener is reported. Once the chain exists, it stays in the
    // map, so removing from an emptied chain passes this test.
    if (it == st.all.end()) {
        engine::Log::Error("RemoveAllUIEvent don't exits: " + std::string(EnumName(event)));
        return;
    }
    it->second.Remove(handle);
}

// The name is compared with the window's object name at dispatch, so one registration hears every
// window of that name, whatever its id, including windows created later.
std::uint64_t UISystemEvent::RegisterEvent(const std::string& windowName, UIEvent event, UICallBack callBack) {
    return EventState().single[windowName][event].Add(std::move(callBack));
}

void UISystemEvent::RemoveEvent(const std::string& windowName, UIEvent event, std::uint64_t handle) {
    auto& st = EventState();
    // Unlike RemoveAllUIEvent, an unknown window or event is passed over without a log entry.
    if (auto w = st.single.find(windowName); w != st.single.end())
        if (auto it = w->second.find(event); it != w->second.end()) it->second.Remove(handle);
}

// ---- UIBase ----------------------------------------------------------------------

void UIBase::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    auto it = props.find("m_objectList");
    // A missing or null list leaves the paths as they were, while a value of another type throws.
    if (it == props.end() || it->is_null()) return;
    if (!it->is_array()) throw std::runtime_error("\"m_objectList\" must be a list of paths");
    objectPaths_.clear();
    for (const auto& e : *it) {
        // A null entry keeps its place, so positions match the loaded list: with "a", null, "b"
        // the table warns about index 1 and still takes "b" from index 2.
        if (e.is_null()) objectPaths_.emplace_back(std::nullopt);
        else if (e.is_string()) objectPaths_.emplace_back(e.get<std::string>());
        else throw std::runtime_error("\"m_objectList\" must be a list of paths");
    }
}

// Turns the paths into objects a single time. Later calls return at once, so Load has to come
// before the first call.
void UIBase::ResolveObjectList() {
    if (objectListResolved_) return;
    objectListResolved_ = true;
    m_objectList.clear();
    for (const auto& path : objectPaths_)
        m_objectList.emplace_back(path ? uiprops::Resolve(gameObject(), *path) : nullptr);
}

void UIBase::Init(int id) {
    m_UIID = id;
    m_canvas = engine::Ref<engine::Canvas>(GetComponent<engine::Canvas>());
    // Cleared so that UIName reads the object's current name. The table is built before OnInit
    // because derived code may already ask for objects by name there.
    m_UIName.clear();
    CreateObjectTable();
    OnInit();
}

// The name is cached at first use. Renaming the object later has no effect here until Init clears
// the cache.
const std::string& UIBase::UIName() {
    if (m_UIName.empty()) m_UIName = gameObject()->name();
    return m_UIName;
}

// Joins name and id without a separator, so "Shop" with id 2 gives "Shop2". UIManager's look-up by
// event key splits it again at the trailing digits.
std::string UIBase::UIEventKey() { return UIName() + std::to_string(m_UIID); }

void UIBase::CreateObjectTable() {
    ResolveObjectList();
    // The caches are all keyed by object name, so they are emptied together. A cached rect left
    // behind could belong to an object no longer in the table.
    m_objects.clear();
    m_objectsPostion.clear();
    m_rectTransforms.clear();
    m_components.clear();
    for (std::size_t i = 0; i < m_objectList.size(); ++i) {
        engine::GameObject* go = m_objectList[i].Get();
        if (!go) {
            engine::Log::Warning(UIName() + " m_objectList[" + std::to_string(i) + "] is Null !");
            continue;
        }
        // Names must be unique within the list. The first object of a name wins, and a later one
        // is logged and can't be reached by name.
        if (m_objects.count(go->name())) {
            engine::Log::Error("CreateObjectTable ContainsKey ->" + go->name() + "<-");
            continue;
        }
        m_objects[go->name()] = engine::Ref<engine::GameObject>(go);
        engine::Vec2 pos = go->transform()->localPosition().xy();
        // A RectTransform is recorded by its anchored position, the same measure SetPosition
        // writes, and any other transform by its local x and y.
        if (auto* rt = dynamic_cast<engine::RectTransform*>(go->transform())) pos = rt->anchoredPosition();
        m_objectsPostion[go->name()] = pos;
    }
}

// Never returns null: it throws both for a name that isn't in the table and for an object
// destroyed since the table was built. An empty table is built first, so this also works before
// Init.
engine::GameObject* UIBase::GetObject(const std::string& name) {
    if (m_objects.empty()) CreateObjectTable();
    auto it = m_objects.find(name);
    if (it == m_objects.end()) throw UIException("UIWindowBase " + UIName() + " dont find ->" + name + "<-");
    engine::GameObject* go = it->second.Get();
    if (!go) throw UIException("UIWindowBase " + UIName() + " m_objects[" + name + "] is null !!");
    return go;
}

engine::RectTransform* UIBase::GetUIRect(const std::string& name) {
    // A cached rect counts only while it is alive. Otherwise the name goes through GetObject
    // again, which throws if the object is gone.
    if (auto it = m_rectTransforms.find(name); it != m_rectTransforms.end())
        if (auto* rt = it->second.Get()) return rt;
    auto* rt = dynamic_cast<engine::RectTransform*>(GetObject(name)->transform());
    if (!rt) throw UIException(UIName() + " GetUIRect ->" + name + "<- has no RectTransform");
    m_rectTransforms[name] = engine::Ref<engine::RectTransform>(rt);
    return rt;
}

// Returns the position recorded when the table was built, not the present one. An object moved
// with SetPosition can therefore be sent back to its starting place with this value.
engine::Vec2 UIBase::GetObjectPostion(const std::string& name) {
    if (m_objects.empty()) CreateObjectTable();
    auto it = m_objectsPostion.find(name);
    if (it == m_objectsPostion.end()) throw UIException("UIWindowBase " + UIName() + " dont find ->" + name + "<-");
    return it->second;
}

// ---- setters ---------------------------------------------------------------------

void UIBase::SetText(const std::string& name, const std::string& text) { GetText(name)->SetText(text); }
void UIBase::SetTextColor(const std::string& name, engine::Color color) { GetText(name)->SetColor(color); }
void UIBase::SetImageColor(const std::string& name, engine::Color color) { GetImage(name)->SetColor(color); }
void UIBase::SetImageAlpha(const std::string& name, float alpha) {
    engine::Image* img = GetImage(name);
    // The color is read first and written back whole, so red, green and blue keep their values.
    engine::Color c = img->color();
    c.a = alpha;
    img->SetColor(c);
}
void UIBase::SetImageSprite(const std::string& name, const std::string& spritePath) {
    GetImage(name)->SetSprite(spritePath);
}
void UIBase::SetActive(const std::string& name, bool active) { GetObject(name)->SetActive(active); }
void UIBase::SetButtonInteractable(const std::string& name, bool interactable) {
    GetButton(name)->SetInteractable(interactable);
}
void UIBase::SetSliderValue(const std::string& name, float value) { GetSlider(name)->SetValue(value); }
void UIBase::SetPosition(const std::string& name, engine::Vec2 anchoredPosition) {
    GetUIRect(name)->SetAnchoredPosition(anchoredPosition);
}
void UIBase::SetScale(const std::string& name, engine::Vec3 scale) { GetObject(name)->transform()->SetLocalScale(scale); }
void UIBase::SetSizeDelta(const std::string& name, engine::Vec2 size) { GetUIRect(name)->SetSizeDelta(size); }

// ---- listeners -------------------------------------------------------------------

void UIBase::AddOnClickListener(const std::string& buttonName, const InputEventHandle<InputUIOnClickEvent>& callBack,
                                const std::string& parm) {
    // The registration is kept so that RemoveAllListener can undo it. It is made under the event
    // key, which includes the id, so copies of a window with different ids are told apart.
    m_OnClickEvents.push_back(
        InputUIEventProxy::GetOnClickListener(GetButton(buttonName), UIEventKey(), buttonName, parm, callBack));
}

void UIBase::AddLongListener(const std::string& name, const InputEventHandle<InputUILongPressEvent>& callBack,
                             const std::string& parm) {
    engine::GameObject* go = GetObject(name);
    auto* acceptor = go->GetComponent<LongPressAcceptor>();
    // The acceptor is added at the first long-press listener and reused by later ones on the same
    // object.
    if (!acceptor) acceptor = go->AddComponent<LongPressAcceptor>();
    m_LongPressEvents.push_back(InputUIEventProxy::GetLongPressListener(acceptor, UIEventKey(), name, parm, callBack));
}

namespace {
// Drag, begin-drag and end-drag listeners on one object share a single acceptor, made by whichever
// of them comes first.
DragAcceptor* DragAcceptorOf(engine::GameObject* go) {
    auto* acceptor = go->GetComponent<DragAcceptor>();
    return acceptor ? acceptor : go->AddComponent<DragAcceptor>();
}
}  // namespace

void UIBase::AddOnDragListener(const std::string& name, const InputEventHandle<InputUIOnDragEvent>& callBack,
                               const std::string& parm) {
    m_DragEvents.push_back(
        InputUIEventProxy::GetOnDragListener(DragAcceptorOf(GetObject(name)), UIEventKey(), name, parm, callBack));
}

void UIBase::AddBeginDragListener(const std::string& name, const InputEventHandle<InputUIOnBeginDragEvent>& callBack,
                                  const std::string& parm) {
    m_BeginDragEvents.push_back(InputUIEventProxy::GetOnBeginDragListener(DragAcceptorOf(GetObject(name)), UIEventKey(),
                                                                          name, parm, callBack));
}

void UIBase::AddEndDragListener(const std::string& name, const InputEventHandle<InputUIOnEndDragEvent>& callBack,
                                const std::string& parm) {
    m_EndDragEvents.push_back(InputUIEventProxy::GetOnEndDragListener(DragAcceptorOf(GetObject(name)), UIEventKey(),
                                                                      name, parm, callBack));
}

void UIBase::AddGlobalEventListener(const EventKey& key, const EventHandle& handle) {
    GlobalEvent::AddEvent(key, handle);
    // Key and handle are both stored because removal later needs the pair.
    m_EventListeners.push_back({key, handle});
}

void UIBase::RemoveAllListener() {
    // Each registration removes itself; a failing one must not keep the rest.
    auto guarded = [this](auto& list) {
        for (auto& info : list) {
            try {
                info.RemoveListener();
            } catch (const std::exception& e) {
                engine::Log::Error(UIName() + " RemoveAllListener: " + e.what());
            }
        }
        // The list is emptied even if some removals failed, so calling this again doesn't retry
        // them.
        list.clear();
    };
    guarded(m_EventListeners);
    guarded(m_OnClickEvents);
    guarded(m_LongPressEvents);
    guarded(m_DragEvents);
    guarded(m_BeginDragEvents);
    guarded(m_EndDragEvents);
}

// ---- window parts ----------------------------------------------------------------

UIBase* UIBase::CreateItem(const std::string& itemPath, const std::string& parentName) {
    // With a parent name, GetObject throws for an unknown one before anything has been created.
    engine::Transform* parent = parentName.empty() ? transform() : GetObject(parentName)->transform();
    engine::GameObject* go = SceneObjectManager::CreateObject(itemPath, parent);
    go->transform()->SetLocalScale({1, 1, 1});
    auto* item = go->GetComponent<UIBase>();
    if (!item) {
        // The new object is destroyed before the throw, so a template without a UIBase leaves
        // nothing behind in the scene.
        engine::Destroy(go);
        throw UIException("CreateItem ->" + itemPath + "<- has no UIBase");
    }
    // The index only goes up. If part 3 is destroyed, the next one still gets 4, so parts of the
    // same name don't share an event key.
    ++m_childUIIndex;
    item->Init(m_childUIIndex);
    m_ChildList.emplace_back(item);
    return item;
}

void UIBase::DestroyItem(UIBase* item) {
    if (!item) return;
    // The item leaves the list before its own teardown, so code run from OnUIDestroy no longer
    // finds it here. References to parts already destroyed are dropped in the same pass.
    std::erase_if(m_ChildList, [item](const engine::Ref<UIBase>& r) { return !r || r.Get() == item; });
    item->DestroyUI();
    engine::Destroy(item->gameObject());
}

void UIBase::CleanItem() {
    // Works on a copy, because a part's OnUIDestroy may add or remove parts and would otherwise
    // change the list under the loop.
    auto parts = m_ChildList;
    m_ChildList.clear();
    for (auto& r : parts)
        if (UIBase* item = r.Get()) {
            item->DestroyUI();
            engine::Destroy(item->gameObject());
        }
}

// ---- tutorial lifts --------------------------------------------------------------

void UIBase::SetGuideMode(const std::string& name, int order) {
    engine::GameObject* go = GetObject(name);
    // A second lift must not save again: if an order of 3 was raised to 100, it would record 100
    // as the old order and the original 3 would be lost.
    for (auto& [ref, data] : m_CreateCanvasDict)
        if (ref.Get() == go) return;  // lifted already
    GuideChangeData data;
    auto* canvas = go->GetComponent<engine::Canvas>();
    if (!canvas) {
        canvas = go->AddComponent<engine::Canvas>();
        // Marks the canvas as made by the lift, so cancelling removes it instead of restoring its
        // settings.
        data.isCreateCanvas = true;
    } else {
        data.oldSortingLayerName = canvas->sortingLayerName();
        data.OldSortingOrder = canvas->sortingOrder();
        data.OldOverrideSorting = canvas->overrideSorting();
    }
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(order);
    m_CreateCanvasDict.emplace_back(engine::Ref<engine::GameObject>(go), data);
    m_GuideList.emplace_back(go);
}

void UIBase::CancelGuideModel(engine::GameObject* go) {
    for (auto it = m_CreateCanvasDict.begin(); it != m_CreateCanvasDict.end(); ++it) {
        // A null argument matches an entry whose object has been destroyed. That entry is then
        // erased without touching a canvas.
        if (it->first.Get() != go) continue;
        if (go)
            if (auto* canvas = go->GetComponent<engine::Canvas>()) {
                if (it->second.isCreateCanvas) {
                    engine::DestroyImmediate(canvas);
                } else {
                    canvas->SetSortingLayerName(it->second.oldSortingLayerName);
                    canvas->SetSortingOrder(it->second.OldSortingOrder);
                    canvas->SetOverrideSorting(it->second.OldOverrideSorting);
                }
            }
        m_CreateCanvasDict.erase(it);
        // Erasing invalidates the iterator, and SetGuideMode allows one entry per object, so the
        // search ends here.
        break;
    }
    std::erase_if(m_GuideList, [go](const engine::Ref<engine::GameObject>& r) { return !r || r.Get() == go; });
}

void UIBase::ClearGuideModel() {
    // CancelGuideModel erases from the original list, so the loop needs its own copy.
    auto lifted = m_CreateCanvasDict;
    for (auto& [ref, data] : lifted) CancelGuideModel(ref.Get());
    m_CreateCanvasDict.clear();
    m_GuideList.clear();
}

void UIBase::DestroyUI() {
    // The order matters: lifts are undone while their objects still exist, then listeners go, then
    // parts. OnUIDestroy comes last and can't count on any child item. The game object itself is
    // left to the caller to destroy.
    ClearGuideModel();
    for (auto& r : m_ChildList)
        if (UIBase* item = r.Get()) item->ClearGuideModel();
    RemoveAllListener();
    CleanItem();
    OnUIDestroy();
}
