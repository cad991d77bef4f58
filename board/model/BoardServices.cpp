/*
 * Keeps the board's replaceable services in one state object owned by the runtime, and defines
 * default behaviour for them. Board code reaches a service through its accessor, while a setter
 * installs another implementation, and a null one brings the default back. The defaults forward
 * player data to the user records, turn audio keys into clip names, and return pieces to their
 * pool. The default mechanics also pass a removal on to the four neighbouring pieces.
 */
#include "board/model/BoardServices.h"

#include "board/model/Candy.h"
#include "board/model/Down.h"
#include "board/model/GameManage.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Runtime.h"
#include "framework/AudioPlayManager.h"
#include "framework/RecordManager.h"
#include "framework/SceneObjectManager.h"

namespace {

// Each slot starts with a base class object, so the accessors can dereference it before any setter
// has run.
struct BoardServicesState {
    explicit BoardServicesState(engine::Runtime&) {}
    std::shared_ptr<BoardMechanics> mechanics = std::make_shared<BoardMechanics>();
    std::shared_ptr<BoardSkills> skills = std::make_shared<BoardSkills>();
    std::shared_ptr<LevelSceneServices> scene = std::make_shared<LevelSceneServices>();
    std::shared_ptr<LevelGuideServices> guide = std::make_shared<LevelGuideServices>();
    std::shared_ptr<BoardAudio> audio = std::make_shared<BoardAudio>();
    std::shared_ptr<BoardPlayer> player = std::make_shared<BoardPlayer>();
};

// Looked up through the runtime on each call instead of being held in a static, so the services
// belong to the runtime that is current.
BoardServicesState& State() { return engine::Runtime::Get().Service<BoardServicesState>(); }

// Null is replaced by a fresh default, which keeps the rule that no slot is ever empty.
template <class T>
void Put(std::shared_ptr<T>& slot, std::shared_ptr<T> s) {
    slot = s ? std::move(s) : std::make_shared<T>();
}

}  // namespace

// Fetch the reference when it is needed and do not store it: a later setter may release the object
// behind it.
BoardMechanics& BoardServices::Mechanics() { return *State().mechanics; }
BoardSkills& BoardServices::Skills() { return *State().skills; }
LevelSceneServices& BoardServices::Scene() { return *State().scene; }
LevelGuideServices& BoardServices::Guide() { return *State().guide; }
BoardAudio& BoardServices::Audio() { return *State().audio; }
BoardPlayer& BoardServices::Player() { return *State().player; }
void BoardServices::SetMechanics(std::shared_ptr<BoardMechanics> s) { Put(State().mechanics, std::move(s)); }
void BoardServices::SetSkills(std::shared_ptr<BoardSkills> s) { Put(State().skills, std::move(s)); }
void BoardServices::SetScene(std::shared_ptr<LevelSceneServices> s) { Put(State().scene, std::move(s)); }
void BoardServices::SetGuide(std::shared_ptr<LevelGuideServices> s) { Put(State().guide, std::move(s)); }
void BoardServices::SetAudio(std::shared_ptr<BoardAudio> s) { Put(State().audio, std::move(s)); }
void BoardServices::SetPlayer(std::shared_ptr<BoardPlayer> s) { Put(State().player, std::move(s)); }

// The default skill affects no other piece; it just completes the removal of the piece that
// carries it. Skill_MQ is left alone.
void BoardSkills::UseSkill(Candy* piece, SkillType type, int /*candyType*/, Candy* /*exclude*/,
                           const std::vector<CellPos>* /*skip*/) {
    if (!piece || type == SkillType::Skill_MQ) return;
    const CandyState s = piece->GetState();
    // An idle piece is not being removed, and one in RemoveEnd is already finishing, so ending
    // either here would be wrong or a repeat.
    if (s != CandyState::None && s != CandyState::RemoveEnd) piece->RemoveEnd(true, false);
}

const std::vector<std::string>& BoardSkills::yanliaopingcolors() {
    // Built on the first call and constant afterwards, so the returned reference stays valid.
    static const std::vector<std::string> skins = {"hongse", "huangse", "lanse", "lvse", "fense", "chengse"};
    return skins;
}

// Asks the Down object in the piece's own cell; no piece, no board or no such object all give
// false.
bool BoardMechanics::AffectD(Candy* piece) {
    if (!piece) return false;
    auto* board = GameManage::Instance();
    Down* d = board ? board->GetDown(piece->row, piece->col) : nullptr;
    return d && d->isAffectByObj();
}

// Spreads the removal of the piece on this cell to its neighbours above, below, left and right.
// The piece must still be on the grid when this is called, since its position and colour are read
// from it.
void BoardMechanics::CheckRemoveGround(int row, int col, SkillType skillType) {
    auto* board = GameManage::Instance();
    Candy* piece = board ? board->GetCandy(row, col) : nullptr;
    if (!piece) return;
    const int function = piece->GetFunction();
    // The strawberry box and the four-colour box (function 10) hit nobody around them.
    if (function == CandyFunction::StrawberryBox || function == 10) return;
    // The flag works once: it is cleared here, and this removal neither hits neighbours nor adds
    // to the ground clear count.
    if (piece->isRemoveByProp) {
        piece->isRemoveByProp = false;
        return;
    }
    // Counts one per removal, however many neighbours are hit afterwards.
    BoardServices::Scene().AddGroundClearNum(1);
    const bool bySkill = skillType != SkillType::None;
    // Copied before the loop, so all neighbours receive the same colour and removal sequence even
    // if a hit changes the source piece.
    const int id = piece->candyType, seq = piece->removeSeq;
    // Taken first, then asked one by one: a hit may end or move a neighbour.
    CandyList around;
    for (Candy* n : {piece->GetUpCandy(false, false), piece->GetDownCandy(false, false), piece->GetLeftCandy(false, false),
                     piece->GetRightCandy(false, false)})
        around.emplace_back(n);
    for (const auto& ref : around) {
        Candy* n = ref.Get();
        // Tested right before each hit, not when the list was made, because an earlier hit in this
        // loop may have removed or locked this neighbour. Missing neighbours are null entries and
        // drop out here too.
        if (n && n->GetIsNone() && !n->isLock) n->RemoveByGround(bySkill, skillType, id, seq);
    }
}

void LevelSceneServices::DestroyCandyObject(Candy* piece, float delay) {
    if (!piece) return;
    engine::GameObject* go = piece->gameObject();
    // Without a PoolObject component the object did not come from a pool and is really destroyed;
    // otherwise it goes back for reuse, so pointers to the piece may later show a different one.
    if (!go->GetComponent<PoolObject>()) {
        engine::Destroy(go, delay);
        return;
    }
    // A zero or negative delay takes the overload that returns the object without waiting.
    if (delay > 0) SceneObjectManager::DestroyPoolObject(go, delay);
    else SceneObjectManager::DestroyPoolObject(go);
}

void LevelSceneServices::RemoveTarget6(engine::GameObject* strawberry) {
    if (strawberry) engine::Destroy(strawberry);
}

// These calls read the user records each time and cache nothing, so a change there shows at the
// next call.
bool BoardPlayer::GetInfiniteLife() { return UserData::Instance().GetInfiniteLife(); }
void BoardPlayer::DelUserLife(std::int32_t life) { UserData::Instance().DelUserLife(life); }
bool BoardPlayer::IsDifficultLevel() { return UserDataDifficult::Instance().isDifficultLevel; }
std::int32_t BoardPlayer::GetDifficultSelectLevel() { return UserDataDifficult::Instance().GetUserSelectLevel(); }
// The lose count for difficult levels is kept in UserData, unlike the two difficult values above.
std::int32_t BoardPlayer::GetDifficultLoseNumByLevel() { return UserData::Instance().GetDifficultLoseNumByLevel(); }
std::int32_t BoardPlayer::GetUserLevel() { return UserData::Instance().GetUserLevel(); }
std::int32_t BoardPlayer::GetMaxLevel() { return UserData::Instance().GetMaxLevel(); }
std::int32_t BoardPlayer::GetUserStageLevel() { return UserData::Instance().GetUserStageLevel(); }
std::int32_t BoardPlayer::GetUserSelectLevel() { return UserData::Instance().GetUserSelectLevel(); }
std::int32_t BoardPlayer::GetLoseNumByLevel() { return UserData::Instance().GetLoseNumByLevel(); }
void BoardPlayer::AddChristmasTaskNum(std::int32_t num) { UserData::Instance().AddChristmasTaskNum(num); }
void BoardPlayer::AddTaskNumByType(std::int32_t type, std::int32_t value) {
    UserData::Instance().AddTaskNumByType(type, value);
}
// The fallback of -1 tells a missing record apart from a stored index of 0.
std::int32_t BoardPlayer::GetChristmasTaskIndex() { return RecordManager::GetIntRecord("Christmas", "nowTaskIndex", -1); }
std::int32_t BoardPlayer::GetGameWinNum() { return UserData::Instance().GetGameWinNum(); }
std::int32_t BoardPlayer::GetGameLoseNum() { return UserData::Instance().GetGameLoseNum(); }

namespace {
// Callers name sounds by key while the player wants clip names; both play methods translate here,
// so a clip can be renamed in the audio table alone.
const std::string& ClipName(data::AudioKey key) {
    return data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name);
}
}  // namespace

void BoardAudio::PlaySFX2D(data::AudioKey key, bool nowPlay, float volumeScale) {
    AudioPlayManager::PlaySFX2D(ClipName(key), nowPlay, volumeScale);
}

void BoardAudio::PlayMusic(data::AudioKey key, int channel, float volume, bool loop, float fadeIn) {
    AudioPlayManager::PlayMusic2D(ClipName(key), channel, volume, loop, fadeIn);
}
