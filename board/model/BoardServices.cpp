#include "board/model/BoardServices.h"

#include "board/model/Down.h"
#include "board/model/GameManage.h"
#include "data/UserData.h"
#include "data/UserDataDifficult.h"
#include "engine/Runtime.h"
#include "framework/AudioPlayManager.h"

namespace {

struct BoardServicesState {
    explicit BoardServicesState(engine::Runtime&) {}
    std::shared_ptr<BoardMechanics> mechanics = std::make_shared<BoardMechanics>();
    std::shared_ptr<BoardSkills> skills = std::make_shared<BoardSkills>();
    std::shared_ptr<LevelSceneServices> scene = std::make_shared<LevelSceneServices>();
    std::shared_ptr<LevelGuideServices> guide = std::make_shared<LevelGuideServices>();
    std::shared_ptr<BoardAudio> audio = std::make_shared<BoardAudio>();
    std::shared_ptr<BoardPlayer> player = std::make_shared<BoardPlayer>();
};

BoardServicesState& State() { return engine::Runtime::Get().Service<BoardServicesState>(); }

template <class T>
void Put(std::shared_ptr<T>& slot, std::shared_ptr<T> s) {
    slot = s ? std::move(s) : std::make_shared<T>();
}

}  // namespace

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

const std::vector<std::string>& BoardSkills::yanliaopingcolors() {
    static const std::vector<std::string> skins = {"hongse", "huangse", "lanse", "lvse", "fense", "chengse"};
    return skins;
}

bool BoardMechanics::AffectD(Candy* piece) {
    if (!piece) return false;
    auto* board = GameManage::Instance();
    Down* d = board ? board->GetDown(piece->row, piece->col) : nullptr;
    return d && d->isAffectByObj();
}

bool BoardPlayer::GetInfiniteLife() { return UserData::Instance().GetInfiniteLife(); }
void BoardPlayer::DelUserLife(std::int32_t life) { UserData::Instance().DelUserLife(life); }
bool BoardPlayer::IsDifficultLevel() { return UserDataDifficult::Instance().isDifficultLevel; }
std::int32_t BoardPlayer::GetDifficultSelectLevel() { return UserDataDifficult::Instance().GetUserSelectLevel(); }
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
std::int32_t BoardPlayer::GetGameWinNum() { return UserData::Instance().GetGameWinNum(); }
std::int32_t BoardPlayer::GetGameLoseNum() { return UserData::Instance().GetGameLoseNum(); }

namespace {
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
