/*
 * Runs the level's boosters, ids 4, 5, 6 and 9: their lock and stock display, the choice of one,
 * and its effect on the board. OnClickProp chooses or drops a booster; UseProp then turns the
 * release of a touch into a use, which Consume books before the effect starts. Each effect
 * finishes in a routine that calls EndSelection to free the buttons. selectProp says that some
 * booster is chosen, while each button's selected and inUse say which one, and whether it is still
 * working. The guide is told in a fixed order, PropEnd as the effect begins and PropEnd2 after it
 * is over, so a tutorial can follow along.
 */
#include "level/GameSceneProp.h"

#include <algorithm>

#include "board/mechanics/CandyChange.h"
#include "board/mechanics/CandyManage.h"
#include "board/mechanics/Shuffle.h"
#include "board/model/BoardServices.h"
#include "board/model/Candy.h"
#include "board/model/CandyGameManage.h"
#include "board/model/CandyObjClock.h"
#include "board/model/Down.h"
#include "board/model/DownManage.h"
#include "board/model/FloorManage.h"
#include "board/model/GameManage.h"
#include "board/model/Resolution.h"
#include "board/model/TopManage.h"
#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Selectable.h"
#include "engine/Settings.h"
#include "engine/Skeleton.h"
#include "engine/Time.h"
#include "framework/ApplicationManager.h"
#include "framework/AudioPlayManager.h"
#include "framework/DebugHelper.h"
#include "framework/LanguageManager.h"
#include "framework/Log.h"
#include "framework/UIManager.h"
#include "level/BuyPropWindow.h"
#include "level/EMProps.h"
#include "level/GameScene.h"
#include "level/LevelServices.h"
#include "level/LevelUI.h"

engine::Ref<GameSceneProp> GameSceneProp::s_instance;
bool GameSceneProp::isDebug = false;

namespace {

int IndexOf(int id) {
    for (std::size_t i = 0; i < GameSceneProp::kIds.size(); ++i)
        if (GameSceneProp::kIds[i] == id) return static_cast<int>(i);
    return -1;
}

bool Won() {
    auto* g = GameScene::Instance();
    return g && g->isWin;
}

void Sound(data::AudioKey key) { BoardServices::Audio().PlaySFX2D(key); }

void LoopedSound(data::AudioKey key, float playTime) {
    AudioPlayManager::PlaySFX2D(data::DataAudio::Instance().GetContentByKeyAndType(key, data::AudioType::name), playTime);
}

// The range is held as lowest x, highest x, lowest y, highest y, and its edges count as inside.
bool InTouchRange(engine::Vec3 w) {
    const auto& r = Resolution::touchRange;
    return w.x >= r[0] && w.x <= r[1] && w.y >= r[2] && w.y <= r[3];
}

struct TipText {
    const char* title;
    const char* text;
};

TipText TipFor(int id) {
    switch (id) {
        case 4: return {"PropUnlock_info_name_text_4", "PropUnlock_Tip_Chuizi"};
        case 5: return {"PropUnlock_info_name_text_5", "PropUnlock_Tip_Shuazi"};
        case 6: return {"PropUnlock_info_name_text_6", "PropUnlock_Tip_Chanzi"};
        case 9: return {"PropUnlock_info_name_text_9", "PropUnlock_Tip_Wind"};
        default: return {nullptr, nullptr};
    }
}

// isDebug lasts for the process, as the switch that set it; a test that
// starts the game again starts without it.
bool g_debugTeardown = false;

// Cell positions are local to the pieces' parent, while effects are placed in world space, hence
// the transform. Without a board or parent the local point is returned unchanged.
engine::Vec3 CellWorld(GameManage* board, int row, int col) {
    const engine::Vec3 local = GameManage::GetPositionByRowCol(row, col);
    auto* parent = board ? board->CandyObjParent.Get() : nullptr;
    return parent ? parent->TransformPoint(local) : local;
}

// The analytics of the shop side, reached only through the level's seam.
LevelShop& Shop() { return LevelServices::Shop(); }

}  // namespace

int GameSceneProp::UnlockLevel(int id) {
    switch (id) {
        case 4: return 8;
        case 5: return 13;
        case 6: return 18;
        case 9: return 24;
        default: return 0;
    }
}

// The count is of levels passed, so the level before the unlock level is enough: the hammer
// unlocks at 8 and is open once 7 levels are passed. An unknown id has unlock level 0 and stays
// locked.
bool GameSceneProp::IsUnlocked(int id, std::int32_t levelsPassed) {
    const int lv = UnlockLevel(id);
    return lv > 0 && levelsPassed >= lv - 1;
}

GameSceneProp::Button* GameSceneProp::Find(int id) {
    const int i = IndexOf(id);
    return i < 0 ? nullptr : &buttons[static_cast<std::size_t>(i)];
}

bool GameSceneProp::IsSelected(int id) const {
    const int i = IndexOf(id);
    return i >= 0 && buttons[static_cast<std::size_t>(i)].selected;
}

bool GameSceneProp::InUse(int id) const {
    const int i = IndexOf(id);
    return i >= 0 && buttons[static_cast<std::size_t>(i)].inUse;
}

int GameSceneProp::ButtonOrder(int id) const {
    const int i = IndexOf(id);
    if (i < 0) return 0;
    auto* c = buttons[static_cast<std::size_t>(i)].canvas.Get();
    return c ? c->sortingOrder() : 0;
}

void GameSceneProp::Awake() {
    s_instance = engine::Ref<GameSceneProp>(this);
    auto* go = gameObject();
    for (std::size_t i = 0; i < kIds.size(); ++i) {
        Button& b = buttons[i];
        b.id = kIds[i];
        const std::string p = "Prop" + std::to_string(b.id);
        b.root = engine::Ref<engine::GameObject>(levelui::Resolve(go, p));
        b.lock = engine::Ref<engine::GameObject>(levelui::Resolve(go, p + "/Lock"));
        b.unlock = engine::Ref<engine::GameObject>(levelui::Resolve(go, p + "/UnLock"));
        b.unlock2 = engine::Ref<engine::GameObject>(levelui::Resolve(go, p + "/UnLock2"));
        b.numObj = engine::Ref<engine::GameObject>(levelui::Resolve(go, p + "/NumObj"));
        b.num = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, p + "/NumObj/Num"));
        b.add = engine::Ref<engine::GameObject>(levelui::Resolve(go, p + "/Add"));
        b.selectObj = engine::Ref<engine::GameObject>(levelui::Resolve(go, p + "/Select"));
        b.canvas = engine::Ref<engine::Canvas>(levelui::Find<engine::Canvas>(go, p));
        if (auto* btn = levelui::Find<engine::Button>(go, p)) {
            const int id = b.id;
            btn->onClick.Add([this, id] { OnClickProp(id); });
        }
        propTipImg[i] = engine::Sprite::Load("UI/GameScene/Prop/prop_tip_" + std::to_string(b.id));
    }
    propMask = engine::Ref<engine::GameObject>(levelui::Resolve(go, "propMask"));
    propTip = engine::Ref<engine::GameObject>(levelui::Resolve(go, "propTip"));
    propTipIcon = engine::Ref<engine::Image>(levelui::Find<engine::Image>(go, "propTip/Icon"));
    propTipTitle = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, "propTip/Title"));
    propTipText = engine::Ref<engine::Text>(levelui::Find<engine::Text>(go, "propTip/Text"));
    debugObj = engine::Ref<engine::GameObject>(levelui::Resolve(go, "debugObj"));
    // The developer buttons: end the level either way, or stop the board.
    if (auto* b = levelui::Find<engine::Button>(go, "debugObj/Win"))
        b->onClick.Add([] {
            if (auto* g = GameScene::Instance()) g->OnClickWin();
        });
    if (auto* b = levelui::Find<engine::Button>(go, "debugObj/Lose"))
        b->onClick.Add([] {
            if (auto* g = GameScene::Instance()) g->OnClickLose();
        });
    if (auto* b = levelui::Find<engine::Button>(go, "debugObj/Debug"))
        b->onClick.Add([] { CandyChange::Flags().isDebug = !CandyChange::Flags().isDebug; });
    // The guard keeps a second Awake from registering another teardown, and the handler lowers it
    // again so that the next start registers afresh.
    if (!g_debugTeardown) {
        g_debugTeardown = true;
        engine::RegisterTeardown([] {
            isDebug = false;
            g_debugTeardown = false;
        });
    }
}

void GameSceneProp::Start() {
    Refresh();
    for (auto& b : buttons) levelui::SetActive(b.selectObj.Get(), false);
    levelui::SetActive(propMask.Get(), false);
    levelui::SetActive(propTip.Get(), false);
    for (auto& b : buttons) SetOrder(b.id, kRestOrder);
    // The handle is kept because OnDestroy needs the same one to remove the listener.
    refreshHandle_ = EventHandle::Of(this, &GameSceneProp::RefreshProp);
    GlobalEvent::AddEvent(GameEventEnum::RefreshProp, refreshHandle_);
    // Developer help never shows in a release build, whatever any server says.
    const bool developing = ApplicationManager::appMode() == AppMode::Developing;
    SetDebug(developing);
    if (!developing) return;
    const std::string host = engine::Settings::GetString(DebugHostSetting);
    if (host.empty()) return;
    LoadCDK(host + "/debug.php");
    LoadCDK(host + "/login.jsp");
}

void GameSceneProp::OnDestroy() {
    if (refreshHandle_) GlobalEvent::RemoveEvent(GameEventEnum::RefreshProp, refreshHandle_);
    if (s_instance.Get() == this) s_instance = nullptr;
}

void GameSceneProp::LoadCDK(const std::string& url) {
    const std::string reply = engine::Settings::GetString(DebugReplySetting);
    const engine::Ref<GameSceneProp> self(this);
    // The answer may come after this object is gone. The static isDebug and the log are switched
    // on all the same, and only the buttons are reached through the Ref.
    LevelServices::Http().Get(url, [self, reply](int status, const std::string& body) {
        if (status == 0) {
            DebugHelper::Log("debug switch: " + body);
            return;
        }
        // An empty reply word would let any empty answer through.
        if (status != 200 || reply.empty() || body != reply) return;
        // The mode is asked again here, since the answer comes later than the check in Start.
        if (ApplicationManager::appMode() != AppMode::Developing) return;
        isDebug = true;
        if (auto* p = self.Get()) p->SetDebug(true);
        Log::Init(true);
    });
}

void GameSceneProp::SetDebug(bool show) { levelui::SetActive(debugObj.Get(), show); }

bool GameSceneProp::IsShowDebugBT() const {
    auto* d = debugObj.Get();
    return d && d->activeSelf();
}

void GameSceneProp::RefreshProp(const ObjectArray&) { Refresh(); }

// Redraws each button from the user's data. An open booster shows its number when there is stock,
// else the plus. At a booster's own unlock level the free mark replaces both: with level 8
// selected, the hammer shows unlock2 and neither number nor plus, whatever the stock.
void GameSceneProp::Refresh() {
    auto& user = UserData::Instance();
    const std::int32_t next = user.GetUserSelectLevel();
    for (auto& b : buttons) {
        const bool open = Usable(b.id);
        levelui::SetActive(b.lock.Get(), !open);
        levelui::SetActive(b.unlock.Get(), open);
        const std::int32_t stock = user.GetUserPropByID(b.id);
        levelui::SetText(b.num.Get(), std::to_string(stock));
        levelui::SetActive(b.numObj.Get(), stock > 0);
        levelui::SetActive(b.add.Get(), stock <= 0);
        const bool free = UnlockLevel(b.id) == next;
        // A locked booster shows its lock alone.
        if (free || !open) {
            levelui::SetActive(b.numObj.Get(), false);
            levelui::SetActive(b.add.Get(), false);
        }
        levelui::SetActive(b.unlock2.Get(), free);
    }
}

// During a tutorial each booster is free, and outside one a booster is free at its own unlock
// level. Consume then leaves the stock alone.
bool GameSceneProp::FreeUse(int id) const {
    return BoardServices::Guide().isGuide() || UserData::Instance().GetUserSelectLevel() == UnlockLevel(id);
}

void GameSceneProp::SetOrder(int id, int order) {
    if (Button* b = Find(id))
        if (auto* c = b->canvas.Get()) c->SetSortingOrder(order);
}

// True only when each piece on the board is at rest; empty cells do not count against it. The
// boosters that sweep a line or reshuffle need this, as they work on many cells at once.
bool GameSceneProp::CanClickProp() const {
    auto* board = GameManage::Instance();
    if (!board) return false;
    for (Candy* p : board->CandyObjArray.All())
        if (p && !p->GetIsNone()) return false;
    return true;
}

bool GameSceneProp::OnPropSelecting() const {
    return std::any_of(buttons.begin(), buttons.end(), [](const Button& b) { return b.selected; });
}

// Dropping a booster is a second click on it, so this goes through OnClickProp and its checks: if
// the guide or the touch lock refuses the click, the booster stays chosen. One call is enough,
// because selectProp lets only one be chosen at a time.
void GameSceneProp::ClosePropSelecting() {
    for (auto& b : buttons)
        if (b.selected) {
            OnClickProp(b.id);
            return;
        }
}

// One click handler for choosing, dropping and buying. The checks come first, then the purchase
// window for an empty stock, then the drop of a chosen booster, and only what is left chooses a
// new one. Nothing is spent here; the stock changes when the booster is used on the board.
void GameSceneProp::OnClickProp(int id) {
    Button* b = Find(id);
    if (!b) return;
    // While one booster is chosen, clicks on the others are ignored; it has to be dropped or used
    // first.
    if (selectProp && !b->selected) return;
    // A locked booster is not for sale nor for use yet.
    if (!Usable(id)) return;
    for (auto& o : buttons)
        if (o.id != id) SetOrder(o.id, kRestOrder);
    auto& guide = LevelServices::PropGuide();
    const bool touchable = CandyChange::Instance().isCanTouch();
    if (!guide.UseProp(id) || !touchable || b->inUse) return;
    // For 6 a moving board blocks both choosing and dropping. 5 and 9 are tested further down,
    // after the branch that drops them, so they can be let go while pieces still move.
    if (id == 6 && !CanClickProp()) return;
    auto& user = UserData::Instance();
    const bool tutorial = BoardServices::Guide().isGuide();
    // With no stock the click opens the purchase window, except where the use would be free: in a
    // tutorial or at the booster's unlock level.
    if (user.GetUserPropByID(id) <= 0 && !tutorial && user.GetUserSelectLevel() != UnlockLevel(id)) {
        Sound(data::AudioKey::button);
        if (auto* w = UIManager::OpenUIWindow<BuyPropWindow>()) w->InitBuyProp(id);
        return;
    }
    if (selectProp) {
        selectProp = false;
        b->selected = false;
        SetOrder(id, kRestOrder);
        levelui::SetActive(propMask.Get(), false);
        levelui::SetActive(b->selectObj.Get(), false);
        HidePropTip();
        return;
    }
    if ((id == 5 || id == 9) && !CanClickProp()) return;
    if (Won() || !touchable) return;
    selectProp = true;
    b->selected = true;
    // In a tutorial the mask, the raised order, the select mark and the tip are all left out, and
    // only the number and the plus are hidden.
    if (tutorial) {
        levelui::SetActive(b->numObj.Get(), false);
        levelui::SetActive(b->add.Get(), false);
    } else {
        SetOrder(id, kRaisedOrder);
        levelui::SetActive(propMask.Get(), true);
        levelui::SetActive(b->numObj.Get(), false);
        levelui::SetActive(b->selectObj.Get(), true);
        ShowPorpTip(id);
    }
    Sound(data::AudioKey::game_useprops);
}

void GameSceneProp::ShowPorpTip(int propid) {
    const TipText t = TipFor(propid);
    if (!t.title) return;
    levelui::SetActive(propTip.Get(), true);
    if (auto* icon = propTipIcon.Get()) icon->SetSprite(propTipImg[static_cast<std::size_t>(IndexOf(propid))]);
    levelui::SetText(propTipTitle.Get(), LanguageManager::GetTextByKey(t.title));
    levelui::SetText(propTipText.Get(), LanguageManager::GetTextByKey(t.text));
}

// The closing Refresh brings back the number or the plus that choosing the booster had hidden.
void GameSceneProp::HidePropTip() {
    for (auto& b : buttons) levelui::SetActive(b.selectObj.Get(), false);
    levelui::SetActive(propTip.Get(), false);
    Refresh();
}

void GameSceneProp::Update() {
    // The press is judged when it happens, not at the release: a window that closes between the
    // two would otherwise leave its release to count as a touch on the board.
    if (engine::Input::GetMouseButtonDown(0)) pressOnBoard_ = !UIManager::IsHasUIShowing();
}

// A tutorial can open a booster before its level is reached, but only the one it teaches.
bool GameSceneProp::Usable(int id) const {
    return IsUnlocked(id, UserData::Instance().GetUserLevel()) ||
           (BoardServices::Guide().isGuide() && LevelServices::PropGuide().Teaches(id));
}

void GameSceneProp::UseProp() {
    if (!engine::Input::GetMouseButtonUp(0)) return;
    // A press on a window laid over the board (the buy-moves window's button,
    // say) is that window's, as for the swap input.
    const bool onBoard = pressOnBoard_ && !UIManager::IsHasUIShowing();
    // Cleared at each release, so one press can serve no more than one use.
    pressOnBoard_ = false;
    if (!onBoard) return;
    if (!CandyChange::Instance().isCanTouch()) return;
    // While a booster is still working no other use starts, even though its button stays marked as
    // selected until EndSelection.
    if (std::any_of(buttons.begin(), buttons.end(), [](const Button& b) { return b.inUse; })) return;
    const engine::Vec3 screen = engine::Input::mousePosition();
    auto& shop = Shop();
    // The windmill acts on the whole board, so it needs no piece under the finger, only a touch
    // inside the board's range.
    if (IsSelected(9)) {
        auto* cam = engine::Camera::main();
        if (!cam || !InTouchRange(cam->ScreenToWorldPoint(screen))) return;
        shop.AddEvent(data::AdjustEventKey::EM1_inside_tool_user);
        UseProp9();
        Sound(data::AudioKey::fengche);
        Sound(data::AudioKey::game_useprops);
        return;
    }
    const int id = IsSelected(6) ? 6 : IsSelected(5) ? 5 : IsSelected(4) ? 4 : 0;
    if (id == 0) return;
    Candy* piece = CandyManage::Instance().CandyTouchChecker(screen);
    // A refused touch leaves before anything is spent, and the booster stays chosen, so the player
    // can simply try another piece. The piece must be at rest and must accept this booster, and
    // the guide may still refuse its cell.
    if (!piece || !piece->GetIsNone() || !piece->IsCanProp(id)) return;
    if (!LevelServices::PropGuide().UseProp2(piece->row, piece->col)) return;
    SelectCandy = engine::Ref<Candy>(piece);
    shop.AddEvent(data::AdjustEventKey::EM1_inside_tool_user);
    auto* board = GameManage::Instance();
    if (id == 4) {
        UseProp4(piece);
        Sound(data::AudioKey::prop_hammer);
    } else if (id == 5) {
        UseProp5(piece, 1);
        const int rows = board ? board->CandyObjArray.height() : 9;
        LoopedSound(data::AudioKey::prop_brush, rows <= 5 ? 0.5f : 1.0f);
    } else {
        UseProp5(piece, 2);
        const int cols = board ? board->CandyObjArray.width() : 9;
        // The sound's length follows the width of the row: 9 columns give 9 * 0.15 = 1.35 seconds.
        LoopedSound(data::AudioKey::prop_glove, static_cast<float>(cols) * 0.15f);
    }
    Sound(data::AudioKey::game_useprops);
}

// Books one use, before the effect starts. inUse goes up first and stays up until the effect's
// routine clears it, which keeps clicks and touches from starting another use. A free use takes no
// stock and skips the "resuse" log, yet it still counts in dicUsePropCount. The "leveconsume" log
// is written for 4 and 9 even when free, and for 5 and 6 only when stock was taken.
void GameSceneProp::Consume(int id) {
    TopManage::Instance().vecCurRoundClearJuanLian.clear();
    if (Button* b = Find(id)) b->inUse = true;
    bool taken = false;
    if (!FreeUse(id)) {
        UserData::Instance().DelUsePropByID(id);
        Shop().OndelPropLog("resuse", "prop_use_lv", id, 1, false, "Prop");
        taken = true;
    }
    if (id == 4 || id == 9 || taken) Shop().AliyunPropLog("none", "leveconsume", id, 1, 0);
    Refresh();
    if (auto* g = GameScene::Instance()) ++g->dicUsePropCount[PropKey(id)];
}

// Gives null when the effect cannot be made. The boosters go on without it: their routines hold
// the effect in a Ref and test it before they destroy it.
engine::GameObject* GameSceneProp::MakeFX(const char* path, engine::Vec3 world) {
    auto* board = GameManage::Instance();
    auto* parent = board ? board->FXObjParent.Get() : nullptr;
    auto* fx = engine::Instantiate(path, parent);
    if (!fx) {
        engine::Log::Warning("GameSceneProp: no effect ->" + std::string(path) + "<-");
        return nullptr;
    }
    fx->transform()->SetPosition(world);
    return fx;
}

// Gives the buttons back after a use: until selectProp is lowered, no other booster can be chosen.
// keepOrder leaves the button's sorting order as it is, for the tutorials that set it themselves.
void GameSceneProp::EndSelection(int id, bool keepOrder) {
    if (Button* b = Find(id)) {
        b->inUse = false;
        b->selected = false;
    }
    selectProp = false;
    if (!keepOrder) SetOrder(id, kRestOrder);
    levelui::SetActive(propMask.Get(), false);
    HidePropTip();
}

// ---- the hammer ------------------------------------------------------------

void GameSceneProp::UseProp4(Candy* piece) {
    if (!piece) return;
    LevelServices::PropGuide().PropEnd();
    Consume(4);
    auto* fx = MakeFX(HammerFX, piece->transform()->position());
    StartRoutine(RemoveCandy(engine::Ref<Candy>(piece), engine::Ref<engine::GameObject>(fx)));
}

engine::Routine GameSceneProp::RemoveCandy(engine::Ref<Candy> ref, engine::Ref<engine::GameObject> fx) {
    // The hit waits 0.75 seconds for the hammer's effect. The piece may be gone by then, which is
    // why it is held in a Ref. In that case only the removal is skipped; the selection still ends
    // and the guide still gets its PropEnd2.
    co_await engine::WaitForSeconds{0.75f};
    auto* board = GameManage::Instance();
    if (Candy* piece = ref.Get(); piece && board) {
        piece->isRemoveByProp = true;
        piece->SetState(CandyState::WaitRemove, false);
        // A SkillC piece is set off with the type of a neighbour. The four cells beside it are
        // gathered if their piece is at rest and its type is at most 5, and one is drawn at
        // random: with neighbours of types 2 and 4, either may be the one passed on. With no such
        // neighbour the piece keeps just the WaitRemove state set above.
        if (piece->nowSkillType == SkillType::SkillC) {
            std::vector<Candy*> near;
            const int dr[] = {0, 0, 1, -1}, dc[] = {-1, 1, 0, 0};
            for (int k = 0; k < 4; ++k) {
                Candy* n = board->GetCandy(piece->row + dr[k], piece->col + dc[k]);
                if (n && n != piece && n->GetIsNone() && n->candyType <= 5) near.push_back(n);
            }
            if (!near.empty()) {
                Candy* pick = near[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(near.size())))];
                piece->WaitRemove(true, pick->candyType, 0.01f, false);
            }
        }
        if (BoardServices::Mechanics().AffectD(piece)) piece->SetIsAffectD(true);
        if (piece->iBaseType() != -1)
            if (auto* clock = dynamic_cast<CandyObjClock*>(piece)) clock->bCanActivity = true;
    }
    EndSelection(4, false);
    co_await engine::WaitForSeconds{0.4f};
    if (auto* go = fx.Get()) engine::Destroy(go);
    CandyChange::Flags().bCheckRemoveClock = true;
    LevelServices::PropGuide().PropEnd2();
}

// ---- the brush and the glove -------------------------------------------------

void GameSceneProp::UseProp5(Candy* piece, int iDir) {
    auto* board = GameManage::Instance();
    if (!piece || !board) return;
    // Direction 1 is the brush, which clears a column; anything else is the glove, which clears a
    // row.
    const int id = iDir == 1 ? 5 : 6;
    LevelServices::PropGuide().PropEnd();
    Consume(id);
    const int r = piece->row, c = piece->col;
    const int height = board->CandyObjArray.height(), width = board->CandyObjArray.width();
    if (auto* flash = MakeFX(TouchFlashFX, CellWorld(board, r, c)))
        engine::Destroy(flash, 0.5f);
    // Rows count upwards from the bottom, so height - 1 is the top cell of the column, where the
    // brush starts. The glove starts at column 0.
    const engine::Vec3 sweepAt = iDir == 1 ? CellWorld(board, height - 1, c) : CellWorld(board, r, 0);
    auto* sweep = MakeFX(iDir == 1 ? ColumnSweepFX : RowSweepFX, sweepAt);

    // The cells of the line in sweep order: a row from the left, a column from the top.
    std::vector<CellPos> cells;
    if (iDir == 1)
        for (int row = height - 1; row >= 0; --row) cells.push_back({row, c});
    else
        for (int col = 0; col < width; ++col) cells.push_back({r, col});
    // One Down in the line that isAffectByObj is enough to make the whole sweep carry the effect.
    // This needs a pass of its own before the removals, because the first cells swept must already
    // know about a Down further along.
    bool affectD = false;
    for (const auto& cell : cells)
        if (Down* d = board->GetDown(cell.row, cell.col); d && d->isAffectByObj()) affectD = true;

    // k sets the beat of the sweep. It is raised before use, so the first cell hit waits 3 * 0.12
    // = 0.36 seconds, the next 0.48, and the ninth 11 * 0.12 = 1.32. Cells with nothing to remove
    // do not raise it, so gaps in the line cost no time.
    int k = 2;
    CandyList hit;
    for (const auto& cell : cells) {
        Candy* p = board->GetCandy(cell.row, cell.col);
        if (p && p->GetIsNone() && p->RemoveBySkill()) {
            ++k;
            // The beat has already moved on here, so a piece skipped as a repeat still leaves its
            // pause in the sweep.
            if (board->CheckRepeatRemove(p, hit)) continue;
            p->SetState(CandyState::WaitRemove, false);
            p->isRemoveByProp = true;
            p->WaitRemove(true, p->candyType, static_cast<float>(k) * 0.12f, affectD);
            if (p->iBaseType() != -1)
                if (auto* clock = dynamic_cast<CandyObjClock*>(p)) clock->bCanActivity = true;
        } else if (!p && !board->GetTop(cell.row, cell.col) && !FloorManage::isNullGrid(cell.row, cell.col)) {
            // This cell is part of the board and has neither a piece nor a Top, so the sweep
            // reaches its Down directly. A Down with a key other than "D" is hit in any case; a
            // "D", or a cell without a Down, is worked only when the sweep carries the effect.
            Down* d = board->GetDown(cell.row, cell.col);
            if (affectD || (d && d->key != "D")) {
                ++k;
                StartRoutine(DelayDown(cell.row, cell.col, static_cast<float>(k) * 0.12f, affectD));
            }
        }
    }
    Prop5End(engine::Ref<engine::GameObject>(sweep), id);
}

// The board can change during the delay, so the cell is passed by row and column and looked up
// again when its turn comes. The removal check comes before the spreading of the effect.
engine::Routine GameSceneProp::DelayDown(int row, int col, float delay, bool affectD) {
    co_await engine::WaitForSeconds{delay};
    DownManage::Instance().CheckRemove(row, col);
    if (affectD) DownManage::Instance().AffectD(row, col);
}

void GameSceneProp::Prop5End(engine::Ref<engine::GameObject> fx, int id) {
    // The sweep ends with its animation; the wait gives up after the
    // animation's length, so a stalled effect never keeps the booster chosen.
    engine::SkeletonBehaviour* sk = nullptr;
    if (auto* go = fx.Get()) sk = go->GetComponentInChildren<engine::SkeletonBehaviour>(true);
    const engine::Ref<GameSceneProp> self(this);
    auto done = [self, fx, id] {
        if (auto* p = self.Get()) p->StartRoutine(p->SweepEnd(fx, id));
    };
    // With no skeleton, or when the wait cannot be set up, the end runs at once. The removals keep
    // their own delays and do not depend on it.
    if (!sk || !engine::WhenAnimationEnds(*this, *sk, sk->state().GetCurrent(0), done)) done();
}

engine::Routine GameSceneProp::SweepEnd(engine::Ref<engine::GameObject> fx, int id) {
    // In the brush's own tutorial its button keeps the order the tutorial gave it.
    const bool keep = id == 5 && BoardServices::Guide().isGuide() &&
                      UserData::Instance().GetUserSelectLevel() == UnlockLevel(5);
    // EndSelection clears the flags of one id only, so those of brush and glove are both cleared
    // here first.
    for (int other : {5, 6})
        if (Button* b = Find(other)) b->inUse = b->selected = false;
    EndSelection(id, keep);
    if (auto* go = fx.Get()) engine::Destroy(go);
    CandyChange::Flags().bCheckRemoveClock = true;
    co_await engine::WaitForSeconds{0.4f};
    LevelServices::PropGuide().PropEnd2();
}

// ---- the windmill ------------------------------------------------------------

void GameSceneProp::UseProp9() {
    auto* board = GameManage::Instance();
    Consume(9);
    engine::GameObject* fx = nullptr;
    if (board) {
        // Places the windmill by the board's height: 9 rows give (9 + 1) * 0.38 = 3.8 units up,
        // measured in the space of the effects' parent when there is one.
        const float y = static_cast<float>(board->CandyObjArray.height() + 1) * 0.38f;
        auto* parent = board->FXObjParent.Get();
        fx = MakeFX(WindmillFX, parent ? parent->TransformPoint({0, y, 0}) : engine::Vec3{0, y, 0});
    }
    StartRoutine(ResetCandy(engine::Ref<engine::GameObject>(fx)));
}

// Shuffles the pieces 0.3 seconds into the effect, then holds the booster in use until the shuffle
// has settled. The selection ends before the effect is destroyed, and the guide hears of the end
// 0.8 seconds after the selection, once both closing waits are over.
engine::Routine GameSceneProp::ResetCandy(engine::Ref<engine::GameObject> fx) {
    LevelServices::PropGuide().PropEnd();
    co_await engine::WaitForSeconds{0.3f};
    Shuffle::Instance().ResetCandys();
    for (;;) {
        auto* manage = CandyGameManage::InstanceManage();
        // Looks again every 0.02 seconds while the board is marked as a stalemate. The manager is
        // fetched anew each time, so the loop also ends if it goes away during a wait.
        if (!manage || !manage->isGameStalemate) break;
        co_await engine::WaitForSeconds{0.02f};
    }
    // As with the brush, the button keeps its order in this booster's own tutorial, at level 24.
    const bool keep = BoardServices::Guide().isGuide() && UserData::Instance().GetUserSelectLevel() == UnlockLevel(9);
    EndSelection(9, keep);
    co_await engine::WaitForSeconds{0.4f};
    if (auto* go = fx.Get()) engine::Destroy(go);
    CandyChange::Flags().bCheckRemoveClock = true;
    co_await engine::WaitForSeconds{0.4f};
    LevelServices::PropGuide().PropEnd2();
}
