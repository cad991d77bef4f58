#pragma once
// The demo scene: a board row of placeholder art, a moving sprite, a panel
// with a button, two-script text, an image and a scroll view. It stands in
// until the game's own scenes take over.
namespace engine {
class Runtime;
}

namespace app {

constexpr const char* kDemoScene = "Demo";
void RegisterDemoScene(engine::Runtime& rt);

}  // namespace app
