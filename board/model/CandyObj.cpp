/*
 * Dresses a board piece from its row in the game object table and turns it into a special piece or
 * back. InitRes looks up key, stores the row in objKey and the id in candyType, and the first
 * branch that fits builds sprites or child effects under fxParent. ChangeToSkill sets
 * nowSkillType, from which SetSkillSprite picks the new look and, for the F, H, V and T specials,
 * a new key. Trains and chippers also enter themselves in the board's lists. The pool hooks switch
 * the renderers and clear leftovers between two uses of one object.
 */
#include "board/model/CandyObj.h"

#include <algorithm>
#include <stdexcept>

#include "board/model/BoardServices.h"
#include "board/model/GameManage.h"
#include "board/model/LevelManage.h"
#include "board/model/ResManage.h"
#include "engine/Routine.h"
#include "engine/Skeleton.h"
#include "framework/DebugHelper.h"
#include "framework/StringUtils.h"

namespace {

constexpr const char* kCreationEffect = "FXPre/Skill/Skill_creation/fx_skill_creation";
// Indexed by candyType, 0 to 5, in ChangeArrowColor; the order has to follow the colour ids.
const char* const kColourSuffix[] = {"hong", "huang", "lan", "lv", "zi", "cheng"};

engine::SkeletonAnimation* SkeletonOf(engine::GameObject* go) {
    return go ? go->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
}

// The draw order of an object: every sprite and skeleton in it.
void SetDrawOrder(engine::GameObject* go, int order) {
    // The same number goes to all the parts, so any layering the parts had among themselves by
    // sorting order is flattened.
    if (!go) return;
    for (auto* r : go->GetComponentsInChildren<engine::SpriteRenderer>(true)) r->SetSortingOrder(order);
    for (auto* s : go->GetComponentsInChildren<engine::SkeletonAnimation>(true)) s->sortingOrder = order;
}

// When `done` completes on the skeleton, `next` loops on track 0.
void LoopAfter(engine::SkeletonAnimation* anim, std::vector<std::pair<std::string, std::string>> chain) {
    if (!anim) return;
    // The handler outlives this call, so it copies the chain and holds a Ref that it looks up
    // again at each event instead of a bare pointer.
    engine::Ref<engine::SkeletonAnimation> ref(anim);
    anim->state().Complete.Add([ref, chain](engine::TrackEntry& e) {
        auto* a = ref.Get();
        if (!a || e.trackIndex() != 0) return;
        for (const auto& [done, next] : chain)
            if (e.animationName() == done) {
                a->SetAnimation(0, next, true);
                return;
            }
    });
}

bool HasTargetKind(LevelTargetType kind) { return LevelManage::Instance().HasTarget(kind); }

}  // namespace

// ---- parts -------------------------------------------------------------------

void CandyTransform::Bind() {
    // The child names are a contract with the piece's prefab. A part that is not found leaves its
    // field as it was, which is why the users of these fields test them first.
    auto* t = transform();
    if (auto* fx = t->Find("fxParent")) fxParent = engine::Ref<engine::Transform>(fx);
    if (auto* r = t->Find("Render")) candySprite = engine::Ref<engine::SpriteRenderer>(r->GetComponent<engine::SpriteRenderer>());
    if (auto* r = t->Find("Render/SkillRender"))
        candySkillSprite = engine::Ref<engine::SpriteRenderer>(r->GetComponent<engine::SpriteRenderer>());
    if (auto* r = t->Find("Render/Shadow"))
        candyShadowSprite = engine::Ref<engine::SpriteRenderer>(r->GetComponent<engine::SpriteRenderer>());
    if (auto* tip = t->Find("tipFX")) tipFX = engine::Ref<engine::GameObject>(tip->gameObject());
}

// Undoes OnRecycle: the renderers go back on, the skill sprite starts empty, and Reset then stops
// tweens left from the last use. The dressing itself is left to InitRes, so until that runs the
// body can still carry an old picture.
void CandyPool::OnFetch() {
    auto* piece = GetComponent<Candy>();
    transform()->SetLocalScale({1, 1, 1});
    if (!piece) return;
    if (!piece->candySprite) piece->FindRenderers();
    if (auto* s = piece->candySprite.Get()) s->SetEnabled(true);
    if (auto* s = piece->candySkillSprite.Get()) {
        s->SetEnabled(true);
        s->SetSprite(engine::SpritePtr());
    }
    piece->Reset();
}

// Hides the piece by its two renderers and drops the special's picture. State and tweens are left
// alone here; Reset deals with them on the next fetch.
void CandyPool::OnRecycle() {
    auto* piece = GetComponent<Candy>();
    if (!piece) return;
    if (auto* s = piece->candySprite.Get()) s->SetEnabled(false);
    if (auto* s = piece->candySkillSprite.Get()) {
        s->SetEnabled(false);
        s->SetSprite(engine::SpritePtr());
    }
}

void CandyObj::Awake() {
    Candy::Awake();
    auto* parts = GetComponent<CandyTransform>();
    if (parts) {
        // Bind has to run before the copies below, since it fills the fields they are taken from.
        parts->Bind();
        fxParent = parts->fxParent;
        candySprite = parts->candySprite;
        candySkillSprite = parts->candySkillSprite;
        candyShadowSprite = parts->candyShadowSprite;
        tipFX = parts->tipFX;
    }
    transform()->SetLocalScale({1, 1, 1});
    if (auto* s = candySprite.Get()) {
        s->transform()->SetLocalScale({1, 1, 1});
        s->SetSortingOrder(6);
    }
    // One above the body's 6, so a special's picture covers the candy.
    if (auto* s = candySkillSprite.Get()) s->SetSortingOrder(7);
    engine::Tweens::Scale(transform(), 1.0f, 0.01f);
}

// ---- small helpers -----------------------------------------------------------

const std::string& CandyObj::Cell(data::GameObjType column) const {
    // Reads the row of objKey, not of key, so whoever changes key must renew objKey before asking
    // for a column. InitRes and SetSkillSprite's helper both do so.
    return data::DataGameObj::Instance().GetContentByKeyAndType(objKey, column);
}

engine::GameObject* CandyObj::AddChild(const std::string& path, engine::Vec3 localPos) {
    auto* go = SceneObjectManager::CreateObject(path, fxParent.Get());
    go->transform()->SetLocalPosition(localPos);
    return go;
}

// Looks at direct children for an exact name. It serves as the "already dressed" test: callers ask
// for the last part of a path they gave to AddChild, as "fourcolor0" for
// "GameScene/GameObj/fourcolor0". Renaming such a prefab would make pieces grow a second set of
// parts.
engine::GameObject* CandyObj::FirstFxChild(const std::string& name) const {
    auto* fx = fxParent.Get();
    if (!fx) return nullptr;
    for (int i = 0; i < fx->childCount(); ++i)
        if (fx->GetChild(i)->gameObject()->name() == name) return fx->GetChild(i)->gameObject();
    return nullptr;
}

void CandyObj::ClearShadow() {
    if (auto* s = candyShadowSprite.Get()) s->SetSprite(engine::SpritePtr());
}

// "Hidden": the renderer off and no shadow.
void CandyObj::Hide() {
    if (auto* s = candySprite.Get()) s->SetEnabled(false);
    ClearShadow();
}

// Changes the picture without switching the renderer on, so a piece hidden by Hide stays hidden
// until something enables it, as InitRes does at its start.
void CandyObj::ShowStill(const std::string& resName) {
    if (auto* s = candySprite.Get()) s->SetSprite(SpritePath(resName));
    ClearShadow();
}

// ---- the look ----------------------------------------------------------------

void CandyObj::InitRes(bool isSetCandy, int index) {
    // Index is the part number of a piece that covers several cells: part 1 carries the visible
    // object and the other parts hide. The branches below are tried in order and some lean on
    // earlier ones having caught lower ids, so moving one can change which pieces it takes.
    transform()->SetLocalScale({1, 1, 1});
    if (auto* parts = GetComponent<CandyTransform>()) tipFX = parts->tipFX;
    auto parsed = data::DataGameObj::FindKey(key);
    // An unknown key stops here, before objKey and candyType change. A row whose id is not a
    // number throws just below, whereas a missing function counts as 0.
    if (!parsed) throw std::runtime_error("CandyObj::InitRes: ->" + key + "<- is not a GameObjKey");
    objKey = *parsed;
    candyType = StringUtils::ParseInt(Cell(data::GameObjType::id)).value();
    auto* body = candySprite.Get();
    if (body) {
        // Enabled before the branches, because those that show a child object instead call Hide
        // and switch it off again.
        body->SetEnabled(true);
        engine::Tweens::Kill(body->transform());
    }
    const int function = StringUtils::ParseInt(Cell(data::GameObjType::i_Function)).value_or(0);
    const bool firstPart = index == 1;

    if (candyType == CandyId::Balloon) nowSkillType = SkillType::Skill_QQ;
    if (candyType < 7) {
        if (auto* bank = ResManage::Instance()) {
            if (body) body->SetSprite(ResManage::At(bank->CandySprite, candyType));
            if (auto* shadow = candyShadowSprite.Get()) shadow->SetSprite(ResManage::At(bank->Candy_Sprite_Shadow, candyType));
        }
    } else if (!std::string(StringUtils::Trim(Cell(data::GameObjType::s_Anim))).empty()) {
        // With isSetCandy the still picture is skipped. Otherwise it stands in case RefreshAnim
        // finds no animation to lay; when it does lay one, it empties the sprite again.
        if (!isSetCandy) ShowStill(Cell(data::GameObjType::s_ResName));
        RefreshAnim();
    } else if (Cell(data::GameObjType::s_ResName) == "fourcolor") {
        if (firstPart) {
            ShowStill("fourcolor_0");
            // Moves the sprite from the first cell towards the middle of the block that the piece
            // covers.
            if (body) body->transform()->SetLocalPosition({0.38f, -0.38f, 0});
            // Dressed again (a Top took a hit), the box keeps the segments it has left.
            if (!FirstFxChild("fourcolor0")) {
                for (int j = 0; j < 6; ++j) {
                    auto* seg = AddChild("GameScene/GameObj/fourcolor" + std::to_string(j), {0, 0, 0});
                    // Segment 0 gets order 3, behind the body's 6; segments 1 to 5 get 7 to 11, in
                    // front of it.
                    SetDrawOrder(seg, j == 0 ? 3 : 6 + j);
                    // The list holds the four segments 1 to 4, in step with the four entries of
                    // colorStatus; 0 and 5 are left out.
                    if (j >= 1 && j <= 4) strawberryList.emplace_back(seg);
                }
                colorStatus = {1, 1, 1, 1};
            }
        } else {
            Hide();
        }
    } else if (function == CandyFunction::HorizontalCan || function == CandyFunction::VerticalCan) {
        if (firstPart) {
            // An empty fxParent means the can has not been dressed yet; a second pass keeps the
            // can and whatever state its animation has reached.
            if (fxParent && fxParent->childCount() == 0) {
                const bool horizontal = function == CandyFunction::HorizontalCan;
                auto* can = AddChild(horizontal ? "FXPre/Remove/guantou/fx_guantou-heng" : "FXPre/Remove/guantou/fx_guantou-shu",
                                     horizontal ? engine::Vec3{1.14f, 0, 0} : engine::Vec3{0, -1.14f, 0});
                // After an opening animation the can rests in the matching idle, so "open2" ends
                // in a looping "open2_idle".
                LoopAfter(SkeletonOf(can), {{"open1", "open1_idle"}, {"open2", "open2_idle"}, {"open3", "open3_idle"}});
            }
            Hide();
            // The hits a can still needs are the last digit of its key, so a can
            // laid at a later level opens after the hits it has left.
            if (key.size() == 4 && (key[2] == '1' || key[2] == '2') && key[3] >= '0' && key[3] <= '4')
                strawberryNum = key[3] - '0';
            checkNextLevel = false;
        } else {
            checkNextLevel = false;
            Hide();
        }
    } else if (function == CandyFunction::Lantern) {
        Hide();
        // Dressed again, a lantern keeps the panes it has left.
        if (firstPart && !FirstFxChild("Caideng")) {
            auto* lantern = AddChild("FXPre/Remove/caideng/Caideng", {0.38f, -0.38f, 0});
            // Here the count is 4 although the list takes up to eight children; the first four
            // also get an idle animation.
            strawberryNum = 4;
            strawberryList.clear();
            auto* lt = lantern->transform();
            for (int i = 0; i < 8 && i < lt->childCount(); ++i) {
                auto* child = lt->GetChild(i)->gameObject();
                strawberryList.emplace_back(child);
                if (i < 4) BoardServices::Skills().PlayCaidengIdle(i, child);
            }
            colorStatus = {1, 1, 1, 1};
        }
    } else if (function == CandyFunction::StrawberryBox) {
        DressStrawberryBox(firstPart);
    } else if (key == "HCT") {
        DressTrain();
    } else if (candyType >= CandyId::PaintJarFirst && candyType <= CandyId::PaintJarLast) {
        if (fxParent && fxParent->childCount() == 0) {
            auto* jar = AddChild("FXPre/UI/fx_yanliaoping/fx_yanliaoping", {0, 0, 0});
            // The fourth character of the key picks the skin: '3' gives index 2. A shorter key
            // counts as 1, and the clamp keeps other characters inside the six skins.
            const int digit = key.size() > 3 ? key[3] - '0' : 1;
            const int c = std::clamp(digit, 1, 6) - 1;
            if (auto* anim = SkeletonOf(jar)) {
                anim->SetSkin(BoardSkills::yanliaopingcolors()[static_cast<std::size_t>(c)]);
                anim->SetAnimation(0, "1_idle", true);
                // The jar starts in "1_idle"; when "1" has played it rests in "2_idle", and after
                // "2" in "3_idle".
                LoopAfter(anim, {{"1", "2_idle"}, {"2", "3_idle"}});
            }
            Hide();
        }
    } else if (function == CandyFunction::Crate) {
        checkNextLevel = false;
        ShowStill(Cell(data::GameObjType::s_ResName));
    } else if (candyType <= CandyId::CrateLast) {
        // Takes whatever ids up to CrateLast the branches above left over. The later test for ids
        // below RingBoxClosed relies on this, as it is then left with the ids between the two.
        ShowStill(Cell(data::GameObjType::s_ResName));
    } else if (candyType == CandyId::RingBoxClosed) {
        if (fxParent && fxParent->childCount() == 0) {
            auto* box = AddChild("FXPre/Remove/zhuanshi/fx_remove_zhuansh1", {0, 0, 0});
            SetDrawOrder(box, 6);
            engine::Ref<engine::GameObject> boxRef(box);
            if (auto* anim = SkeletonOf(box)) {
                engine::Ref<engine::SkeletonAnimation> ref(anim);
                // Works like LoopAfter with one step more: once the box is fully open its draw
                // order is set again. The Refs let the handler find out that the box is gone.
                anim->state().Complete.Add([ref, boxRef](engine::TrackEntry& e) {
                    auto* a = ref.Get();
                    if (!a || e.trackIndex() != 0) return;
                    if (e.animationName() == "donghua1") a->SetAnimation(0, "hezibankai", true);
                    if (e.animationName() == "donghua2") {
                        a->SetAnimation(0, "heziquankai", true);
                        SetDrawOrder(boxRef.Get(), 6);
                    }
                });
            }
            Hide();
        }
    } else if (candyType < CandyId::RingBoxClosed) {
        // An opened ring box keeps the box it has. One laid open by the level
        // has none yet: it gets the box, resting in its open state, so the
        // piece is not invisible.
        if (fxParent && fxParent->childCount() == 0) {
            auto* box = AddChild("FXPre/Remove/zhuanshi/fx_remove_zhuansh1", {0, 0, 0});
            SetDrawOrder(box, 6);
            if (auto* anim = SkeletonOf(box))
                anim->SetAnimation(0, candyType == CandyId::RingBoxClosed - 1 ? "hezibankai" : "heziquankai", true);
            Hide();
        }
    } else if (GetIsSuimuji()) {
        DressChipper();
    } else {
        ShowStill(Cell(data::GameObjType::s_ResName));
    }

    // Read from the table again at each dressing, so a value set by hand lasts until the next
    // InitRes. A cell other than "1" means no.
    isCanDrop = Cell(data::GameObjType::b_Drop) == "1";
    isCanChange = Cell(data::GameObjType::b_Change) == "1";
    iFuction = function;
    if (body) {
        // This has the last word on the body's order, so the train's 9 must stand here too, or the
        // default 6 would replace the one DressTrain set. For "CM" the result is 5 when the level
        // has a CoverWithJam target and no BringDown target, otherwise 4.
        int order = 6;
        if (key == "CM") order = HasTargetKind(LevelTargetType::BringDown) || !HasTargetKind(LevelTargetType::CoverWithJam) ? 4 : 5;
        else if (key == "H") order = 5;
        else if (key == "HCT") order = 9;
        body->SetSortingOrder(order);
    }
}

void CandyObj::DressStrawberryBox(bool firstPart) {
    if (!firstPart) {
        Hide();
        return;
    }
    ShowStill(Cell(data::GameObjType::s_ResName) + "_1");
    if (auto* body = candySprite.Get()) body->transform()->SetLocalPosition({0.38f, -0.38f, 0});
    // Started before the test below, so a box that is dressed again has its sprite put back in
    // place too.
    StartRoutine(DelaySetCM());
    // Dressed again (a Top took a hit), the box keeps the strawberries it has left.
    if (strawberryNum > 0 || !strawberryList.empty()) return;
    // strawberryNum and strawberryList are filled together: eight berries left, eight objects to
    // take away.
    strawberryNum = 8;
    const bool low = HasTargetKind(LevelTargetType::BringDown) || !HasTargetKind(LevelTargetType::CoverWithJam);
    for (int i = 0; i < 8; ++i) {
        auto* berry = AddChild("GameScene/GameObj/Strawberry" + std::to_string(i), {0, 0, 0});
        // Low boxes give berries 0 to 7 the orders 5 to 11, the last two sharing 11 through the
        // cap; otherwise they run from 6 to 13. The condition is the one InitRes uses for the "CM"
        // body, so berries and box move down together.
        SetDrawOrder(berry, low ? std::min(i + 5, 11) : i + 6);
        strawberryList.emplace_back(berry);
    }
}

// The box's sprite sits over the 2 by 2 block; set it again once the pooled
// piece has settled (first and fourth frame).
engine::Routine CandyObj::DelaySetCM() {
    co_await engine::NextFrame{};
    if (auto* body = candySprite.Get()) body->transform()->SetLocalPosition({0.38f, -0.38f, 0});
    for (int i = 0; i < 3; ++i) co_await engine::NextFrame{};
    if (auto* body = candySprite.Get()) body->transform()->SetLocalPosition({0.38f, -0.38f, 0});
}

void CandyObj::DressTrain() {
    DebugHelper::Log("HC it is hct at:" + std::to_string(row) + "," + std::to_string(col));
    // The steps go back to 0 before the path is built and before the index below is worked out
    // from hcCurrStep.
    hcCurrStep = 0;
    hcTriggStep = 0;
    initHcPath();
    if (auto* board = GameManage::Instance()) board->huocheList.emplace_back(this);
    // The train faces the way its next step goes: with hcCurrStep at 0 that is entry 1, or entry 0
    // when the path has a single entry. The path must hold at least one entry, since size() - 1 is
    // unsigned.
    const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(hcCurrStep + 1), hcPath.size() - 1);
    hcDirection = hcPath[at].direction;
    // The place in this table is the direction number: 0 l, 1 r, 2 u, 3 d. A direction outside 0
    // to 3 leaves the sprite empty.
    static const char* const names[] = {"huoche1_l", "huoche1_r", "huoche1_u", "huoche1_d"};
    if (auto* body = candySprite.Get()) {
        if (hcDirection >= 0 && hcDirection <= 3) body->SetSprite(SpritePath(names[hcDirection]));
        else body->SetSprite(engine::SpritePtr());
        body->SetSortingOrder(9);
    }
    ClearShadow();
    // The four effects are made in advance and left inactive, so showing one later needs no new
    // object.
    for (int n = 1; n <= 4; ++n) AddChild("FXPre/fx_huoche/fx_huoche" + std::to_string(n), {0, 0, 0})->SetActive(false);
}

void CandyObj::DressChipper() {
    // These four ids are the heads, one for each direction; the other parts draw nothing, as the
    // head's cutter shows the whole machine.
    const bool head = candyType == 181 || candyType == 184 || candyType == 186 || candyType == 189;
    if (!head) {
        Hide();
        return;
    }
    // Dressed again, a head keeps its cutter and the path it has left.
    if (FirstFxChild("fx_suimuji_remove")) {
        // Leaving here also keeps the head from being entered in kacheList a second time.
        Hide();
        return;
    }
    hcPath.clear();
    // The path starts with the head's own cell, marked 0; the body cells found by the walk are
    // marked 1.
    hcPath.push_back({row, col, 0});
    const bool vertical = candyType == 181 || candyType == 184;
    // The head's id gives the step of the walk: 181 goes to higher rows, 184 to lower ones, 186 to
    // higher columns and 189 to lower ones.
    const int dr = candyType == 181 ? 1 : candyType == 184 ? -1 : 0;
    const int dc = candyType == 186 ? 1 : candyType == 189 ? -1 : 0;
    const char* const body[3] = {vertical ? "WDP2" : "WDS2", vertical ? "WDP3" : "WDS3", vertical ? "WDT3" : "WDR3"};
    const auto& obj = LevelManage::Instance().obj;
    const int h = static_cast<int>(obj.size()), w = h ? static_cast<int>(obj[0].size()) : 0;
    // Reads the body from the level's layout, not from the pieces on the board. The walk ends at
    // the edge, at a key that is no body part, or just after an end part. A head 181 at (2,3) with
    // WDP2 at (3,3) and (4,3) and WDP3 at (5,3) gets a path of four cells.
    for (int r = row + dr, c = col + dc; r >= 0 && c >= 0 && r < h && c < w; r += dr, c += dc) {
        const std::string k = LevelManage::GetObjKeyByID(obj[r][c]);
        if (k != body[0] && k != body[1] && k != body[2]) break;
        hcPath.push_back({r, c, 1});
        // Only the middle part carries the body on; the end parts close it.
        if (k != body[0]) break;
    }
    auto* cutter = AddChild("FXPre/Remove/fx_suimuji/fx_suimuji_remove", {0, 0, 0});
    ListenChipper(cutter);
    const float turn = candyType == 181 ? 90.f : candyType == 184 ? -90.f : candyType == 186 ? 0.f : 180.f;
    cutter->transform()->SetLocalEulerAngles({0, 0, turn});
    if (auto* board = GameManage::Instance()) board->kacheList.emplace_back(this);
    // The length of the path picks the pose: four cells, head included, give "suimuji_6_idle". The
    // walk must therefore be finished before this.
    if (auto* anim = SkeletonOf(cutter))
        anim->SetAnimation(0, "suimuji_" + std::to_string(10 - static_cast<int>(hcPath.size())) + "_idle", false);
    animOn = false;
    Hide();
}

// Changes the picture and nothing else: key, objKey and candyType stay, so the piece still behaves
// as before. A name containing "huoche" is taken as a sprite name directly; other names go through
// the table, and one the table lacks is used as it stands.
void CandyObj::InitResByKey(const std::string& newKey) {
    std::string name = newKey;
    if (!StringUtils::Contains(newKey, "huoche"))
        if (auto k = data::DataGameObj::FindKey(newKey))
            name = data::DataGameObj::Instance().GetContentByKeyAndType(*k, data::GameObjType::s_ResName);
    ShowStill(name);
}

void CandyObj::RefreshAnim() {
    std::string path(StringUtils::Trim(Cell(data::GameObjType::s_Anim)));
    if (path.empty()) return;
    // The old animation goes before the new path is settled, so a return further down leaves the
    // piece with no Anim.
    if (auto* old = Anim.Get()) engine::Destroy(old);
    Anim = nullptr;
    // These pieces look different by the Top over them: type 1 or 2 adds that digit to the path.
    // With no Top, or another type, nothing is laid and the still sprite stays.
    if (GetFunction() == CandyFunction::TopDependent) {
        auto* board = GameManage::Instance();
        Top* top = board ? board->GetTop(row, col) : nullptr;
        if (!top) return;
        const int type = top->GetTopType();
        if (type == 2) path += "2";
        else if (type == 1) path += "1";
        else return;
    }
    Anim = engine::Ref<engine::GameObject>(AddChild(path, {0, 0, 0}));
    // The still picture is emptied once the animation is there, or both would show at the same
    // place.
    if (auto* body = candySprite.Get()) body->SetSprite(engine::SpritePtr());
    ClearShadow();
    PlayPZ();
}

// Sets a potted plant's growth picture and the stick that joins it to its neighbours. Pieces with
// another function leave at once, so RefreshAnim can call it for whatever it has laid.
void CandyObj::PlayPZ() {
    const int function = GetFunction();
    if (function != CandyFunction::PottedPlant1 && function != CandyFunction::PottedPlant2) return;
    if (auto* anim = SkeletonOf(Anim.Get())) {
        static const char* const levels[] = {"05", "04", "03", "02", "01"};
        int level = -1;
        // The number after "SJ" runs from 1 to 10 in two sets of five: SJ1 gives level 0 and "05",
        // SJ7 gives (7 - 1) % 5 = 1 and "04", SJ10 gives 4 and "01". Another number or key leaves
        // level at -1.
        if (key.size() >= 3 && key.rfind("SJ", 0) == 0)
            if (auto n = StringUtils::ParseInt(key.substr(2)); n && *n >= 1 && *n <= 10) level = (*n - 1) % 5;
        if (level < 0) return;
        anim->SetAnimation(0, levels[level], false);
    }
    // Removed before the neighbours are looked at, so a stick to a plant that has gone disappears
    // even when no new one is needed.
    if (auto* old = Anim2.Get()) engine::Destroy(old);
    Anim2 = nullptr;
    // A plant looks to its right and below, not left or up, so a pair of neighbours gets one stick
    // between them, drawn by the left or upper plant.
    Candy* right = GetRightCandy(false, true);
    Candy* down = GetDownCandy(false, true);
    const bool r = right && right->GetFunction() == function;
    const bool d = down && down->GetFunction() == function;
    const char* stick = r && d ? "01_3" : r ? "01_1" : d ? "01_2" : nullptr;
    if (!stick) return;
    auto* go = AddChild(function == CandyFunction::PottedPlant2 ? "FXPre/Remove/potting/fx_potting_02_gunzi"
                                                                : "FXPre/Remove/potting/fx_potting_gunzi",
                        {0, 0, 0});
    if (auto* anim = SkeletonOf(go)) anim->SetAnimation(0, stick, false);
    Anim2 = engine::Ref<engine::GameObject>(go);
}

// ---- specials ----------------------------------------------------------------

void CandyObj::ChangeToSkill(SkillType type, bool initGameSkill, bool initCandy) {
    // The candy's own sprite gives way to the skill sprite first; SetSkillSprite may then switch
    // either renderer again. With initCandy the change is silent, and initGameSkill decides the
    // sound before the type does.
    if (auto* s = candySprite.Get()) s->SetEnabled(false);
    if (auto* s = candySkillSprite.Get()) s->SetEnabled(true);
    if (!initCandy) {
        const auto sound = initGameSkill ? data::AudioKey::prop_opening
                           : type == SkillType::SkillC ? data::AudioKey::magic_compose
                                                       : data::AudioKey::candy_compose;
        BoardServices::Audio().PlaySFX2D(sound);
    }
    // Must be set before the call below, which takes its case from this field and has no
    // parameter.
    nowSkillType = type;
    SetSkillSprite();
    if (type == SkillType::SkillC) unCollect = true;
}

void CandyObj::SetSkillSprite() {
    // Changes key, objKey and candyType together so that Cell and the id agree. The name passed in
    // has to exist in the table, because the result of FindKey is used untested.
    auto becomes = [this](const char* special) {
        key = special;
        objKey = *data::DataGameObj::FindKey(special);
        candyType = StringUtils::ParseInt(Cell(data::GameObjType::id)).value();
    };
    auto skillOff = [this] {
        if (auto* s = candySkillSprite.Get()) s->SetEnabled(false);
    };
    auto creation = [this] { engine::Destroy(AddChild(kCreationEffect, {0, 0, 0}), 1.5f); };
    switch (nowSkillType) {
        case SkillType::None:
            if (auto* s = candySprite.Get()) s->SetEnabled(true);
            // Dresses the piece from the key it has now. A piece that became "CandyH" does not get
            // its old colour back by itself; the key has to be set before None is chosen.
            InitRes(true, 1);
            if (auto* s = candySkillSprite.Get()) {
                s->SetSprite(engine::SpritePtr());
                s->SetEnabled(false);
            }
            break;
        case SkillType::SkillF:
        case SkillType::Skill_C_F: {
            becomes("CandyF");
            skillOff();
            // Removed at once, not at some later point, so that the old boomerang is gone before
            // its replacement of the same name is added.
            if (auto* old = FirstFxChild("fx_huixuanbiao_animation")) engine::DestroyImmediate(old);
            AddChild("FXPre/fx_huixuanbiao/fx_huixuanbiao_animation", {0, 0, 0});
            engine::Destroy(AddChild("FXPre/fx_huixuanbiao/fx_huixuanbiao_creation", {0, 0, 0}), 1.5f);
            break;
        }
        case SkillType::SkillH:
        case SkillType::SkillV: {
            const bool row_ = nowSkillType == SkillType::SkillH;
            skillOff();
            auto* arrow = AddChild("FXPre/Skill/Skill_H_static/fx_skill_H_static", {0, 0, 0});
            // Both directions share one arrow effect; the row special is the same object turned by
            // 90 degrees.
            if (row_) arrow->transform()->SetLocalEulerAngles({0, 0, 90});
            creation();
            if (auto* s = candyShadowSprite.Get()) s->SetEnabled(false);
            becomes(row_ ? "CandyH" : "CandyV");
            DebugHelper::Log("At row:" + std::to_string(row) + "col:" + std::to_string(col) +
                             (row_ ? "call skillH  childnum:" : "call skillV  childnum:") +
                             std::to_string(fxParent ? fxParent->childCount() : 0));
            break;
        }
        case SkillType::SkillT:
        case SkillType::Skill_F_T: {
            becomes("CandyT");
            skillOff();
            // A bomb already under fxParent is woken and used again. The scales and the idle
            // animation are set in both cases, so a reused bomb starts out like a new one.
            engine::GameObject* bomb = FirstFxChild("Skill_Tnt_tnt");
            if (bomb) bomb->SetActive(true);
            else bomb = AddChild("FXPre/Skill/Skill_T/Skill_Tnt_tnt", {0, 0, 0});
            bomb->transform()->SetLocalScale({0.85f, 0.85f, 0.85f});
            if (auto* first = bomb->transform()->GetChild(0)) first->SetLocalScale({1, 1, 1});
            creation();
            if (auto* anim = SkeletonOf(bomb)) anim->SetAnimation(0, "Idle", true);
            break;
        }
        case SkillType::SkillC: {
            // Unlike the other specials here, the colour ball changes candyType and leaves key and
            // objKey alone, so table columns still answer for the candy it was.
            candyType = CandyId::ColourBall;
            if (auto* s = candySkillSprite.Get())
                if (auto* bank = ResManage::Instance()) s->SetSprite(ResManage::At(bank->CandySprite, 6));
            if (fxParent && fxParent->childCount() > 0) {
                auto* first = fxParent->GetChild(0)->gameObject();
                // Clears the effect of an earlier special, looking at the first child alone, and
                // spares the ball's own light.
                if (first->name() != "Caiqiu_static_light") engine::DestroyImmediate(first);
            }
            break;
        }
        // Other types keep key and sprites as they are; by then ChangeToSkill has switched the
        // body off and the skill renderer on.
        default: break;
    }
}

void CandyObj::ChangeArrowColor(engine::GameObject* effect, Candy* piece) {
    auto* anim = SkeletonOf(effect);
    // The range check protects the six-entry suffix table; specials and blockers have higher ids
    // and keep the effect's own skin.
    if (!anim || !piece || piece->candyType < 0 || piece->candyType > 5) return;
    anim->initialSkinName = kColourSuffix[piece->candyType];
    // The initial skin is read when the skeleton is built, so it has to be built again for the new
    // name to show.
    anim->Initialize(true);
}

void CandyObj::Reset() {
    Candy::Reset();
    inPotGroup_ = false;
    leftBoard_ = false;
    // A tween from the piece's last use would go on moving, scaling or fading it in its new place.
    // Tweens can hang on the renderer as well as on its transform, so both are stopped.
    engine::Tweens::Kill(transform());
    if (auto* s = candySprite.Get()) {
        engine::Tweens::Kill(s);
        engine::Tweens::Kill(s->transform());
    }
    if (auto* s = candySkillSprite.Get()) {
        engine::Tweens::Kill(s);
        engine::Tweens::Kill(s->transform());
    }
}

// Dresses the piece again from its present key as a first part, then clears its state and the
// skill that was to remove it.
void CandyObj::ReStart() {
    InitRes(true, 1);
    SetState(CandyState::None, true);
    removeBySkil = SkillType::None;
}

// Reads the table afresh, while iFuction holds the value from the last InitRes; the two can differ
// after a special has changed objKey.
int CandyObj::GetFunction() { return StringUtils::ParseInt(Cell(data::GameObjType::i_Function)).value_or(0); }

bool CandyObj::RemoveBySkill() {
    if (Cell(data::GameObjType::b_RemoveBySkill) == "1") return true;
    auto* board = GameManage::Instance();
    // An "H" piece also gives way to skills while a Top lies on its cell, whatever its table row
    // says.
    return key == "H" && board && board->GetTop(row, col);
}

bool CandyObj::ByGroundRemove() { return Cell(data::GameObjType::b_ByGroundRemove) == "1"; }
bool CandyObj::RemoveByGroundSkill() { return Cell(data::GameObjType::b_RemoveByGroundSkill) == "1"; }

void CandyObj::UseSkill(SkillType skilltype, int type) {
    BoardServices::Skills().UseSkill(this, skilltype, type, nullptr, nullptr);
}

void CandyObj::PlaySwop(int Direction) { BoardServices::Skills().PlayCandySwop(this, Direction); }
