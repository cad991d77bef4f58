// The skeleton components and the registration of the animation, audio and
// collider component types.
#include <nlohmann/json.hpp>

#include "engine/Animator.h"
#include "engine/Audio.h"
#include "engine/ComponentRegistry.h"
#include "engine/Log.h"
#include "engine/Physics2D.h"
#include "engine/Skeleton.h"
#include "engine/Time.h"

namespace engine {

SkeletonBehaviour::~SkeletonBehaviour() {
    if (state_) state_->Abandon();
}

// A key that is absent keeps the member's present value. The data path comes last because setting
// it on an initialized component rebuilds at once, using the skin, animation and loop read above.
void SkeletonBehaviour::Load(const nlohmann::json& props) {
    initialSkinName = props.value("initialSkin", initialSkinName);
    startingAnimation = props.value("animationName", startingAnimation);
    loop = props.value("loop", loop);
    timeScale = props.value("timeScale", timeScale);
    if (auto it = props.find("skeletonData"); it != props.end()) SetSkeletonDataPath(it->get<std::string>());
}

void SkeletonBehaviour::LoadData(const std::string& path) {
    dataPath_ = path;
    data_.reset();
    if (path.empty()) return;
    data_ = SkeletonData::Load(path);  // throws for a malformed file
    if (!data_) Log::Warning("skeleton data ->" + path + "<- not found; its animations play as silence");
}

void SkeletonBehaviour::SetSkeletonDataPath(const std::string& path) {
    LoadData(path);
    // Before the first Initialize loading is enough, as the skeleton and state are built from
    // data_ then.
    if (initialized_) Initialize(true);
}

// With overwrite, the skeleton and state are built anew: slot changes, tracks and handlers set on
// the old state are lost.
void SkeletonBehaviour::Initialize(bool overwrite) {
    if (initialized_ && !overwrite) return;
    initialized_ = true;
    skeleton_ = Skeleton(data_);
    skeleton_.color = Color{};
    if (!initialSkinName.empty()) skeleton_.SetSkin(initialSkinName);
    if (state_) {
        // Its Update may be running (we are called from one of its callbacks):
        // stop it and free it later.
        state_->Abandon();
        retired_.push_back(std::move(state_));
    }
    state_ = std::make_unique<AnimationState>(data_, this);
    if (!startingAnimation.empty()) state_->SetAnimation(0, startingAnimation, loop);
}

Skeleton& SkeletonBehaviour::skeleton() {
    Initialize(false);
    return skeleton_;
}

// Usable before Awake, since the first call initializes. Fetch the reference again after a
// rebuild: the old state is only parked in retired_ until the next frame's Update.
AnimationState& SkeletonBehaviour::state() {
    Initialize(false);
    return *state_;
}

// This scale multiplies with those of the state and the entry: 0.1 s at scales 2, 1 and 0.5 moves
// the track by 0.1 s.
void SkeletonBehaviour::Update(float deltaTime) { state().Update(deltaTime * timeScale); }

// Unlike state(), asking for the name does not initialize; before that it is empty.
std::string SkeletonBehaviour::AnimationName() const {
    if (!state_) return {};
    auto e = state_->GetCurrent(0);
    return e ? e->animationName() : std::string();
}

float SkeletonBehaviour::AnimationTime() const {
    if (!state_) return 0;
    auto e = state_->GetCurrent(0);
    return e ? e->animationTime() : 0;
}

void SkeletonBehaviour::Awake() { Initialize(false); }

void SkeletonBehaviour::Update() {
    retired_.clear();  // never inside a state's own callbacks: the frame calls this
    Update(Time::deltaTime());
}

void SkeletonAnimation::Load(const nlohmann::json& props) {
    SkeletonBehaviour::Load(props);
    sortingLayerName = props.value("sortingLayer", sortingLayerName);
    sortingOrder = props.value("sortingOrder", sortingOrder);
}

void RegisterAnimationComponents() {
    // Names are given apart from the types, so renaming a class leaves its registered name
    // unchanged.
    ComponentRegistry::Register<SkeletonAnimation>("SkeletonAnimation");
    ComponentRegistry::Register<SkeletonGraphic>("SkeletonGraphic");
    ComponentRegistry::Register<Animator>("Animator");
    ComponentRegistry::Register<AudioSource>("AudioSource");
    ComponentRegistry::Register<AudioListener>("AudioListener");
    ComponentRegistry::Register<BoxCollider2D>("BoxCollider2D");
    ComponentRegistry::Register<CircleCollider2D>("CircleCollider2D");
}

}  // namespace engine
