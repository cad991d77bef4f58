/*
 * Shows a short text that pops up, rises and then hides itself. Load keeps the path of the text
 * object, Start resolves it and records its resting height, and Tip animates from that height, so
 * Start must run before Tip.
 */
#include "framework/GameTopTip.h"

#include "UIProps.h"
#include "engine/Input.h"
#include "engine/Tween.h"

void GameTopTip::Load(const nlohmann::json& props) {
    Behaviour::Load(props);
    uiprops::GetString(props, "txtTip", tipPath_);
}

void GameTopTip::Start() {
    // An already assigned text wins over the path.
    if (!txtTip && !tipPath_.empty())
        if (engine::GameObject* go = uiprops::Resolve(gameObject(), tipPath_))
            txtTip = engine::Ref<engine::Text>(go->GetComponent<engine::Text>());
    engine::Text* text = txtTip.Get();
    if (!text) return;
    fTipDefaultPosY = text->transform()->localPosition().y;
    text->gameObject()->SetActive(false);
}

void GameTopTip::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::T)) Tip("测试游戏提示");
}

// Can be called while an earlier tip is still moving: height and scale are reset and the text
// starts over. With a resting Y of 100 it climbs to 150, then goes back to 100 and is hidden.
void GameTopTip::Tip(const std::string& strText) {
    engine::Text* text = txtTip.Get();
    if (!text) return;
    engine::Transform* t = text->transform();
    text->gameObject()->SetActive(true);
    text->SetText(strText);
    engine::Vec3 p = t->localPosition();
    p.y = fTipDefaultPosY;
    t->SetLocalPosition(p);
    t->SetLocalScale({0.5f, 0.5f, 1});
    bTipFlying = true;
    // Older tweens would otherwise keep driving the same transform.
    engine::Tweens::Kill(t);
    engine::Tweens::Scale(t, 1.0f, 0.1f);
    // The component may be gone when the move ends, so the callback holds a Ref and checks it.
    engine::Ref<GameTopTip> self(this);
    engine::Tweens::LocalMoveY(t, fTipDefaultPosY + 50, 2.0f).OnComplete([self] {
        GameTopTip* tip = self.Get();
        if (!tip) return;
        tip->bTipFlying = false;
        if (engine::Text* txt = tip->txtTip.Get()) {
            engine::Vec3 rest = txt->transform()->localPosition();
            rest.y = tip->fTipDefaultPosY;
            txt->transform()->SetLocalPosition(rest);
            txt->gameObject()->SetActive(false);
        }
    });
}
