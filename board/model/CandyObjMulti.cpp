// Obstacles that cover several cells: the lantern, the four-colour box and the
// strawberry box (2 by 2 blocks) and the wood chipper (a head with a straight
// body). Every cell holds a part of its own, but the obstacle reacts as one: a
// hit on any part is handed to its anchor (part 1, or the chipper's head), and
// a short repeat filter on the anchor keeps one blast that hits several parts
// from counting more than once.
#include <algorithm>
#include <string>

#include "board/model/BoardServices.h"
#include "board/model/CandyObj.h"
#include "board/model/GameManage.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Routine.h"
#include "engine/Skeleton.h"
#include "framework/DebugHelper.h"
#include "framework/StringUtils.h"

namespace {

std::string At(int row, int col) { return std::to_string(row) + "," + std::to_string(col); }

// Part 1 of a 2 by 2 block from any of its parts (same kind, any state).
Candy* FirstPart(Candy* part) {
    // The block is laid out 1 2 over 3 4, so part 2 looks left, part 3 up and part 4 diagonally.
    // If that neighbour isn't found the result is null, and callers must test it.
    switch (part->iIndex) {
        case 2:
            return part->GetLeftCandy(true, false);
        case 3:
            return part->GetUpCandy(true, false);
        case 4:
            return part->GetLeftUpCandy(true, false);
        default:
            return part;
    }
}

// Parts 2, 3 and 4 of the block whose part 1 this is.
std::vector<PieceHandle> OtherParts(Candy* first) {
    std::vector<PieceHandle> out;
    // Neighbours that aren't found are left out, so the list may hold fewer than three. It holds
    // handles because the lantern and the four-colour box use it again after a wait, when a part
    // may be gone.
    for (Candy* p :
         {first->GetRightCandy(true, false), first->GetDownCandy(true, false), first->GetRightDownCandy(true, false)})
        if (p) out.emplace_back(p);
    return out;
}

// Jam under the hit piece or under any part.
bool AnyJam(Candy* hit, const std::vector<PieceHandle>& parts) {
    auto& mech = BoardServices::Mechanics();
    bool jam = mech.AffectD(hit);
    // The call stands to the left of ||, so AffectD still runs for the remaining parts once jam is
    // true. Swapping the operands would skip them.
    for (const auto& h : parts)
        if (Candy* p = h.Get()) jam = mech.AffectD(p) || jam;
    return jam;
}

// Index of the k-th entry still set, counting from 0.
int NthLit(const std::array<int, 4>& status, int k) {
    // k goes down only at lit entries, because && stops before k-- at a dark one. With status
    // {1,0,1,1} and k = 1, entry 0 takes k to 0, entry 1 is passed over and 2 is returned. A k of
    // -1 never matches, so an empty draw from DrawRemaining comes out as -1 here too.
    for (int i = 0; i < 4; ++i)
        if (status[static_cast<std::size_t>(i)] != 0 && k-- == 0) return i;
    return -1;
}

int LitCount(const std::array<int, 4>& status) {
    return static_cast<int>(std::count_if(status.begin(), status.end(), [](int s) { return s != 0; }));
}

// Null stands both for an index outside the list and for an object that no longer exists, so
// callers can ask for a pane or segment without checking the list's size.
engine::GameObject* ListAt(const std::vector<engine::Ref<engine::GameObject>>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(i)].Get() : nullptr;
}

}  // namespace

void HoldBoard(float seconds) {
    if (auto* board = GameManage::Instance()) board->SetDelayTime(seconds);
}

int CandyObj::DrawRemaining(int n) {
    // Every remaining colour may be taken, the last one in index order too.
    if (n <= 0) return -1;
    // A single candidate is taken without a draw, so the game's generator doesn't advance for it.
    if (n == 1) return 0;
    return engine::Random::Range(0, n);
}

// ---- the repeat filter ----------------------------------------------------------

bool CandyObj::RepeatFilter(int byCandyType, int threshold) const {
    // True means the hit counts. Codes up to the threshold pass even during the lock; higher ones
    // pass once per lock. With threshold 3 and 1002 already recorded, a second 1002 is refused,
    // while 1005 and 2 still count.
    if (!gtLock) return true;
    if (byCandyType <= threshold) return true;
    return std::find(cleayByTyp.begin(), cleayByTyp.end(), byCandyType) == cleayByTyp.end();
}

// Call this on the anchor and only after RepeatFilter has said yes. Each accepted hit starts its
// own 0.1 s wait, and the first wait to end clears the whole list, including codes recorded later.
void CandyObj::LockRepeat(int byCandyType) {
    gtLock = true;
    cleayByTyp.push_back(byCandyType);
    StartRoutine(ClearRepeat());
}

engine::Routine CandyObj::ClearRepeat() {
    co_await engine::WaitForSeconds{0.1f};
    gtLock = false;
    cleayByTyp.clear();
}

// ---- the lantern ----------------------------------------------------------------

void CandyObj::LanternRule(int byCandyType, bool isScale) {
    // The part that was hit goes back to None before any return, so a hit that is filtered out or
    // puts out no pane leaves the lantern standing.
    SetState(CandyState::None, true);
    removeBySkil = SkillType::None;
    // The remainder picks the pane: 1002 gives 2, which means pane 2 if it is still lit. 0 to 3
    // name a pane, above 6 a random lit one is taken, and 4 to 6 change nothing.
    const int r = byCandyType % 1000;
    auto* first = dynamic_cast<CandyObj*>(FirstPart(this));
    if (!first) return;
    if (!first->RepeatFilter(byCandyType, 3)) {
        DebugHelper::Log("TEST Caideng, byCandyType:" + std::to_string(byCandyType) +
                         " setted:" + StringUtils::FormatBool(false));
        return;
    }
    // The code is recorded before a pane is chosen, so a hit whose pane is already dark still uses
    // up its turn in the repeat window.
    first->LockRepeat(byCandyType);
    auto& status = first->colorStatus;
    int pane = -1;
    if (r >= 0 && r < 4) {
        if (status[static_cast<std::size_t>(r)] != 0) pane = r;
    } else if (r > 6) {
        // With status {0,1,0,1} two panes are lit; a draw of 1 skips pane 1 and gives pane 3.
        pane = NthLit(status, DrawRemaining(LitCount(status)));
    }
    DebugHelper::Log("TEST Caideng, rbctype:" + std::to_string(r) + "clrIndex:" + std::to_string(pane));
    if (pane >= 0) {
        // Cleared before the loop, so the pane going out gets only its removal effect and the
        // swing goes to those still lit.
        status[static_cast<std::size_t>(pane)] = 0;
        auto& skills = BoardServices::Skills();
        for (int i = 0; i < 4; ++i) {
            engine::GameObject* obj = ListAt(first->strawberryList, i);
            if (status[static_cast<std::size_t>(i)] != 0) skills.PlayCaidengSwing(i, obj);
            if (i == pane) {
                BoardServices::Audio().PlaySFX2D(data::AudioKey::caidengRemove, true);
                // The lantern keeps two objects per pane in this list, at i and i + 4: pane 2 uses
                // entries 2 and 6.
                skills.PlayCaidengGet(i, obj, ListAt(first->strawberryList, i + 4));
                BoardServices::Scene().CheckRemoveTarget20();
            }
        }
        if (LitCount(status) == 0) {
            first->strawberryList.clear();
            // Parts and jam are gathered now, before the wait, and carried into the delayed steps.
            // Jam under one cell is thereby passed to all the parts.
            const auto parts = OtherParts(first);
            const bool jam = AnyJam(this, parts);
            skills.PlayCaidengRemove1(first);
            BoardServices::Audio().PlaySFX2D(data::AudioKey::caidengBoxRemove, true);
            HoldBoard(0.1f);
            first->StartRoutine(first->AfterRemoveSteps(0.1f, [first, parts, jam, isScale] {
                BoardServices::Skills().PlayCaidengRemove2(first);
                auto end = [jam, isScale](Candy* p) {
                    auto* part = dynamic_cast<CandyObj*>(p);
                    if (!part) return;
                    part->isAffectD = jam;
                    part->CheckOtherRemove();
                    part->RemoveEnd(isScale, false);
                };
                // The other parts end first and the anchor last. A handle whose part has gone
                // gives null, which the cast in end turns into an early return.
                for (const auto& h : parts) end(h.Get());
                end(first);
            }));
            DebugHelper::Log("clear suround candy num:0");
            if (auto* s = candySprite.Get()) s->SetEnabled(false);
        }
    }
    DebugHelper::Log("TEST Caideng, byCandyType:" + std::to_string(byCandyType) + " for:" + At(row, col) +
                     "rbctype:" + std::to_string(r) + " setted:" + StringUtils::FormatBool(pane >= 0));
}

// ---- the four-colour box ----------------------------------------------------------

void CandyObj::FourColourRule(int byCandyType, bool isScale) {
    // Parts 2 to 4 keep no count of their own. They pass the hit to part 1 with byCandyType
    // undecoded, since part 1 splits it itself further down.
    if (iIndex >= 2 && iIndex <= 4) {
        SetState(CandyState::None, true);
        Candy* first = iIndex == 2   ? GetLeftCandy(true, true)
                       : iIndex == 3 ? GetUpCandy(true, true)
                                     : GetLeftUpCandy(true, true);
        if (first) {
            first->SetState(CandyState::WaitRemove, false);
            first->WaitRemove(false, byCandyType, 0.01f, false);
        }
        return;
    }
    if (iIndex != 1) return;
    SetState(CandyState::None, true);
    int r = -1;
    // Codes above 1000 carry two values. For key HZ, 12003 splits into r = 3 and byCandyType = 12;
    // for other keys only the 12 is kept and r stays -1.
    if (byCandyType > 1000) {
        if (key == "HZ") r = byCandyType % 1000;
        byCandyType /= 1000;
    }
    // One segment at a time: the lock is set when a segment goes out. After the last segment this
    // method starts no resetBear, so hits arriving while the box waits to burst stop here.
    if (bStrawberryLock) return;
    DebugHelper::Log("run check fourcolor by:" + std::to_string(byCandyType) + "," + std::to_string(r));
    int segment = -1;
    if (byCandyType == CandyId::FourColourBox && r != -1) {
        // A ground hit: the segment of the remover's colour, if the box has one.
        if (r < 0 || r > 3 || colorStatus[static_cast<std::size_t>(r)] == 0) return;
        segment = r;
    } else if (byCandyType >= 1 && byCandyType <= 3) {
        // 1 to 3 name their segment directly. If it is already out, the hit ends before the lock
        // and the sound, so the box stays open to the next one.
        if (colorStatus[static_cast<std::size_t>(byCandyType)] == 0) return;
        segment = byCandyType;
    } else {
        // Other removers take a random lit segment. With none lit, LitCount is 0, DrawRemaining
        // and NthLit both give -1, and the test below ends the hit.
        segment = NthLit(colorStatus, DrawRemaining(LitCount(colorStatus)));
    }
    if (segment < 0) return;
    colorStatus[static_cast<std::size_t>(segment)] = 0;
    bStrawberryLock = true;
    BoardServices::Audio().PlaySFX2D(data::AudioKey::fourcolor, true);
    BoardServices::Skills().PlayFadeOut(segment, ListAt(strawberryList, segment), row, col);
    if (LitCount(colorStatus) > 0) {
        StartRoutine(resetBear(0.75f));
        return;
    }
    strawberryList.clear();
    const auto parts = OtherParts(this);
    const bool jam = AnyJam(this, parts);
    // This is the value after the division above, so neighbours caught in the burst are told 12
    // rather than 12003.
    const int by = byCandyType;
    // The board is held for the same 0.75 s that the burst waits.
    HoldBoard(0.75f);
    StartRoutine(AfterRemoveSteps(0.75f, [this, parts, jam, by, isScale] {
        BoardServices::Audio().PlaySFX2D(data::AudioKey::fourcolorbomb, true);
        BoardServices::Skills().playHzBomb(this);
        int count = 0;
        for (const auto& ref : GetSurround()) {
            Candy* p = ref.Get();
            // Neighbours that have gone, aren't in state None or refuse removal by a skill are
            // passed over and not counted.
            if (!p || !p->GetIsNone() || !p->RemoveBySkill()) continue;
            p->SetState(CandyState::WaitRemove, false);
            if (p->key == "MQ")
                p->WaitRemove(false, by, 0.01f, false);
            else
                p->WaitRemove(false, by, 0, jam);
            DebugHelper::Log("clear suround candy at:" + At(p->row, p->col));
            ++count;
        }
        auto end = [jam, isScale](Candy* p) {
            auto* part = dynamic_cast<CandyObj*>(p);
            if (!part) return;
            part->isAffectD = jam;
            part->CheckOtherRemove();
            part->ReportPlainGoals();
            part->RemoveEnd(isScale, false);
        };
        for (const auto& h : parts) end(h.Get());
        DebugHelper::Log("clear suround candy num:" + std::to_string(count));
        if (auto* s = candySprite.Get()) s->SetEnabled(false);
        // This part ends last, because the steps before it still use its sprite and its
        // surroundings.
        end(this);
    }));
}

// ---- the strawberry box ---------------------------------------------------------

void CandyObj::StrawberryRule(int byCandyType, bool isScale) {
    if (iIndex >= 2 && iIndex <= 4) {
        SetState(CandyState::None, true);
        if (Candy* first = FirstPart(this); first && first != this) {
            first->SetState(CandyState::WaitRemove, false);
            first->WaitRemove(false, byCandyType, 0.01f, false);
        }
        return;
    }
    if (iIndex != 1) return;
    // Used only for the log line below; RepeatFilter makes the decision.
    const bool seen = std::find(cleayByTyp.begin(), cleayByTyp.end(), byCandyType) != cleayByTyp.end();
    engine::Log::Info("shuguitest 1 ,cleayByTyp.Contains(byCandyType):" + StringUtils::FormatBool(seen));
    engine::Log::Info("shuguitest 2 ,gtLock:" + StringUtils::FormatBool(gtLock));
    // Removers 5 and below take a strawberry with each hit, even during the lock; higher codes
    // take one per lock.
    if (!RepeatFilter(byCandyType, 5)) {
        SetState(CandyState::None, true);
        engine::Log::Info("shuguitest 3 ,gtLock:" + StringUtils::FormatBool(gtLock) +
                          " byCandyType:" + std::to_string(byCandyType));
        return;
    }
    LockRepeat(byCandyType);
    SetState(CandyState::None, true);
    // The number decides when the box goes, not the list. A hit that takes it from 1 to 0 removes
    // the last strawberry and falls through to the removal of the box.
    if (strawberryNum > 0) {
        --strawberryNum;
        if (!strawberryList.empty()) {
            engine::GameObject* berry = strawberryList.back().Get();
            strawberryList.pop_back();
            if (berry) BoardServices::Scene().RemoveTarget6(berry);
        }
    }
    if (strawberryNum > 0) return;
    if (auto* s = candySprite.Get()) s->SetEnabled(false);
    CandyList parts;
    // All three neighbours are looked up before the first RemoveEnd, so removing one can't affect
    // finding the next. Those not found are stored as null and skipped.
    for (Candy* p : {GetRightCandy(true, false), GetDownCandy(true, false), GetRightDownCandy(true, false)})
        parts.emplace_back(p);
    for (const auto& ref : parts)
        if (Candy* p = ref.Get()) p->RemoveEnd(isScale, false);
    RemoveEnd(isScale, false);
}

// ---- the wood chipper -------------------------------------------------------------

engine::SkeletonAnimation* CandyObj::ChipperSkeleton() const {
    engine::GameObject* cutter = FirstFxChild("fx_suimuji_remove");
    return cutter ? cutter->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
}

void CandyObj::PlayChipperCut() {
    auto* anim = ChipperSkeleton();
    if (!anim) return;
    // The name follows the path's length: 4 entries play suimuji_6, 3 play suimuji_7.
    // SuimujiAnimComplete accepts a single digit only, so the path must be 1 to 10 long here.
    const std::string cut = "suimuji_" + std::to_string(10 - static_cast<int>(hcPath.size()));
    auto entry = anim->SetAnimation(0, cut, false);
    HoldBoard(entry->duration());
    // The next cut, or the blast at the end of the path, follows this cut's
    // animation; one that never completes must not leave the chipper stuck.
    const PieceHandle self(this);
    engine::WhenAnimationEnds(*this, *anim, entry, [self, cut] {
        if (auto* head = dynamic_cast<CandyObj*>(self.Get())) head->SuimujiAnimComplete(cut);
    });
    BoardServices::Skills().PlaySuimujiClear(this);
    BoardServices::Audio().PlaySFX2D(data::AudioKey::woodCut);
}

void CandyObj::SuimujiRule(int byCandyType) {
    SetState(CandyState::None, true);
    removeBySkil = SkillType::None;
    auto* board = GameManage::Instance();
    auto* head = dynamic_cast<CandyObj*>(board ? board->FindKacheHead(row, col) : nullptr);
    if (!head) {
        engine::Log::Warning("TEST Kache, no head for the part at:" + At(row, col));
        return;
    }
    bool taken = head->RepeatFilter(byCandyType, 5);
    if (taken) {
        head->LockRepeat(byCandyType);
        // hcTriggStep counts accepted hits and hcCurrStep finished cuts. A hit during a cut only
        // raises the first, because animOn is set; SuimujiAnimComplete then plays the cuts still
        // owed, one after another.
        ++head->hcTriggStep;
        if (!head->animOn && head->ChipperSkeleton()) {
            head->animOn = true;
            head->PlayChipperCut();
        }
    }
    DebugHelper::Log("TEST Kache, addCurrStep to:" + std::to_string(head->hcTriggStep) +
                     " setted:" + StringUtils::FormatBool(taken));
}

void CandyObj::ListenChipper(engine::GameObject* cutter) {
    auto* anim = cutter ? cutter->GetComponentInChildren<engine::SkeletonAnimation>(true) : nullptr;
    if (!anim) return;
    const PieceHandle self(this);
    // The cuts are waited for where they start (PlayChipperCut); here only the
    // resting animation between them.
    anim->state().Complete.Add([self](engine::TrackEntry& e) {
        // Without this test a cut's end would arrive both here and through PlayChipperCut, and one
        // hit would shorten the body twice.
        if (e.trackIndex() != 0 || !StringUtils::EndsWith(e.animationName(), "_idle")) return;
        if (auto* head = dynamic_cast<CandyObj*>(self.Get())) head->SuimujiAnimComplete(e.animationName());
    });
}

void CandyObj::SuimujiAnimComplete(const std::string& name) {
    // An animation may still report its end after the chipper has been removed; such a call must
    // not cut or blast again.
    if (state == CandyState::RemoveEnd) return;
    // The prefix has 8 characters, so a cut is the prefix and one digit (9) and a resting
    // animation adds _idle (14), as in suimuji_6_idle.
    const bool cut = name.size() == 9 && StringUtils::StartsWith(name, "suimuji_") && name[8] >= '0' && name[8] <= '9';
    const bool idle =
        name.size() == 14 && StringUtils::StartsWith(name, "suimuji_") && StringUtils::EndsWith(name, "_idle");
    auto* board = GameManage::Instance();
    if (cut) {
        if (hcPath.size() > 1 && hcPath.back().direction == 1) {
            // Copied, not referenced, because pop_back destroys the entry while its row and column
            // are still needed.
            const PathStep last = hcPath.back();
            hcPath.pop_back();
            // The cut piece goes quietly: the chipper counts, its body does not.
            if (Candy* body = board ? board->GetCandy(last.row, last.col) : nullptr) body->RemoveObj(true);
        }
        // The blast comes when fewer than two entries remain. A path of 4 whose body entries all
        // have direction 1 goes 4, 3, 2, 1, so the third cut ends the chipper.
        if (hcPath.size() < 2) {
            BoardServices::Skills().PlaySuimujiBomb(this);
            BoardServices::Audio().PlaySFX2D(data::AudioKey::woodBreak);
            // Place and position are read before RemoveEnd, so the goal check gets the spot where
            // the chipper stood.
            const int r = row, c = col;
            const engine::Vec3 world = transform()->position();
            RemoveEnd(true, false);
            BoardServices::Scene().CheckRemoveTarget19(r, c, world);
            return;
        }
        ++hcCurrStep;
    }
    // With two hits and one finished cut, 1 < 2 starts the next cut and animOn stays set
    // throughout.
    if (hcCurrStep < hcTriggStep) {
        PlayChipperCut();
        return;
    }
    animOn = false;
    // The resting animation starts only after a cut, not after itself. The path is already shorter
    // by then, so cut suimuji_6 is followed by suimuji_7_idle.
    if (!idle)
        if (auto* anim = ChipperSkeleton())
            anim->SetAnimation(0, "suimuji_" + std::to_string(10 - static_cast<int>(hcPath.size())) + "_idle", false);
}
