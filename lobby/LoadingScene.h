#pragma once
// The component of the pass-through scene "LoadingScene". When it starts it
// clears what must not outlive a scene: every window (closed without its
// exit animation), every event handler, every frame timer (not called) and
// the cache of countdown objects (the stored countdowns stay and are read
// again on their next use); then it asks the overlay to load the pending
// target (ApplicationManager::SceneName) and uncover the screen.
#include "engine/GameObject.h"
#include "level/LevelUI.h"

class LoadingScene : public engine::Behaviour {
public:
    static LoadingScene* Instance() { return s_instance.Get(); }

protected:
    void Awake() override;
    void Start() override;

private:
    static inline StaticInstance<LoadingScene> s_instance;
};
