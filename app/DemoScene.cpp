/*
 * Wires behaviour onto objects that already exist in the demo scene. RegisterDemoScene hands SetUp
 * to the runtime under kDemoScene, and SetUp then finds its objects by name or path, so renaming
 * one in the scene silently drops its part.
 */
#include "DemoScene.h"

#include <string>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/Tween.h"
#include "engine/UI.h"

namespace app {
namespace {

void SetUp() {
    using namespace engine;
    // The star glides left and right for ever.
    if (GameObject* star = GameObject::Find("DemoSprite"))
        Tweens::MoveX(star->transform(), 3.0f, 2.0f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);

    // Each list item gets its own label and candy.
    static const char* const kColours[] = {"red", "yellow", "blue", "green", "purple", "orange"};
    // One entry per list item: the loop below reads index i - 1 up to 9, so its bound and this
    // array must change together.
    static const char* const kLabels[] = {"Red candy", "Yellow candy", "Blue candy", "Green candy", "Purple candy",
                                          "Orange candy", "糖果 七", "キャンディ 8", "Item 9", "Item 10"};
    // Items count from 1, the arrays from 0. The six colours wrap: Item7 gets index 6 % 6 = 0,
    // red, and Item10 index 3, green.
    for (int i = 1; i <= 10; ++i) {
        GameObject* item = GameObject::Find("DemoCanvas/Panel/ScrollView/Content/Item" + std::to_string(i));
        if (!item) continue;
        if (Transform* t = item->transform()->Find("Label"))
            if (auto* text = t->gameObject()->GetComponent<Text>()) text->SetText(kLabels[i - 1]);
        if (Transform* t = item->transform()->Find("Icon"))
            if (auto* img = t->gameObject()->GetComponent<Image>())
                img->SetSprite(std::string("GameScene/GameObj/Element/Candy/candy_") + kColours[(i - 1) % 6]);
    }

    // Play counts its clicks into the coin counter.
    GameObject* play = GameObject::Find("DemoCanvas/Panel/PlayButton");
    GameObject* count = GameObject::Find("DemoCanvas/Panel/Coins/Count");
    if (play && count) {
        Ref<Text> label(count->GetComponent<Text>());
        auto clicks = std::make_shared<int>(0);
        // The handler outlives SetUp, so it captures copies: the shared pointer keeps the count
        // alive between clicks. Each click adds 10, so the third shows 30.
        play->GetComponent<Button>()->onClick.Add([label, clicks] {
            ++*clicks;
            if (label) label->SetText(std::to_string(*clicks * 10));
            Log::Info("demo: Play clicked");
        });
    }
}

}  // namespace

void RegisterDemoScene(engine::Runtime& rt) { rt.RegisterScene(kDemoScene, SetUp); }

}  // namespace app
