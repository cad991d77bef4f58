#pragma once
// The UI cameras of the UI root and the parents of the five display layers
// under each. The records come from the root template; their object fields
// are paths from the UI root's object:
//   "UICameraList": [ { "m_key": "DefaultUI", "m_root": "DefaultUI",
//       "m_camera": "DefaultUI/UICamera",
//       "m_GameUILayerParent": "DefaultUI/Canvas/GameUI", ... } ]
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/GameObject.h"

class UIWindowBase;

struct UICameraData {
    std::string m_key;
    engine::Ref<engine::GameObject> m_root;
    engine::Ref<engine::Camera> m_camera;
    engine::Ref<engine::Transform> m_GameUILayerParent;
    engine::Ref<engine::Transform> m_FixedLayerParent;
    engine::Ref<engine::Transform> m_NormalLayerParent;
    engine::Ref<engine::Transform> m_TopbarLayerParent;
    engine::Ref<engine::Transform> m_PopUpLayerParent;
};

class UILayerManager : public engine::Behaviour {
public:
    std::vector<UICameraData> UICameraList;

    // Makes the window a child of its layer's parent in the camera record of
    // `cameraKey` (the window's own cameraKey when empty), at scale 1 with no
    // size offset; a stacked layer's window also fills the parent and goes
    // last among its siblings, so it draws above them.
    void SetLayer(UIWindowBase* window, const std::string& cameraKey = "");
    // The record of the key; "" or an unknown empty key gives the first.
    // Throws UIException "UICameraList is null ! " + key for an empty list
    // and "Dont Find UILayerData by " + key when no record matches.
    UICameraData& GetUICameraDataByKey(const std::string& key);

    void Load(const nlohmann::json& props) override;

protected:
    // Resolves the records, places camera i's root at z = -2000 i and logs
    // each missing part.
    void Awake() override;

private:
    struct Paths {
        std::string root, camera, gameUI, fixed, normal, topbar, popUp;
    };
    void Resolve();
    std::vector<Paths> paths_;
    bool resolved_ = false;
};
