#pragma once
// Registers every drawing and UI component type under its class name, for
// templates: SpriteRenderer, Camera, LineRenderer, ParticleSystem, Canvas,
// CanvasScaler, GraphicRaycaster, RectTransform, Image, RawImage, Text,
// Outline, Shadow, MeshGraphic, Button, Toggle, ToggleGroup, Slider, Scrollbar,
// ScrollRect, InputField, HorizontalLayoutGroup, VerticalLayoutGroup,
// GridLayoutGroup, ContentSizeFitter, LayoutElement, CanvasGroup, Mask,
// RectMask2D. The app and the tests call it once before loading templates.
namespace engine {

void RegisterPresentationComponents();

}  // namespace engine
