/*
 * Runs the pet window: it shows the cat's name, level and food, feeds and dresses the cat, and
 * opens the task, share, name and closet panels. ClosetTab turns a kind number from 1 to 3 into
 * one of three item tables, so the closet and its rows can treat the kinds alike. A click on a row
 * goes to PetCloset, which has PetWindow change the sprites, saves the choice in the window's
 * record table and then refreshes the rows, which read that choice back. Closet and window reach
 * each other through static instances that may be null, so callers check them first.
 */
#include "events/PetWindow.h"

#include <algorithm>

#include "data/DataTables.h"
#include "data/UserData.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/Resources.h"
#include "engine/Sprite.h"
#include "engine/Tween.h"
#include "events/PetTasks.h"
#include "events/WeeklyGuide.h"
#include "framework/LanguageManager.h"
#include "framework/RecordManager.h"
#include "framework/StringUtils.h"
#include "framework/Timer.h"
#include "lobby/LobbyWindowKit.h"

namespace {

namespace T = engine::Tweens;

// ShowGuid counts from 1: the task button asks for 1, feeding for 2 and the closet for 3. A change
// of order here must be made in those callers too.
constexpr const char* kGuides[] = {"Complete the daily mission to get cat food", "Feeding your cat to bond with it",
                                   "Bonding with your cat to get rewards"};

// Relies on the key enum running from 0 to kKeyCount - 1 without gaps. The names come out in table
// order, which is the order the closet lists them in.
template <class Table, class Key>
std::vector<std::string> KeysOf() {
    std::vector<std::string> keys;
    for (std::size_t k = 0; k < Table::kKeyCount; ++k) keys.emplace_back(Table::KeyName(static_cast<Key>(k)));
    return keys;
}

template <class Table, class Col>
std::string CellOf(const std::string& key, Col col) {
    // A name the table does not know gives empty text, so a key read from the records can be
    // passed in without a check of its own.
    if (!Table::FindKey(key)) return {};
    return Table::Instance().GetContentByKeyAndType(key, col);
}

engine::GameObject* Named(engine::GameObject* root, const char* name) { return WeeklyGuide::FindNamed(root, name); }

// A missing object or component gives an empty ref, so the users of these refs test Get() before
// touching it.
template <class C>
engine::Ref<C> RefOf(engine::GameObject* root, const char* name) {
    engine::GameObject* go = Named(root, name);
    return engine::Ref<C>(go ? go->GetComponent<C>() : nullptr);
}

template <class W>
void OnButton(W* owner, engine::GameObject* go, void (W::*fn)()) {
    lobbyui::OnClick(owner, go ? go->GetComponent<engine::Button>() : nullptr, fn);
}

}  // namespace

// ---- the closet's tables ------------------------------------------------------------------------------

namespace {
using Maozi = data::DataConfigPet_maozi;
using Yifu = data::DataConfigPet_yifu;
using Shipin = data::DataConfigPet_shipin;
}  // namespace

// A kind out of range is clamped, so 0 gives the first tab and 9 the third. The array is static,
// so the returned reference stays valid for callers that keep it.
const ClosetTab& ClosetTab::Of(std::int32_t kind) {
    static const ClosetTab tabs[] = {{1, "SelectMaozi", "Pet/icon_maozi/"},
                                     {2, "SelectYifu", "Pet/icon_yifu/"},
                                     {3, "SelectShipin", "Pet/icon_shipin/"}};
    return tabs[std::clamp(kind, 1, 3) - 1];
}

std::vector<std::string> ClosetTab::Keys() const {
    if (kind == 1) return KeysOf<Maozi, data::ConfigPet_maoziKey>();
    if (kind == 2) return KeysOf<Yifu, data::ConfigPet_yifuKey>();
    return KeysOf<Shipin, data::ConfigPet_shipinKey>();
}

bool ClosetTab::HasKey(const std::string& key) const {
    return kind == 1 ? Maozi::FindKey(key).has_value()
                     : kind == 2 ? Yifu::FindKey(key).has_value() : Shipin::FindKey(key).has_value();
}

std::string ClosetTab::GetType(const std::string& key) const {
    if (kind == 1) return CellOf<Maozi>(key, data::ConfigPet_maoziType::GetType);
    if (kind == 2) return CellOf<Yifu>(key, data::ConfigPet_yifuType::GetType);
    return CellOf<Shipin>(key, data::ConfigPet_shipinType::GetType);
}

// An empty or unreadable number is 0, which opens an item of type 1 at pet level 0.
std::int32_t ClosetTab::GetNum(const std::string& key) const {
    const std::string cell = kind == 1   ? CellOf<Maozi>(key, data::ConfigPet_maoziType::GetNum)
                             : kind == 2 ? CellOf<Yifu>(key, data::ConfigPet_yifuType::GetNum)
                                         : CellOf<Shipin>(key, data::ConfigPet_shipinType::GetNum);
    return StringUtils::ParseInt(cell).value_or(0);
}

std::string ClosetTab::ClothesID(const std::string& key) const {
    if (kind == 1) return CellOf<Maozi>(key, data::ConfigPet_maoziType::ClothesID);
    if (kind == 2) return CellOf<Yifu>(key, data::ConfigPet_yifuType::ClothesID);
    return CellOf<Shipin>(key, data::ConfigPet_shipinType::ClothesID);
}

// Read from the first table alone. SetMaozi uses it to pick the sprite for the bizi part that goes
// with the item.
std::string ClosetTab::Nose(const std::string& key) const {
    return kind == 1 ? CellOf<Maozi>(key, data::ConfigPet_maoziType::Nose) : std::string();
}

// Read from the third table alone, where it names the body part the item goes on; SetShipin
// branches on it.
std::string ClosetTab::ClothesType(const std::string& key) const {
    return kind == 3 ? CellOf<Shipin>(key, data::ConfigPet_shipinType::ClothesType) : std::string();
}

// The type says how an item is gained: "2" by having been given it, "1" by the pet reaching level
// GetNum. With a GetNum of 5, level 5 is enough. Another type, or an unknown key with its empty
// type, is never available.
bool ClosetTab::Available(const std::string& key) const {
    const std::string type = GetType(key);
    if (type == "2") return UserData::Instance().GetHavePetClothing(kind, key);
    return type == "1" && UserData::Instance().GetPetLevel() >= GetNum(key);
}

// Not the opposite of Available: an item of type "2" that the user does not have is neither, so
// the closet does not list it at all.
bool ClosetTab::Locked(const std::string& key) const {
    return GetType(key) == "1" && UserData::Instance().GetPetLevel() < GetNum(key);
}

std::string ClosetTab::Selected() const {
    const std::string key = RecordManager::GetStringRecord(PetWindow::kTable, selectKey, "");
    // Empty means nothing is worn and passes without a warning. A key missing from the table is
    // reported as empty as well, but the record is not changed here.
    if (key.empty() || HasKey(key)) return key;
    engine::Log::Warning(std::string("pet: stored ") + selectKey + " ->" + key + "<- names no item; nothing is worn");
    return {};
}

// ---- the window ---------------------------------------------------------------------------------------

void PetWindow::OnInit() {
    s_instance.Set(this);
    engine::GameObject* root = gameObject();
    const auto obj = [root](const char* n) { return engine::Ref<engine::GameObject>(Named(root, n)); };
    unlockObj = obj("unlockObj");
    lockObj = obj("lockObj");
    mainObj = obj("mainObj");
    closetObj = obj("closetObj");
    taskPanel = obj("taskPanel");
    facebookSharePanel = obj("facebookSharePanel");
    changeNamePnael = obj("changeNamePnael");
    petAddLevelFX = obj("petAddLevelFX");
    guidObj = obj("guidObj");
    petSystem = RefOf<PetSystem>(root, "Pet");
    petNameText = RefOf<engine::Text>(root, "petNameText");
    petLevelText = RefOf<engine::Text>(root, "petLevelText");
    foodNumText = RefOf<engine::Text>(root, "foodNumText");
    petLevelProgreesText = RefOf<engine::Text>(root, "petLevelProgreesText");
    guidText = RefOf<engine::Text>(root, "guidText");
    petLevelProgreesImage = RefOf<engine::Image>(root, "petLevelProgreesImage");
    // The name is the player's own text: never read as markup.
    if (engine::Text* t = petNameText.Get()) t->SetSupportRichText(false);

    OnButton(this, Named(root, "Pet"), &PetWindow::TouchCat);
    OnButton(this, Named(root, "feedBtn"), &PetWindow::OnClickFeed);
    OnButton(this, Named(root, "taskBtn"), &PetWindow::OnClickTask);
    OnButton(this, Named(root, "closeTaskBtn"), &PetWindow::OnClickCloseTask);
    OnButton(this, Named(root, "shareBtn"), &PetWindow::OnClickShare);
    OnButton(this, Named(root, "closetBtn"), &PetWindow::OnClickCloset);
    OnButton(this, Named(root, "changeNameBtn"), &PetWindow::OnClickChangeName);
    OnButton(this, Named(root, "guidObj"), &PetWindow::OnCloseGuid);
    // The type is spelled out because the owner would be deduced as PetWindow and the method as
    // one of UIWindowBase, and the two would not match.
    OnButton<UIWindowBase>(this, Named(root, "closeBtn"), &UIWindowBase::OnClickClose);

    for (auto* go : {taskPanel.Get(), facebookSharePanel.Get(), changeNamePnael.Get(), guidObj.Get(), petAddLevelFX.Get()})
        levelui::SetActive(go, false);
    // Puts on A1 of the third kind once. Without the InitShipin mark, a player who took it off
    // would find it worn again the next time the window is set up.
    if (!RecordManager::GetBoolRecord(kTable, "InitShipin", false)) {
        RecordManager::WriteGroup([] {
            RecordManager::SaveRecord(kTable, "SelectShipin", std::string("A1"));
            RecordManager::SaveRecord(kTable, "InitShipin", true);
        });
    }
}

// Tweens to x = 0 and the given height, so anything placed here is pulled to the middle sideways
// too. Objects without a RectTransform are left alone.
void PetWindow::Place(engine::GameObject* go, float y, float seconds) {
    auto* rt = go ? go->GetComponent<engine::RectTransform>() : nullptr;
    if (rt) T::AnchorPos(rt, engine::Vec2{0, y}, seconds);
}

void PetWindow::OnOpen() {
    s_instance.Set(this);
    // The same layout as CloseCloset but in 0.01 seconds, so a closet left open last time is put
    // away without a visible slide.
    Place(closetObj.Get(), -300, 0.01f);
    Place(mainObj.Get(), 200, 0.01f);
    // The bound is inclusive: a user level equal to kUnlockLevels still shows the locked view.
    const bool locked = UserData::Instance().GetUserLevel() <= kUnlockLevels;
    levelui::SetActive(lockObj.Get(), locked);
    levelui::SetActive(unlockObj.Get(), !locked);
    // The cat comes once level kUnlockLevels + 1 is passed: the notice names that level.
    if (locked)
        levelui::SetText(levelui::Find<engine::Text>(lockObj.Get(), "Text"),
                         levelui::TextWith("Pet_locked", std::to_string(kUnlockLevels + 1)));
}

// Reads everything from the user data each time, so a feeding, a claimed task, a share gift or a
// new name shows up without anyone telling the window.
void PetWindow::Update() {
    auto& user = UserData::Instance();
    // Cleaned again for display, which covers a stored name that did not come through the name
    // panel.
    levelui::SetText(petNameText.Get(), PetChangeName::CleanName(user.GetPetName()));
    levelui::SetText(foodNumText.Get(), std::to_string(user.GetPetFoodNum()));
    levelui::SetText(petLevelText.Get(), std::to_string(user.GetPetLevel()));
    std::int32_t need = user.GetAddPetLevelExp();
    levelui::SetText(petLevelProgreesText.Get(), std::to_string(user.GetPetExp()) + "/" + std::to_string(need));
    // At most one level is gained per update. The texts above were set before the gain, so they
    // show the new level from the next update on.
    if (user.GetPetExp() >= need) {
        levelui::SetActive(petAddLevelFX.Get(), true);
        // The timer may fire after the window is gone, so the callback holds a ref to the effect
        // and not the window itself.
        const engine::Ref<engine::GameObject> fx = petAddLevelFX;
        Timer::DelayCallBack(kLevelFxSeconds, [fx] { levelui::SetActive(fx.Get(), false); });
        user.AddPetLevel();
        // Read again because the need may differ at the new level, and the bar below has to use
        // the new one.
        need = user.GetAddPetLevelExp();
    }
    if (engine::Image* bar = petLevelProgreesImage.Get())
        bar->SetFillAmount(need > 0 ? static_cast<float>(user.GetPetExp()) / static_cast<float>(need) : 1.0f);
}

void PetWindow::TouchCat() {
    if (PetSystem* p = petSystem.Get()) p->TouchPet();
}

void PetWindow::OnClickFeed() {
    // The first click ever only shows the guide and records that it did; no food is needed and no
    // experience is given. The task and closet buttons work the same way, each with its own
    // record.
    if (!RecordManager::GetBoolRecord(kTable, "OnClickFeed", false)) {
        ShowGuid(2);
        RecordManager::SaveRecord(kTable, "OnClickFeed", true);
        return;
    }
    // Without food the click ends here, before the experience and the eating.
    if (UserData::Instance().GetPetFoodNum() <= 0) return;
    UserData::Instance().AddPetExp();
    if (PetSystem* p = petSystem.Get()) p->EatFood();
}

void PetWindow::OnClickTask() {
    if (!RecordManager::GetBoolRecord(kTable, "OnClickTask", false)) {
        ShowGuid(1);
        RecordManager::SaveRecord(kTable, "OnClickTask", true);
        return;
    }
    // The panel starts hidden and sets its instance in Awake, so it has to be switched on before
    // Instance() is asked for.
    levelui::SetActive(taskPanel.Get(), true);
    if (TaskPanel* t = TaskPanel::Instance()) t->InitTask();
}

void PetWindow::OnClickCloseTask() { levelui::SetActive(taskPanel.Get(), false); }

void PetWindow::OnClickShare() {
    levelui::SetActive(facebookSharePanel.Get(), true);
    // Show picks the picture by the paid mark, so it has to run on each opening: the gift may have
    // been paid since the last one.
    if (PetShare* s = facebookSharePanel ? facebookSharePanel->GetComponent<PetShare>() : nullptr) s->Show();
    CloseCloset();
}

void PetWindow::OnClickCloset() {
    if (!RecordManager::GetBoolRecord(kTable, "OnClickCloset", false)) {
        ShowGuid(3);
        RecordManager::SaveRecord(kTable, "OnClickCloset", true);
        return;
    }
    // The closet slides up to 160 while the main part slides down to -200. CloseCloset reverses
    // both over the same 0.3 seconds.
    Place(closetObj.Get(), 160, 0.3f);
    Place(mainObj.Get(), -200, 0.3f);
    if (PetCloset* c = PetCloset::Instance()) c->InitCloset();
}

void PetWindow::CloseCloset() {
    Place(closetObj.Get(), -300, 0.3f);
    Place(mainObj.Get(), 200, 0.3f);
}

void PetWindow::OnClickChangeName() { levelui::SetActive(changeNamePnael.Get(), true); }

void PetWindow::ShowGuid(std::int32_t index) {
    // Guards the array access below, where 1 to 3 become the indexes 0 to 2. Other numbers leave
    // the guide closed.
    if (index < 1 || index > 3) return;
    levelui::SetActive(guidObj.Get(), true);
    levelui::SetText(guidText.Get(), kGuides[index - 1]);
}

void PetWindow::OnCloseGuid() { levelui::SetActive(guidObj.Get(), false); }

void PetWindow::Dress(ClothesType type, const std::string& sprite) {
    PetSystem* p = petSystem.Get();
    // If the sprite does not load, the part keeps what it wears. Callers can therefore build a
    // path from an empty cell without testing it first.
    if (!p || !engine::Sprite::Load(sprite)) return;
    auto asset = std::make_shared<PetAsset>();
    asset->clothesType = type;
    asset->sprite = sprite;
    p->Clothes(asset);
}

// One item changes two parts, each with its own number: a ClothesID of 3 and a Nose of 2 load
// maozi_3 and bizi_2.
void PetWindow::SetMaozi(const std::string& key) {
    const ClosetTab& tab = ClosetTab::Of(1);
    Dress(ClothesType::maozi, "Pet/maozi/maozi_" + tab.ClothesID(key));
    Dress(ClothesType::bizi, "Pet/maozi/bizi_" + tab.Nose(key));
}

// Wearing nothing is a sprite as well: the ones numbered 0 replace both parts that SetMaozi may
// have changed.
void PetWindow::SetMaoziNull() {
    Dress(ClothesType::maozi, "Pet/maozi/maozi_0");
    Dress(ClothesType::bizi, "Pet/maozi/bizi_0");
}

namespace {
// One item of the second kind covers all these parts. Putting on and taking off walk the same
// list, so no part is left behind from the item before.
constexpr ClothesType kYifuParts[] = {ClothesType::zuoshou_yixiu, ClothesType::youshou_yixiu, ClothesType::youtui,
                                      ClothesType::yifu, ClothesType::yiling};
}

void PetWindow::SetYifu(const std::string& key) {
    const std::string id = ClosetTab::Of(2).ClothesID(key);
    for (ClothesType part : kYifuParts) Dress(part, "Pet/yifu/yifu_" + id + "/" + ClothesTypeName(part));
}

void PetWindow::SetYifuNull() {
    for (ClothesType part : kYifuParts) Dress(part, std::string("Pet/yifu/yifu_0/") + ClothesTypeName(part));
}

// The item's ClothesType cell picks the part, and the sprite's name follows it. Any other text,
// such as the empty one of an unknown key, dresses nothing.
void PetWindow::SetShipin(const std::string& key) {
    const ClosetTab& tab = ClosetTab::Of(3);
    const std::string part = tab.ClothesType(key);
    if (part == "bizi") Dress(ClothesType::bizi, "Pet/shipin/bizi_" + tab.ClothesID(key));
    else if (part == "shipin") Dress(ClothesType::shipin, "Pet/shipin/shipin_" + tab.ClothesID(key));
}

void PetWindow::SetShipinNull() { Dress(ClothesType::shipin, "Pet/shipin/shipin_0"); }




// ---- the closet ---------------------------------------------------------------------------------------

void PetCloset::Awake() {
    s_instance.Set(this);
    engine::GameObject* root = gameObject();
    const auto obj = [root](const char* n) { return engine::Ref<engine::GameObject>(Named(root, n)); };
    maoziSelect = obj("maoziSelect");
    yifuSelect = obj("yifuSelect");
    shipinSelect = obj("shipinSelect");
    maoziScrollView = obj("maoziScrollView");
    yifuScrollView = obj("yifuScrollView");
    shipinScrollView = obj("shipinScrollView");
    maoziObj = obj("maoziObj");
    yifuObj = obj("yifuObj");
    shipinObj = obj("shipinObj");
    maoziContent = obj("maoziContent");
    yifuContent = obj("yifuContent");
    shipinContent = obj("shipinContent");
    for (auto* t : {maoziObj.Get(), yifuObj.Get(), shipinObj.Get()}) levelui::SetActive(t, false);
    OnButton(this, Named(root, "maoziTab"), &PetCloset::OnClickMaozi);
    OnButton(this, Named(root, "yifuTab"), &PetCloset::OnClickYifu);
    OnButton(this, Named(root, "shipinTab"), &PetCloset::OnClickShipin);
    OnButton(this, Named(root, "closeClosetBtn"), &PetCloset::OnClickCloseCloset);
    // Has to come last, since it uses the refs found above and expects the templates to be
    // switched off.
    OpenTab(1);
}

void PetCloset::Start() {
    const auto wear = [](std::int32_t kind, void (PetCloset::*on)(const std::string&), void (PetCloset::*off)(),
                         PetCloset* self) {
        // An unknown stored key reads as empty and takes the off branch, which also overwrites the
        // record with an empty choice.
        const std::string key = ClosetTab::Of(kind).Selected();
        if (!key.empty()) (self->*on)(key);
        else (self->*off)();
    };
    // The order decides the bizi part, which the first and the third kind can both set: the third
    // runs later, so its sprite stays.
    wear(1, &PetCloset::SetMaozi, &PetCloset::SetMaoziNull, this);
    wear(2, &PetCloset::SetYifu, &PetCloset::SetYifuNull, this);
    wear(3, &PetCloset::SetShipin, &PetCloset::SetShipinNull, this);
}

engine::GameObject* PetCloset::Content(std::int32_t kind) const {
    return kind == 1 ? maoziContent.Get() : kind == 2 ? yifuContent.Get() : shipinContent.Get();
}

void PetCloset::OpenTab(std::int32_t kind) {
    // Everything goes off first and then one pair on, so no earlier tab has to be remembered.
    for (auto* go : {maoziSelect.Get(), yifuSelect.Get(), shipinSelect.Get(), maoziScrollView.Get(), yifuScrollView.Get(),
                     shipinScrollView.Get()})
        levelui::SetActive(go, false);
    levelui::SetActive(kind == 1 ? maoziSelect.Get() : kind == 2 ? yifuSelect.Get() : shipinSelect.Get(), true);
    levelui::SetActive(kind == 1 ? maoziScrollView.Get() : kind == 2 ? yifuScrollView.Get() : shipinScrollView.Get(),
                       true);
    engine::GameObject* content = Content(kind);
    engine::GameObject* tpl = kind == 1 ? maoziObj.Get() : kind == 2 ? yifuObj.Get() : shipinObj.Get();
    if (!content || !tpl) return;
    for (PetClosetRow* row : Rows(kind)) {
        // Rows skips inactive objects, so switching the row off takes it out of later refreshes
        // even if the engine destroys it with a delay.
        row->gameObject()->SetActive(false);
        engine::Destroy(row->gameObject());
    }
    const ClosetTab& tab = ClosetTab::Of(kind);
    std::vector<std::string> listed;
    // Available items first, locked ones after them, each in table order.
    for (const auto& key : tab.Keys())
        if (tab.Available(key)) listed.push_back(key);
    // No key is listed twice, as the two tests exclude each other. At pet level 5, an item of type
    // "1" needing 3 goes in the first group and one needing 8 in this one.
    for (const auto& key : tab.Keys())
        if (tab.Locked(key)) listed.push_back(key);
    for (const auto& key : listed) {
        engine::GameObject* go = engine::Instantiate(*tpl, content->transform());
        if (!go) continue;
        // Switched on before Init, which writes to the refs that the row's Awake looks up.
        go->SetActive(true);
        if (auto* row = go->GetComponent<PetClosetRow>()) row->Init(key);
    }
}

// Collects the live rows from the children of the content object on each call, so there is no
// second list to keep in step. The template and discarded rows are left out.
std::vector<PetClosetRow*> PetCloset::Rows(std::int32_t kind) const {
    std::vector<PetClosetRow*> rows;
    engine::GameObject* content = Content(kind);
    engine::GameObject* tpl = kind == 1 ? maoziObj.Get() : kind == 2 ? yifuObj.Get() : shipinObj.Get();
    if (!content) return rows;
    engine::Transform* t = content->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        engine::GameObject* go = t->GetChild(i)->gameObject();
        if (go == tpl || !go->activeSelf()) continue;
        if (auto* row = go->GetComponent<PetClosetRow>()) rows.push_back(row);
    }
    return rows;
}

// Goes over all rows of the kind, because putting on one item also changes the row of the item
// worn before.
void PetCloset::RefreshRows(std::int32_t kind) {
    for (PetClosetRow* row : Rows(kind)) row->InitState();
}

void PetCloset::OnClickCloseCloset() {
    if (PetWindow* w = PetWindow::Instance()) w->CloseCloset();
}

namespace {
// Taking an item off saves an empty key, which Selected reads as nothing worn.
void Select(std::int32_t kind, const std::string& key) {
    RecordManager::SaveRecord(PetWindow::kTable, ClosetTab::Of(kind).selectKey, key);
}
}  // namespace

// The choice must be saved before the refresh, since each row compares its key with the saved one.
// Without a window the cat is not dressed, but the choice is still kept. The five methods below
// follow the same order.
void PetCloset::SetMaozi(const std::string& key) {
    if (PetWindow* w = PetWindow::Instance()) w->SetMaozi(key);
    Select(1, key);
    RefreshRows(1);
}
void PetCloset::SetMaoziNull() {
    if (PetWindow* w = PetWindow::Instance()) w->SetMaoziNull();
    Select(1, "");
    RefreshRows(1);
}
void PetCloset::SetYifu(const std::string& key) {
    if (PetWindow* w = PetWindow::Instance()) w->SetYifu(key);
    Select(2, key);
    RefreshRows(2);
}
void PetCloset::SetYifuNull() {
    if (PetWindow* w = PetWindow::Instance()) w->SetYifuNull();
    Select(2, "");
    RefreshRows(2);
}
// One record holds the choice whichever part the item goes on, so only one item of this kind is
// marked as worn at a time.
void PetCloset::SetShipin(const std::string& key) {
    if (PetWindow* w = PetWindow::Instance()) w->SetShipin(key);
    Select(3, key);
    RefreshRows(3);
}
void PetCloset::SetShipinNull() {
    if (PetWindow* w = PetWindow::Instance()) w->SetShipinNull();
    Select(3, "");
    RefreshRows(3);
}

// ---- the rows -----------------------------------------------------------------------------------------

void PetClosetRow::Awake() {
    engine::GameObject* root = gameObject();
    icon = RefOf<engine::Image>(root, "icon");
    button = engine::Ref<ButtonAnimation>(root->GetComponent<ButtonAnimation>());
    nomal = engine::Ref<engine::GameObject>(Named(root, "nomal"));
    select = engine::Ref<engine::GameObject>(Named(root, "select"));
    unlock = engine::Ref<engine::GameObject>(Named(root, "unlock"));
    unlockText = RefOf<engine::Text>(root, "unlockText");
    // Keeps the handler from being added twice, which would make one click put an item on and take
    // it off again.
    if (ButtonAnimation* b = button.Get(); b && !bound_) {
        bound_ = true;
        // The button's handler keeps a ref instead of this, and tests it, because OpenTab destroys
        // rows.
        const engine::Ref<PetClosetRow> self(this);
        b->m_OnClick.Add([self] {
            if (self) self->OnClick();
        });
    }
}

void PetClosetRow::Init(const std::string& rowKey) {
    key = rowKey;
    const ClosetTab& tab = ClosetTab::Of(Kind());
    // The suffix "a" is the open look: an item of the first tab with ClothesID 7 loads
    // Pet/icon_maozi/7a. InitState changes it to "b" for a locked item.
    if (engine::Image* i = icon.Get()) i->SetSprite(tab.iconFolder + tab.ClothesID(key) + "a");
    // Reset first, because InitState only ever sets the disabled state and never lifts it.
    if (ButtonAnimation* b = button.Get()) b->ChangeStates(BtnState::Nomal);
    InitState();
}

void PetClosetRow::InitState() {
    const ClosetTab& tab = ClosetTab::Of(Kind());
    const bool worn = tab.Selected() == key;
    // Being worn goes before being locked: an item saved as the choice shows as worn even if the
    // pet's level is below its need.
    if (!worn && tab.Locked(key)) {
        levelui::SetActive(select.Get(), false);
        levelui::SetActive(nomal.Get(), false);
        levelui::SetActive(unlock.Get(), true);
        if (engine::Text* t = unlockText.Get()) {
            t->gameObject()->SetActive(true);
            t->SetText(LanguageManager::GetTextByKey("Level") + " " + std::to_string(tab.GetNum(key)));
        }
        if (engine::Image* i = icon.Get()) i->SetSprite(tab.iconFolder + tab.ClothesID(key) + "b");
        if (ButtonAnimation* b = button.Get()) b->ChangeStates(BtnState::Disabled);
        return;
    }
    levelui::SetActive(select.Get(), worn);
    levelui::SetActive(nomal.Get(), !worn);
    levelui::SetActive(unlock.Get(), false);
    if (engine::Text* t = unlockText.Get()) t->gameObject()->SetActive(false);
}

void PetClosetRow::OnClick() {
    PetCloset* closet = PetCloset::Instance();
    if (!closet) return;
    const ClosetTab& tab = ClosetTab::Of(Kind());
    // Tested here too, so a locked item is refused even if the click gets past the disabled
    // button.
    if (tab.Locked(key)) return;
    // A click on the worn item takes it off, and on another puts that one on. The saved choice is
    // read at the click, so the row needs no state of its own.
    const bool worn = tab.Selected() == key;
    switch (Kind()) {
        case 1: worn ? closet->SetMaoziNull() : closet->SetMaozi(key); break;
        case 2: worn ? closet->SetYifuNull() : closet->SetYifu(key); break;
        default: worn ? closet->SetShipinNull() : closet->SetShipin(key); break;
    }
}

// ---- the name -----------------------------------------------------------------------------------------

std::string PetChangeName::CleanName(const std::string& typed) {
    std::string out;
    std::size_t count = 0;
    const std::string_view trimmed = StringUtils::Trim(typed);
    // The loop has no step of its own: DecodeUtf8 moves pos past the character it reads. The limit
    // counts characters, not bytes, so a name in a script of several bytes per character may be as
    // long as a Latin one.
    for (std::size_t pos = 0; pos < trimmed.size() && count < kMaxLength;) {
        const char32_t cp = StringUtils::DecodeUtf8(trimmed, pos);
        // Covers the control characters and the Unicode line and paragraph separators, which could
        // break the name over several lines.
        const bool control = cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp == 0x2028 || cp == 0x2029;
        // Dropped characters do not count towards the limit. The brackets go so that no tag can
        // form: "<b>Tom</b>" becomes "bTom/b". U+FFFD is the usual result of decoding broken
        // bytes.
        if (control || cp == U'<' || cp == U'>' || cp == 0xfffd) continue;
        StringUtils::AppendUtf8(out, cp);
        ++count;
    }
    // What was cut or dropped may leave blanks at the end.
    return std::string(StringUtils::Trim(out));
}

void PetChangeName::Awake() {
    engine::GameObject* root = gameObject();
    changeNamePanel = engine::Ref<engine::GameObject>(root);
    nameInput = RefOf<engine::InputField>(root, "nameInput");
    OnButton(this, Named(root, "okBtn"), &PetChangeName::OnClickChangeName);
    OnButton(this, Named(root, "closeNameBtn"), &PetChangeName::OnClickColse);
}

void PetChangeName::OnClickChangeName() {
    engine::InputField* input = nameInput.Get();
    if (!input) return;
    const std::string name = CleanName(input->text());
    // A name with nothing left after cleaning, such as blanks alone, is refused: the panel stays
    // open and the old name is kept.
    if (name.empty()) return;
    levelui::SetActive(changeNamePanel.Get(), false);
    // Stores the cleaned name, not the typed text; the window picks it up on its next update.
    UserData::Instance().ChangePetName(name);
}

void PetChangeName::OnClickColse() { levelui::SetActive(changeNamePanel.Get(), false); }
