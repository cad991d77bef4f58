/*
 * Places windows under the layer parent that fits their type, for one of several UI cameras. Load
 * reads the camera records as paths, Resolve turns them into scene references at Awake or at the
 * first camera look-up, and SetLayer uses those references to reparent and stretch a window.
 * Missing parts are only logged at Awake; SetLayer throws when a window needs a layer parent that
 * isn't there.
 */
#include "framework/UILayerManager.h"

#include <stdexcept>

#include "UIProps.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "framework/UIWindowBase.h"

void UILayerManager::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    auto it = props.find("UICameraList");
    if (it == props.end()) return;
    if (!it->is_array()) throw std::runtime_error("\"UICameraList\" must be a list of camera records");
    // The two lists are cleared and filled in step, because Resolve pairs path record and camera
    // record by index.
    paths_.clear();
    UICameraList.clear();
    for (const auto& rec : *it) {
        if (!rec.is_object()) throw std::runtime_error("\"UICameraList\" must be a list of camera records");
        Paths p;
        UICameraData d;
        uiprops::GetString(rec, "m_key", d.m_key);
        uiprops::GetString(rec, "m_root", p.root);
        uiprops::GetString(rec, "m_camera", p.camera);
        uiprops::GetString(rec, "m_GameUILayerParent", p.gameUI);
        uiprops::GetString(rec, "m_FixedLayerParent", p.fixed);
        uiprops::GetString(rec, "m_NormalLayerParent", p.normal);
        uiprops::GetString(rec, "m_TopbarLayerParent", p.topbar);
        uiprops::GetString(rec, "m_PopUpLayerParent", p.popUp);
        paths_.push_back(p);
        UICameraList.push_back(d);
    }
    // New paths need a new look-up, even if an earlier set was already resolved.
    resolved_ = false;
}

// Runs once per Load, from whichever comes first, Awake or a camera look-up, so a camera can be
// asked for before Awake.
void UILayerManager::Resolve() {
    if (resolved_) return;
    resolved_ = true;
    auto find = [this](const std::string& path) -> engine::GameObject* {
        return path.empty() ? nullptr : uiprops::Resolve(gameObject(), path);
    };
    // An empty path gives a null reference instead of an exception, and Awake then names the
    // missing layer in the log.
    auto parent = [&](const std::string& path) {
        engine::GameObject* go = find(path);
        return engine::Ref<engine::Transform>(go ? go->transform() : nullptr);
    };
    for (std::size_t i = 0; i < paths_.size() && i < UICameraList.size(); ++i) {
        const Paths& p = paths_[i];
        UICameraData& d = UICameraList[i];
        // Only empty or dead references are filled, so one that is already set is kept.
        if (!d.m_root) d.m_root = engine::Ref<engine::GameObject>(find(p.root));
        if (!d.m_camera)
            if (engine::GameObject* go = find(p.camera)) d.m_camera = engine::Ref<engine::Camera>(go->GetComponent<engine::Camera>());
        if (!d.m_GameUILayerParent) d.m_GameUILayerParent = parent(p.gameUI);
        if (!d.m_FixedLayerParent) d.m_FixedLayerParent = parent(p.fixed);
        if (!d.m_NormalLayerParent) d.m_NormalLayerParent = parent(p.normal);
        if (!d.m_TopbarLayerParent) d.m_TopbarLayerParent = parent(p.topbar);
        if (!d.m_PopUpLayerParent) d.m_PopUpLayerParent = parent(p.popUp);
    }
}

void UILayerManager::Awake() {
    Resolve();
    for (std::size_t i = 0; i < UICameraList.size(); ++i) {
        UICameraData& d = UICameraList[i];
        const std::string where = d.m_key + " index : " + std::to_string(i);
        // Each camera's tree stands 2000 units behind the one before.
        if (d.m_root) d.m_root->transform()->SetLocalPosition({0, 0, -2000.0f * static_cast<float>(i)});
        else engine::Log::Error("UILayerManager :Root is null!  key : " + where);
        if (!d.m_camera) engine::Log::Error("UILayerManager :Camera is null!  key : " + where);
        if (!d.m_GameUILayerParent) engine::Log::Error("UILayerManager :GameUILayerParent is null! key : " + where);
        if (!d.m_FixedLayerParent) engine::Log::Error("UILayerManager :FixedLayerParent is null! key : " + where);
        if (!d.m_NormalLayerParent) engine::Log::Error("UILayerManager :NormalLayerParent is null! key : " + where);
        if (!d.m_TopbarLayerParent) engine::Log::Error("UILayerManager :TopbarLayerParent is null! key : " + where);
        if (!d.m_PopUpLayerParent) engine::Log::Error("UILayerManager :popUpLayerParent is null! key : " + where);
    }
}

UICameraData& UILayerManager::GetUICameraDataByKey(const std::string& key) {
    Resolve();
    if (UICameraList.empty()) throw UIException("UICameraList is null ! " + key);
    // An empty key means the first camera in the list. A key that matches nothing throws and
    // doesn't fall back to the first, and of two records with the same key the earlier one is
    // found.
    if (key.empty()) return UICameraList.front();
    for (auto& d : UICameraList)
        if (d.m_key == key) return d;
    throw UIException("Dont Find UILayerData by " + key);
}

void UILayerManager::SetLayer(UIWindowBase* window, const std::string& cameraKey) {
    if (!window) return;
    // The argument goes before the window's own key. If both are empty, the first camera is used.
    UICameraData& data = GetUICameraDataByKey(cameraKey.empty() ? window->cameraKey : cameraKey);
    engine::Transform* parent = nullptr;
    switch (window->m_UIType) {
        case UIType::GameUI: parent = data.m_GameUILayerParent.Get(); break;
        case UIType::Fixed: parent = data.m_FixedLayerParent.Get(); break;
        case UIType::Normal: parent = data.m_NormalLayerParent.Get(); break;
        case UIType::TopBar: parent = data.m_TopbarLayerParent.Get(); break;
        case UIType::PopUp: parent = data.m_PopUpLayerParent.Get(); break;
    }
    // Thrown before the window is touched, so after a failure it still stands under its former
    // parent.
    if (!parent) throw UIException("UILayerManager SetLayer: no layer parent for ->" + window->UIName() + "<-");
    engine::Transform* t = window->transform();
    t->SetParent(parent, false);
    t->SetLocalScale({1, 1, 1});
    auto* rt = dynamic_cast<engine::RectTransform*>(t);
    if (rt) rt->SetSizeDelta({0, 0});
    // A GameUI window keeps its own anchors, position and place among its siblings. Windows of the
    // other layers go on to fill their parent.
    if (window->m_UIType == UIType::GameUI) return;
    if (rt) {
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({1, 1});
        // Size delta is measured against the anchors, so it is set to zero again now that they
        // span the parent from 0,0 to 1,1. The window then has exactly the parent's size.
        rt->SetSizeDelta({0, 0});
        rt->SetAnchoredPosition({0, 0});
    }
    t->SetLocalPosition({0, 0, 0});
    // Puts the window after those already in the layer. UIManager's trimming of hidden windows
    // relies on this order: a low sibling index means placed earlier.
    t->SetAsLastSibling();
}
