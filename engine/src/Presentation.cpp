/*
 * Ties component names to the C++ types they create, so that objects can be put together from
 * names in data. Canvas and RectTransform get factories of their own, because what they do depends
 * on the transform the object already has; the other names register their type directly. Call it
 * before building objects that use these names.
 */
#include "engine/Presentation.h"

#include "engine/Camera.h"
#include "engine/ComponentRegistry.h"
#include "engine/LineRenderer.h"
#include "engine/ParticleSystem.h"
#include "engine/RectClip2D.h"
#include "engine/SpriteRenderer.h"
#include "engine/UI.h"
#include "engine/ui/LoopVerticalList.h"

namespace engine {

void RegisterPresentationComponents() {
    // The string is the key that data has to spell exactly. It is separate from the C++ name, so a
    // class can be renamed freely, while a changed string breaks the data that uses it.
    ComponentRegistry::Register<SpriteRenderer>("SpriteRenderer");
    ComponentRegistry::Register<RectClip2D>("RectClip2D");
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<LineRenderer>("LineRenderer");
    ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
    // A canvas stands on a RectTransform; templates need not list one.
    ComponentRegistry::Register("Canvas", [](GameObject& go) -> Component* {
        // The transform is settled before the Canvas is added, so the canvas finds a RectTransform
        // from the start; an object that already has one keeps it with its values.
        if (!dynamic_cast<RectTransform*>(go.transform())) go.AddComponent<RectTransform>();
        return go.AddComponent<Canvas>();
    });
    ComponentRegistry::Register<CanvasScaler>("CanvasScaler");
    ComponentRegistry::Register<GraphicRaycaster>("GraphicRaycaster");
    ComponentRegistry::Register("RectTransform", [](GameObject& go) -> Component* {
        // Naming RectTransform on an object that already has one, for instance because Canvas came
        // first, hands back the existing component instead of adding a second.
        if (auto* rt = dynamic_cast<RectTransform*>(go.transform())) return rt;
        return go.AddComponent<RectTransform>();
    });
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<RawImage>("RawImage");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<Outline>("Outline");
    ComponentRegistry::Register<Shadow>("Shadow");
    ComponentRegistry::Register<MeshGraphic>("MeshGraphic");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<Toggle>("Toggle");
    ComponentRegistry::Register<ToggleGroup>("ToggleGroup");
    ComponentRegistry::Register<Slider>("Slider");
    ComponentRegistry::Register<Scrollbar>("Scrollbar");
    ComponentRegistry::Register<ScrollRect>("ScrollRect");
    ComponentRegistry::Register<ui::LoopVerticalList>("LoopVerticalList");
    ComponentRegistry::Register<InputField>("InputField");
    ComponentRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    ComponentRegistry::Register<VerticalLayoutGroup>("VerticalLayoutGroup");
    ComponentRegistry::Register<GridLayoutGroup>("GridLayoutGroup");
    ComponentRegistry::Register<ContentSizeFitter>("ContentSizeFitter");
    ComponentRegistry::Register<LayoutElement>("LayoutElement");
    ComponentRegistry::Register<CanvasGroup>("CanvasGroup");
    ComponentRegistry::Register<Mask>("Mask");
    ComponentRegistry::Register<RectMask2D>("RectMask2D");
}

}  // namespace engine
