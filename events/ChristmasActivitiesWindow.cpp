/*
 * Runs the gift activity on stored records, so a closed window or a restart loses no progress. The
 * record GetGift is the state the steps share: 0 waits for a pick, 1 to 3 is a task running for
 * that gift, 4 to 6 is that gift opened, and once the countdown is out it counts as 0. A pick goes
 * through OnClickReveive and GetGift to either SetTask or Open, and a finished task reaches Open
 * through OnClickReceive. Open pays first, then redraws with InitButton and starts the show in
 * PlayReveive. InitButton skips a state it has already drawn, so a forced redraw sets oldIndex to
 * -1 first.
 */
#include "events/ChristmasActivitiesWindow.h"

#include <algorithm>
#include <vector>

#include "data/GameDataTable.h"
#include "data/UserData.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "events/EventsSocial.h"
#include "events/WeeklyGuide.h"
#include "framework/CountDownTimerManager.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "level/LevelServices.h"
#include "lobby/LobbyServices.h"
#include "lobby/LobbyWindowKit.h"

namespace {

namespace T = engine::Tweens;
using Key = data::ConfigChristmasKey;
using Col = data::ConfigChristmasType;
using Table = data::DataConfigChristmas;

constexpr const char* kBoxFx = "FXPre/UI/fx_ui_shengdanlihe/fx_ui_shengdanlihe";
constexpr const char* kBoomFx = "FXPre/UI/fx_ui_lihelingqu/fx_ui_lihelingqu_boom";
constexpr const char* kSparkle = "FXPre/UI/fx_ui_lihelingqu/fx_ui_lihelingqulizi";
constexpr const char* kRewardIcon = "LevelScene/GivePropsUI2";
constexpr const char* kRewardCount = "UI/ChristmasActivitiesWindow/RewardCount";

// Language keys of the tip line, one per picture of InitButton: state 0 with picks left, state 0
// without, a running task, an opened gift.
constexpr const char* kTipChoose = "ChristmasGifts_tipChoose";
constexpr const char* kTipAllDone = "ChristmasGifts_tipAllDone";
constexpr const char* kTipTask = "ChristmasGifts_tipTask";
constexpr const char* kTipOpen = "ChristmasGifts_tipOpen";

// The raw stored state. It stays at its last value after the countdown has run out, so callers
// pair it with CheckCountDown and treat the state as 0 then.
std::int32_t GiftState() { return RecordManager::GetIntRecord(ChristmasActivitiesWindow::kTable, "GetGift", 0); }
// Progress of the current task. It can pass the need, so InitButton caps it for display and the
// claim compares with "less than".
std::int32_t TaskNum() { return RecordManager::GetIntRecord(ChristmasActivitiesWindow::kTable, "TaskNum", 0); }

// A row's reward id and count; the table's check has made sure both parse.
std::pair<std::int32_t, std::int32_t> RowReward(const std::string& rowName) {
    const auto& t = Table::Instance();
    const auto id = StringUtils::ParseInt(t.GetContentByKeyAndType(rowName, Col::rewardid));
    const auto n = StringUtils::ParseInt(t.GetContentByKeyAndType(rowName, Col::reward));
    return {id.value_or(0), n.value_or(0)};
}

// Plays on track 0, replacing the animation there; a gift missing from the template is skipped.
void Play(engine::SkeletonGraphic* sk, const char* anim, bool loop) {
    if (sk) sk->SetAnimation(0, anim, loop);
}

}  // namespace

// ---- the tasks ----------------------------------------------------------------------------------------

const char* TaskTypeName(TaskType type) {
    switch (type) {
        case TaskType::ClearLevel: return "ClearLevel";
        case TaskType::ClearRedCandy: return "ClearRedCandy";
        case TaskType::ClearYellowCandy: return "ClearYellowCandy";
        case TaskType::ClearBlueCandy: return "ClearBlueCandy";
        case TaskType::GetStars: return "GetStars";
        case TaskType::ShareFacebook: return "ShareFacebook";
    }
    // Reached only by a value cast from outside the enum; the switch has no default, which lets a
    // compiler warn when a new task type is left out.
    return "";
}

namespace {

// The language key of a task's line; "^" takes its count.
const char* TaskTextKey(TaskType type) {
    switch (type) {
        case TaskType::ClearLevel: return "ChristmasGifts_taskLevel";
        case TaskType::ClearRedCandy: return "ChristmasGifts_taskRed";
        case TaskType::ClearYellowCandy: return "ChristmasGifts_taskYellow";
        case TaskType::ClearBlueCandy: return "ChristmasGifts_taskBlue";
        case TaskType::GetStars: return "ChristmasGifts_taskStars";
        case TaskType::ShareFacebook: return "ChristmasGifts_taskShare";
    }
    return "";
}

}  // namespace

// Puts the count into the translated line: the red candy task passes "30" for the "^".
std::string TaskObj::GetText() const { return levelui::TextWith(TaskTextKey(type_), std::to_string(num_)); }

// The keys are what nowTaskIndex stores, so renumbering them would turn a player's running task
// into another one. Sharing must keep the highest key, because SetTask leaves it out by shortening
// the range.
std::map<std::int32_t, TaskObj> ChristmasActivitiesWindow::BuildTaskList() {
    return {{0, TaskObj(TaskType::ClearLevel, 2)},        {1, TaskObj(TaskType::ClearRedCandy, 30)},
            {2, TaskObj(TaskType::ClearYellowCandy, 30)}, {3, TaskObj(TaskType::ClearBlueCandy, 30)},
            {4, TaskObj(TaskType::GetStars, 3)},          {5, TaskObj(TaskType::ShareFacebook, 1)}};
}

// ---- the table and the stored values ------------------------------------------------------------------

void ChristmasActivitiesWindow::CheckTable() {
    const auto& t = Table::Instance();
    bool type1 = false, type2 = false;
    for (std::size_t k = 0; k < Table::kKeyCount; ++k) {
        const Key key = static_cast<Key>(k);
        const std::string row(Table::KeyName(key));
        // Both cells must parse in every row, whatever its type, since RowReward would otherwise
        // turn a bad cell into 0.
        for (Col c : {Col::rewardid, Col::reward})
            if (!StringUtils::ParseInt(t.GetContentByKeyAndType(key, c)))
                throw data::GameDataError("table ->ConfigChristmas<- row ->" + row + "<- column ->" +
                                          std::string(Table::ColumnName(c)) + "<-: not a whole number");
        // A type that does not parse is an empty optional and equals neither 1 nor 2: such a row
        // is no error here and is never drawn by GetRewardID.
        const auto type = StringUtils::ParseInt(t.GetContentByKeyAndType(key, Col::type));
        type1 = type1 || type == 1;
        type2 = type2 || type == 2;
    }
    // Open draws from type 1 and SetTask from type 2; with either missing, GetRewardID would throw
    // in the middle of a click.
    if (!type1 || !type2)
        throw data::GameDataError("table ->ConfigChristmas<- needs rows of type 1 and of type 2");
}

std::string ChristmasActivitiesWindow::GetRewardID(std::int32_t type) {
    const auto& t = Table::Instance();
    std::vector<Key> rows;
    // Collecting the matches first gives each the same chance: with 4 rows of the type, each wins
    // 1 draw in 4.
    for (std::size_t k = 0; k < Table::kKeyCount; ++k)
        if (StringUtils::ParseInt(t.GetContentByKeyAndType(static_cast<Key>(k), Col::type)) == type)
            rows.push_back(static_cast<Key>(k));
    if (rows.empty())
        throw data::GameDataError("table ->ConfigChristmas<- has no row of type ->" + std::to_string(type) + "<-");
    // The upper bound is exclusive, so the index stays within rows; the check above rules out an
    // empty range.
    const int at = engine::Random::Range(0, static_cast<int>(rows.size()));
    return std::string(Table::KeyName(rows[static_cast<std::size_t>(at)]));
}

std::int32_t ChristmasActivitiesWindow::StoredTaskIndex() {
    const std::int32_t i = RecordManager::GetIntRecord(kTable, "nowTaskIndex", 0);
    // The bounds are the keys of BuildTaskList; a task added there needs this range and the draw
    // in SetTask widened too.
    if (i >= 0 && i <= 5) return i;
    engine::Log::Warning("Christmas: stored nowTaskIndex " + std::to_string(i) + " names no task; task 0 is used");
    return 0;
}

std::string ChristmasActivitiesWindow::StoredRewardID() {
    std::string id = RecordManager::GetStringRecord(kTable, "RewardID", "id1");
    // A record never written reads as "id1" without a warning; the warning is for a stored name
    // the table no longer has.
    if (Table::FindKey(id)) return id;
    engine::Log::Warning("Christmas: stored RewardID ->" + id + "<- names no row; id1 is used");
    return "id1";
}

// True when a new pick may start. A missing manager or a timer never started counts as run out, so
// a player's first pick needs no countdown.
bool ChristmasActivitiesWindow::CheckCountDown() {
    CountDownTimerManager* m = CountDownTimerManager::Instance();
    CountDown* c = m ? m->GetCountDownTimer(kCountDown) : nullptr;
    return !c || c->IsTimeUp();
}

// Starts the countdown if there is none, restarts one that has run out and leaves a running one
// alone. A claim therefore gives no fresh wait: a task taken at 0 s and claimed at 3000 s leaves
// 4200 s until the next pick.
void ChristmasActivitiesWindow::TakeCountDown() {
    CountDownTimerManager* m = CountDownTimerManager::Instance();
    if (!m) return;
    CountDown* c = m->GetCountDownTimer(kCountDown);
    if (!c) m->AddCountDownTimer(kCountDown, kPeriod);
    else if (c->IsTimeUp()) m->ResetCountDownTimer(kCountDown, kPeriod);
}

// ---- the window ---------------------------------------------------------------------------------------

void ChristmasActivitiesWindow::OnInit() {
    engine::GameObject* root = gameObject();
    // Children are found by name, so the template may move them but not rename them. A missing one
    // gives a null Ref, which the later code tests.
    const auto obj = [root](const char* n) { return WeeklyGuide::FindNamed(root, n); };
    const auto text = [&](const char* n) {
        engine::GameObject* go = obj(n);
        return engine::Ref<engine::Text>(go ? go->GetComponent<engine::Text>() : nullptr);
    };
    const auto gift = [&](const char* n) {
        engine::GameObject* go = obj(n);
        return engine::Ref<engine::SkeletonGraphic>(go ? go->GetComponent<engine::SkeletonGraphic>() : nullptr);
    };
    const auto button = [&](const char* n) {
        engine::GameObject* go = obj(n);
        return engine::Ref<ButtonAnimation>(go ? go->GetComponent<ButtonAnimation>() : nullptr);
    };
    christmasActivitiesTipText = text("christmasActivitiesTipText");
    taskText = text("taskText");
    taskNumText = text("taskNumText");
    countDownTimeText = text("countDownTimeText");
    rewardText = text("rewardText");
    gift1 = gift("gift1");
    gift2 = gift("gift2");
    gift3 = gift("gift3");
    button1 = button("button1");
    button2 = button("button2");
    button3 = button("button3");
    receiveButton = engine::Ref<engine::GameObject>(obj("receiveButton"));
    unReceiveButton = engine::Ref<engine::GameObject>(obj("unReceiveButton"));
    taskPanel = engine::Ref<engine::GameObject>(obj("taskPanel"));
    rewardMask = engine::Ref<engine::GameObject>(obj("rewardMask"));
    if (engine::GameObject* fill = obj("taskFill")) taskFill = engine::Ref<engine::Image>(fill->GetComponent<engine::Image>());

    const engine::Ref<ChristmasActivitiesWindow> self(this);
    // The gift buttons are ButtonAnimation objects with a click list of their own, so they cannot
    // go through the bind helper below, which expects an engine Button.
    const auto bindAnim = [&self](ButtonAnimation* b, void (ChristmasActivitiesWindow::*fn)()) {
        if (b) b->m_OnClick.Add([self, fn] {
                if (self) (self.Get()->*fn)();
            });
    };
    bindAnim(button1.Get(), &ChristmasActivitiesWindow::OnClickReveive1);
    bindAnim(button2.Get(), &ChristmasActivitiesWindow::OnClickReveive2);
    bindAnim(button3.Get(), &ChristmasActivitiesWindow::OnClickReveive3);
    const auto bind = [this, &obj](const char* n, void (ChristmasActivitiesWindow::*fn)()) {
        engine::GameObject* go = obj(n);
        lobbyui::OnClick(this, go ? go->GetComponent<engine::Button>() : nullptr, fn);
    };
    // The receive button is bound even while hidden; InitButton shows it only when the need is
    // met, and OnClickReceive checks again.
    bind("receiveButton", &ChristmasActivitiesWindow::OnClickReceive);
    bind("rewardMask", &ChristmasActivitiesWindow::OnClickContinue);
    bind("shareButton", &ChristmasActivitiesWindow::OnClickFacebookShare);
    bind("closeBtn", &ChristmasActivitiesWindow::OnClickClose);
}

void ChristmasActivitiesWindow::OnOpen() {
    s_instance.Set(this);
    events::ChristmasLog(events::ChristmasLogType::Click, "");
    // A reused window may have been closed in the middle of a show; a flag left true would refuse
    // picks, claims and the tap that closes the mask.
    showReward = false;
    levelui::SetActive(rewardMask.Get(), false);
    if (rewardText) levelui::SetActive(rewardText->gameObject(), false);
    oldIndex = -1;
    // Must come before InitButton, which looks the stored task up here, and before any pick, since
    // SetTask uses at(), which throws on a missing key.
    taskList = BuildTaskList();
    countTime = kPeriod;
    try {
        CheckTable();
        // Set before InitButton, which draws the gifts as shut when the check has failed;
        // OnClickReveive refuses picks on the same flag.
        tableOk_ = true;
    } catch (const data::GameDataError& e) {
        // Bad shipped data: the gifts stay shut rather than pay a wrong row.
        engine::Log::Error(std::string("Christmas: ") + e.what());
        tableOk_ = false;
    }
    InitButton();
}

// Redraws even when the state is the same, which is what new progress on a running task needs:
// TaskNum changes while GetGift does not.
void ChristmasActivitiesWindow::Refresh() {
    oldIndex = -1;
    InitButton();
}

void ChristmasActivitiesWindow::Update() {
    // With the day's gifts used up the clock reads zero even if the countdown still runs, because
    // no further pick waits for it.
    const bool idle = CheckCountDown() || UserData::Instance().GetChristmasNum() >= kGiftsPerDay;
    if (idle) {
        levelui::SetText(countDownTimeText.Get(), "00:00:00");
        // Called every idle frame but cheap: it returns early unless the state differs from the
        // one drawn. This is how a lapsed task disappears from an open window.
        InitButton();
        return;
    }
    CountDownTimerManager* m = CountDownTimerManager::Instance();
    if (CountDown* c = m ? m->GetCountDownTimer(kCountDown) : nullptr)
        levelui::SetText(countDownTimeText.Get(), c->GetCurrentTimeHMS());
    // The countdown may run out between two frames: the next frame's check
    // draws state 0 then.
}

// Gifts are numbered from 1, as in the stored state; any other number gives null.
engine::SkeletonGraphic* ChristmasActivitiesWindow::Gift(std::int32_t k) const {
    return k == 1 ? gift1.Get() : k == 2 ? gift2.Get() : k == 3 ? gift3.Get() : nullptr;
}

ButtonAnimation* ChristmasActivitiesWindow::Button(std::int32_t k) const {
    return k == 1 ? button1.Get() : k == 2 ? button2.Get() : k == 3 ? button3.Get() : nullptr;
}

void ChristmasActivitiesWindow::InitButton() {
    std::int32_t s = GiftState();
    // An expired countdown overrides the stored state without rewriting it, so an unclaimed task
    // is dropped and an opened gift closes again.
    if (CheckCountDown()) s = 0;
    if (s == oldIndex) return;
    oldIndex = s;

    levelui::SetActive(taskPanel.Get(), false);
    const std::int32_t key = StoredTaskIndex();
    auto it = taskList.find(key);
    // Rebuilt from the record rather than kept from SetTask, so a task survives closing the
    // window.
    nowTask = it != taskList.end() ? std::optional<TaskObj>(it->second) : std::nullopt;
    const std::int32_t need = nowTask ? nowTask->GetTaskNum() : 1;
    // Capped for display: 12 of 30 shows "12/30" with the bar at 0.4, and 34 of 30 shows "30/30"
    // with a full bar.
    const std::int32_t p = std::min(TaskNum(), need);
    levelui::SetText(taskText.Get(), nowTask ? nowTask->GetText() : "");
    levelui::SetText(taskNumText.Get(), std::to_string(p) + "/" + std::to_string(need));
    if (taskFill) taskFill->SetFillAmount(need > 0 ? static_cast<float>(p) / static_cast<float>(need) : 1.0f);
    // Uses the uncapped count, by the same test as the claim in OnClickReceive, so the button
    // shows when the claim would be accepted.
    const bool done = TaskNum() >= need;
    levelui::SetActive(receiveButton.Get(), done);
    levelui::SetActive(unReceiveButton.Get(), !done);

    const auto buttons = [this](BtnState st) {
        for (std::int32_t k = 1; k <= 3; ++k)
            if (ButtonAnimation* b = Button(k)) b->ChangeStates(st);
    };
    if (s == 0) {
        // A table that failed its check looks like a day without gifts left: still pictures and
        // disabled buttons.
        const bool allDone = UserData::Instance().GetChristmasNum() >= kGiftsPerDay || !tableOk_;
        for (std::int32_t k = 1; k <= 3; ++k) Play(Gift(k), allDone ? "static" : "dianji", true);
        buttons(allDone ? BtnState::Disabled : BtnState::Nomal);
        levelui::SetText(christmasActivitiesTipText.Get(), LanguageManager::GetTextByKey(allDone ? kTipAllDone : kTipChoose));
    } else if (s >= 1 && s <= 3) {
        buttons(BtnState::Disabled);
        for (std::int32_t k = 1; k <= 3; ++k) Play(Gift(k), "static", k == s);
        levelui::SetActive(taskPanel.Get(), true);
        levelui::SetText(christmasActivitiesTipText.Get(), LanguageManager::GetTextByKey(kTipTask));
    } else {
        buttons(BtnState::Disabled);
        // The opened states lie 3 above the gift's number: state 5 plays "kai" on gift 2 and keeps
        // the others still.
        for (std::int32_t k = 1; k <= 3; ++k) Play(Gift(k), k == s - 3 ? "kai" : "static", k == s - 3);
        levelui::SetText(christmasActivitiesTipText.Get(), LanguageManager::GetTextByKey(kTipOpen));
    }
}

void ChristmasActivitiesWindow::OnClickReveive(std::int32_t index) {
    // A pick needs the countdown to be out, which also blocks a second pick while a task or an
    // opened gift is current. showReward blocks it during the box's show.
    if (!CheckCountDown() || !tableOk_ || showReward) return;
    if (UserData::Instance().GetChristmasNum() >= kGiftsPerDay) return;
    GetGift(index);
}

void ChristmasActivitiesWindow::GetGift(std::int32_t index) {
    const int r = engine::Random::Range(0, 1000);
    // 0 to 749 opens the gift and 750 to 999 sets a task. For gift 2, r = 749 opens it with state
    // 5, while r = 750 stores state 2.
    if (r >= kTaskFrom) {
        // Stored before SetTask, whose InitButton reads it to show the task panel. The day's count
        // is left alone: Open alone raises it, so a lapsed task uses up no gift.
        RecordManager::SaveRecord(kTable, "GetGift", index);
        SetTask();
        return;
    }
    events::ChristmasLog(events::ChristmasLogType::Select, "Reward");
    // "Reward" makes Open write the completion line for an immediate gift; a claim passes ""
    // because OnClickReceive has already logged its task.
    Open(index + 3, "Reward");
}

void ChristmasActivitiesWindow::SetTask() {
    // The countdown must run before InitButton below, or the new state would count as 0 and the
    // task would not show.
    TakeCountDown();
    const bool shared = RecordManager::GetBoolRecord(kTable, "todayShare", false);
    // The upper bound is exclusive: 6 allows tasks 0 to 5, and 5 leaves out sharing once today's
    // share is done.
    const std::int32_t key = engine::Random::Range(0, shared ? 5 : 6);
    RecordManager::SaveRecord(kTable, "nowTaskIndex", key);
    nowTask = taskList.at(key);
    events::ChristmasLog(events::ChristmasLogType::Select, TaskTypeName(nowTask->GetTaskType()));
    // Cleared before the redraw, so progress from an earlier task cannot finish this one.
    RecordManager::SaveRecord(kTable, "TaskNum", 0);
    RecordManager::SaveRecord(kTable, "RewardID", GetRewardID(2));
    oldIndex = -1;
    InitButton();
}

void ChristmasActivitiesWindow::OnClickReceive() {
    if (!nowTask || showReward) return;
    // Only a task that runs (its gift state, within the countdown) and has
    // reached its need opens its gift, and only once: the claim moves the
    // state on.
    std::int32_t s = GiftState();
    if (CheckCountDown()) s = 0;
    if (s < 1 || s > 3 || TaskNum() < nowTask->GetTaskNum()) return;
    levelui::SetText(taskText.Get(), nowTask->GetText());
    events::ChristmasLog(events::ChristmasLogType::Complete, TaskTypeName(nowTask->GetTaskType()));
    Open(s + 3, "");
    levelui::SetActive(taskPanel.Get(), false);
}

void ChristmasActivitiesWindow::Open(std::int32_t openedState, const std::string& missionId) {
    auto& user = UserData::Instance();
    // Drawn at the payout from the type-1 rows; its name replaces the RewardID that SetTask
    // stored.
    const std::string row = GetRewardID(1);
    // Named copies, not a structured binding: the write group's lambda
    // captures them.
    const auto reward = RowReward(row);
    const auto id = std::get<0>(reward);
    const auto n = std::get<1>(reward);
    // The gift's state, the day's count, the countdown, the row and the goods
    // land together.
    RecordManager::WriteGroup([&] {
        RecordManager::SaveRecord(kTable, "GetGift", openedState);
        TakeCountDown();
        RecordManager::SaveRecord(kTable, "RewardID", row);
        user.AddChristmasNum();
        // Tested after the day's count was raised: the fifth gift makes it 5 and puts the state
        // back to 0, so the window shows that all gifts are done instead of an opened one.
        if (user.GetChristmasNum() > kGiftsPerDay - 1) RecordManager::SaveRecord(kTable, "GetGift", 0);
        if (id < 7) user.AddUserPropByID(id, n);
        else user.AddUserGold(n);
    });
    LevelServices::Shop().AliyunPropLog("christmas", "none", id, n, 1);
    if (missionId == "Reward") events::ChristmasLog(events::ChristmasLogType::Complete, missionId);
    // Kept for the show, which runs over later frames and reads them in ShowPaid; they must be set
    // before PlayReveive.
    paidId_ = id;
    paidNum_ = n;
    oldIndex = -1;
    InitButton();
    PlayReveive();
}

void ChristmasActivitiesWindow::PlayReveive() {
    engine::GameObject* mask = rewardMask.Get();
    // The goods are already paid, so without a mask only the show is skipped, and showReward stays
    // false so that nothing gets locked.
    if (!mask) return;
    if (rewardText) levelui::SetActive(rewardText->gameObject(), false);
    mask->SetActive(true);
    showReward = true;
    // Reset for each gift, or the second gift of an opening would show no reward.
    paidShown_ = false;
    if (auto* img = mask->GetComponent<engine::Image>()) {
        // Starts from clear each time and darkens to 0.8 over 0.2 s, whatever alpha the last fade
        // left.
        engine::Color c = img->color();
        c.a = 0;
        img->SetColor(c);
        T::Fade(img, 0.8f, 0.2f);
    }
    engine::GameObject* fx = engine::Instantiate(kBoxFx, mask->transform());
    fx_ = engine::Ref<engine::GameObject>(fx);
    engine::SkeletonBehaviour* sk = fx ? weekly::SkeletonOf(fx) : nullptr;
    const engine::Ref<ChristmasActivitiesWindow> self(this);
    // The end of the box's show. ShowPaid runs here too, so the reward appears even if the
    // animation had no "boom" event; if it had, this second call does nothing.
    const auto ended = [self] {
        if (!self) return;
        self->ShowPaid();
        if (self->fx_) engine::Destroy(self->fx_.Get());
        self->fx_ = {};
        const engine::Ref<ChristmasActivitiesWindow> me = self;
        // 0.3 s after the box is gone the text grows in, and only then does a tap on the mask
        // count. The text starts at scale 0, which is also where OnClickContinue leaves it.
        T::Sequence(self.Get()).AppendInterval(0.3f).AppendCallback([me] {
            if (!me) return;
            if (engine::Text* t = me->rewardText.Get()) {
                t->gameObject()->SetActive(true);
                t->transform()->SetLocalScale({0, 0, 0});
                T::Scale(t->transform(), 1.0f, 0.2f);
            }
            me->showReward = false;
        });
    };
    // No box effect, or one without a skeleton: no animation end would arrive to release
    // showReward, so the ending runs at once.
    if (!sk) {
        ended();
        return;
    }
    fx->transform()->SetPosition({0, 0, 0});
    fx->transform()->SetLocalScale({1, 1, 1});
    const auto entry = sk->SetAnimation(0, "chu", false);
    entry->Event.Add([self](engine::TrackEntry&, const engine::SkeletonEvent& e) {
        // Shows the reward at the moment the box bursts, ahead of the animation's end.
        if (self && e.name == "boom") self->ShowPaid();
    });
    engine::WhenAnimationEnds(*this, *sk, entry, ended);
}

void ChristmasActivitiesWindow::ShowPaid() {
    if (paidShown_) return;
    // Set first, so the event and the animation's end together give one burst and one icon.
    paidShown_ = true;
    engine::GameObject* mask = rewardMask.Get();
    if (!mask) return;
    if (engine::GameObject* boom = engine::Instantiate(kBoomFx, mask->transform())) {
        boom->transform()->SetPosition({0, 0, 0});
        boom->transform()->SetLocalScale({1, 1, 1});
        engine::Destroy(boom, 2.0f);
    }
    CreateProp(paidId_, paidNum_);
}

void ChristmasActivitiesWindow::CreateProp(std::int32_t id, std::int32_t n) {
    engine::GameObject* mask = rewardMask.Get();
    engine::GameObject* icon = mask ? engine::Instantiate(kRewardIcon, mask->transform()) : nullptr;
    if (!icon) return;
    icon->transform()->SetLocalPosition({0, 0, 0});
    icon->transform()->SetLocalScale({1, 1, 1});
    // 60 above the window's own canvas, so the reward stands over the mask
    // whatever order the window layer draws at.
    if (auto* canvas = icon->GetComponent<engine::Canvas>()) {
        const engine::Canvas* parent = mask->GetComponentInParent<engine::Canvas>();
        // The root canvas sets the base: at 200 the icon is drawn at 260, and with no canvas above
        // it at 60.
        canvas->SetSortingOrder((parent ? parent->rootCanvas()->sortingOrder() : 0) + 60);
    }
    if (auto* img = icon->GetComponent<engine::Image>()) {
        // The reward id picks the picture: id 3 loads "Prop/target_icon_3a".
        img->SetSprite("Prop/target_icon_" + std::to_string(id) + "a");
        img->SetNativeSize();
    }
    // Count and sparkle hang under the icon, so they shrink and vanish with it when the mask
    // closes.
    if (engine::GameObject* count = engine::Instantiate(kRewardCount, icon->transform()))
        if (auto* t = count->GetComponent<engine::Text>()) t->SetText("+" + std::to_string(n));
    if (engine::GameObject* sparkle = engine::Instantiate(kSparkle, icon->transform())) {
        sparkle->transform()->SetLocalPosition({0, 0, 0});
        sparkle->transform()->SetLocalScale({1, 1, 1});
    }
}

void ChristmasActivitiesWindow::OnClickContinue() {
    // A tap during the show is ignored; otherwise the mask could close before the reward has
    // appeared.
    if (showReward) return;
    engine::GameObject* mask = rewardMask.Get();
    if (!mask) return;
    engine::Transform* t = mask->transform();
    // The loop can walk by index because the children are destroyed 0.2 s later in the callbacks,
    // so the count does not change under it.
    for (int i = 0; i < t->childCount(); ++i) {
        engine::GameObject* child = t->GetChild(i)->gameObject();
        // A child can be gone before its tween ends, as the burst removes itself after 2 s; the
        // Ref is tested before the destroy.
        const engine::Ref<engine::GameObject> ref(child);
        T::Scale(child->transform(), 0.0f, 0.2f).OnComplete([ref] {
            if (ref) engine::Destroy(ref.Get());
        });
    }
    if (engine::Text* txt = rewardText.Get()) T::Scale(txt->transform(), 0.0f, 0.2f);
    const engine::Ref<engine::GameObject> maskRef(mask);
    if (auto* img = mask->GetComponent<engine::Image>())
        T::Fade(img, 0.0f, 0.3f).OnComplete([maskRef] {
            if (maskRef) maskRef->SetActive(false);
        });
    else
        mask->SetActive(false);
}

// Only logs the tap and opens the share window; it changes neither the share task's progress nor
// todayShare.
void ChristmasActivitiesWindow::OnClickFacebookShare() {
    events::ChristmasLog(events::ChristmasLogType::Share, "");
    LobbyServices::Windows().Open("FacebookShareWindow");
}



