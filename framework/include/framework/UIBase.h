#pragma once
// The base of every window and every reusable window part: its name and
// number, its named children (found through caches built from the template's
// list of children), the listeners it drops when its window closes, the parts
// it created and the children it lifted above a tutorial mask.
//
// Template properties: "m_objectList", a list of paths from the component's
// object ("Close", "Panel/Title", "" for the object itself, null for an empty
// slot). A child is known by its object's name, not by its path.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/RectTransform.h"
#include "engine/ScrollRect.h"
#include "engine/Selectable.h"
#include "framework/GlobalEvent.h"
#include "framework/InputUIEventProxy.h"
#include "framework/Json.h"
#include "framework/Singleton.h"
#include "framework/Timer.h"

class UIWindowBase;

// Handed to open and close operations; runs with the window and the caller's
// arguments.
using UICallBack = std::function<void(UIWindowBase* window, const ObjectArray& args)>;

// A failed look-up or misuse of the window layer; the message names the
// window or child between "->" and "<-".
class UIException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Window life-cycle events (OnStartRestoreAnim and OnCompleteRestoreAnim are
// never sent).
enum class UIEvent : std::int32_t {
    OnOpen = 0,
    OnClose = 1,
    OnHide = 2,
    OnShow = 3,
    OnInit = 4,
    OnWindowDestroy = 5,
    OnRefresh = 6,
    OnStartEnterAnim = 7,
    OnCompleteEnterAnim = 8,
    OnStartExitAnim = 9,
    OnCompleteExitAnim = 10,
    OnStartPauseAnim = 11,
    OnCompletePauseAnim = 12,
    OnStartRestoreAnim = 13,
    OnCompleteRestoreAnim = 14,
};

template <>
struct EnumInfo<UIEvent> {
    static constexpr std::string_view name = "UIEvent";
    static constexpr std::pair<UIEvent, std::string_view> entries[] = {
        {UIEvent::OnOpen, "OnOpen"},
        {UIEvent::OnClose, "OnClose"},
        {UIEvent::OnHide, "OnHide"},
        {UIEvent::OnShow, "OnShow"},
        {UIEvent::OnInit, "OnInit"},
        {UIEvent::OnWindowDestroy, "OnWindowDestroy"},
        {UIEvent::OnRefresh, "OnRefresh"},
        {UIEvent::OnStartEnterAnim, "OnStartEnterAnim"},
        {UIEvent::OnCompleteEnterAnim, "OnCompleteEnterAnim"},
        {UIEvent::OnStartExitAnim, "OnStartExitAnim"},
        {UIEvent::OnCompleteExitAnim, "OnCompleteExitAnim"},
        {UIEvent::OnStartPauseAnim, "OnStartPauseAnim"},
        {UIEvent::OnCompletePauseAnim, "OnCompletePauseAnim"},
        {UIEvent::OnStartRestoreAnim, "OnStartRestoreAnim"},
        {UIEvent::OnCompleteRestoreAnim, "OnCompleteRestoreAnim"},
    };
};

// Listeners of window life-cycle events: chains heard for every window and
// chains for one window name. The state belongs to the current runtime.
class UISystemEvent {
public:
    // Calls the every-window chain of the event, then the chain of the
    // window's object name; each call is guarded ("UISystemEvent Dispatch
    // error:" + text). A null window logs "Dispatch l_UI is null!".
    static void Dispatch(UIWindowBase* window, UIEvent event, const ObjectArray& args = {});
    // Returns the handle that RemoveAllUIEvent takes.
    static std::uint64_t RegisterAllUIEvent(UIEvent event, UICallBack callBack);
    // An event with no chain logs "RemoveAllUIEvent don't exits: " + its name.
    static void RemoveAllUIEvent(UIEvent event, std::uint64_t handle);
    static std::uint64_t RegisterEvent(const std::string& windowName, UIEvent event, UICallBack callBack);
    static void RemoveEvent(const std::string& windowName, UIEvent event, std::uint64_t handle);
};

class UIBase : public engine::Behaviour {
public:
    // What lifting a child above a tutorial mask changed, so it can be undone.
    struct GuideChangeData {
        bool isCreateCanvas = false;
        bool isCreateGraphic = false;
        std::string oldSortingLayerName;
        int OldSortingOrder = 0;
        bool OldOverrideSorting = false;
    };

    engine::Ref<engine::Canvas> m_canvas;
    int m_UIID = 0;
    std::string m_UIName;
    std::vector<engine::Ref<engine::GameObject>> m_objectList;
    std::map<std::string, engine::Ref<engine::GameObject>> m_objects;
    std::map<std::string, engine::Vec2> m_objectsPostion;
    std::map<std::string, engine::Ref<engine::RectTransform>> m_rectTransforms;

    std::vector<EventHandRegisterInfo> m_EventListeners;
    std::vector<InputButtonClickRegisterInfo> m_OnClickEvents;
    std::vector<InputlongPressRegisterInfo> m_LongPressEvents;
    std::vector<InputDragRegisterInfo> m_DragEvents;
    std::vector<InputBeginDragRegisterInfo> m_BeginDragEvents;
    std::vector<InputEndDragRegisterInfo> m_EndDragEvents;

    std::vector<engine::Ref<UIBase>> m_ChildList;
    int m_childUIIndex = -1;
    std::vector<engine::Ref<engine::GameObject>> m_GuideList;
    std::vector<std::pair<engine::Ref<engine::GameObject>, GuideChangeData>> m_CreateCanvasDict;

    // Run by the window manager when the window is made: the id, the canvas,
    // the child table, then OnInit.
    void Init(int id);

    // The object's name, taken on first ask and kept.
    const std::string& UIName();
    // UIName followed by the id: ShopWindow with id 0 is "ShopWindow0".
    std::string UIEventKey();

    // Fills m_objects and m_objectsPostion from m_objectList; a missing entry
    // logs a warning, a repeated name an error (the first one stays).
    void CreateObjectTable();

    // The named child; throws UIException when it is gone (" m_objects[name]
    // is null !!") or unknown (" dont find ->name<-").
    engine::GameObject* GetObject(const std::string& name);
    // The child's rectangle (cached); throws when it has none.
    engine::RectTransform* GetUIRect(const std::string& name);
    // The child's anchored position when the table was built.
    engine::Vec2 GetObjectPostion(const std::string& name);

    // A component of a named child, cached by type and name; throws
    // UIException naming the child when it has none.
    template <class T>
    T* GetChildComponent(const std::string& name) {
        const auto key = std::make_pair(std::type_index(typeid(T)), name);
        if (auto it = m_components.find(key); it != m_components.end())
            if (auto* c = dynamic_cast<T*>(it->second.Get())) return c;
        T* c = GetObject(name)->GetComponent<T>();
        if (!c) throw UIException(UIName() + " child ->" + name + "<- has no " + TypeFullName(typeid(T)));
        m_components[key] = engine::Ref<engine::Component>(c);
        return c;
    }
    engine::Image* GetImage(const std::string& name) { return GetChildComponent<engine::Image>(name); }
    engine::RawImage* GetRawImage(const std::string& name) { return GetChildComponent<engine::RawImage>(name); }
    engine::Text* GetText(const std::string& name) { return GetChildComponent<engine::Text>(name); }
    engine::Button* GetButton(const std::string& name) { return GetChildComponent<engine::Button>(name); }
    engine::Toggle* GetToggle(const std::string& name) { return GetChildComponent<engine::Toggle>(name); }
    engine::Slider* GetSlider(const std::string& name) { return GetChildComponent<engine::Slider>(name); }
    engine::InputField* GetInputField(const std::string& name) { return GetChildComponent<engine::InputField>(name); }
    engine::ScrollRect* GetScrollRect(const std::string& name) { return GetChildComponent<engine::ScrollRect>(name); }
    engine::Canvas* GetCanvas(const std::string& name) { return GetChildComponent<engine::Canvas>(name); }
    UIBase* GetUIBase(const std::string& name) { return GetChildComponent<UIBase>(name); }

    void SetText(const std::string& name, const std::string& text);
    void SetTextColor(const std::string& name, engine::Color color);
    void SetImageColor(const std::string& name, engine::Color color);
    void SetImageAlpha(const std::string& name, float alpha);
    void SetImageSprite(const std::string& name, const std::string& spritePath);
    void SetActive(const std::string& name, bool active);
    void SetButtonInteractable(const std::string& name, bool interactable);
    void SetSliderValue(const std::string& name, float value);
    void SetPosition(const std::string& name, engine::Vec2 anchoredPosition);
    void SetScale(const std::string& name, engine::Vec3 scale);
    void SetSizeDelta(const std::string& name, engine::Vec2 size);

    // Keyed input of named children (the window's event key is the window
    // name of the keys); dropped by RemoveAllListener.
    void AddOnClickListener(const std::string& buttonName, const InputEventHandle<InputUIOnClickEvent>& callBack,
                            const std::string& parm = "");
    void AddLongListener(const std::string& name, const InputEventHandle<InputUILongPressEvent>& callBack,
                         const std::string& parm = "");
    void AddOnDragListener(const std::string& name, const InputEventHandle<InputUIOnDragEvent>& callBack,
                           const std::string& parm = "");
    void AddBeginDragListener(const std::string& name, const InputEventHandle<InputUIOnBeginDragEvent>& callBack,
                              const std::string& parm = "");
    void AddEndDragListener(const std::string& name, const InputEventHandle<InputUIOnEndDragEvent>& callBack,
                            const std::string& parm = "");
    // A global event handler dropped by RemoveAllListener.
    void AddGlobalEventListener(const EventKey& key, const EventHandle& handle);

    // A window part from the template at `itemPath`, under the named child
    // (the window itself when parentName is empty), numbered from 0 and
    // initialised. Throws when the template has no UIBase.
    UIBase* CreateItem(const std::string& itemPath, const std::string& parentName = "");
    void DestroyItem(UIBase* item);
    void CleanItem();

    // Lifts a child above a tutorial mask: its own canvas (made when it has
    // none) sorts at `order`. Undone by CancelGuideModel and ClearGuideModel.
    void SetGuideMode(const std::string& name, int order = 1);
    void CancelGuideModel(engine::GameObject* go);
    void ClearGuideModel();

    // Virtual operations. OnInit runs once when the window is made,
    // OnUIDestroy when it is destroyed. RemoveAllListener drops every input
    // and global-event registration kept in the lists above; the window
    // manager calls it at the start of every close.
    virtual void OnInit() {}
    virtual void OnUIDestroy() {}
    virtual void RemoveAllListener();

    // Undoes the lifts of this window and its parts, drops the listeners,
    // destroys the parts, then OnUIDestroy.
    void DestroyUI();

    void Load(const nlohmann::json& props) override;

protected:
    // Resolves the template's paths (once; the children exist by then).
    void ResolveObjectList();

private:
    std::vector<std::optional<std::string>> objectPaths_;  // nullopt: a slot left empty
    bool objectListResolved_ = false;
    std::map<std::pair<std::type_index, std::string>, engine::Ref<engine::Component>> m_components;
};
