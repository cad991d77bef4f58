/*
 * Turns calls on the board's services into short text lines and answers queries from public
 * fields, which a test may change between calls. The bundle at the end creates the log and hands
 * the same pointer to the six doubles, so lines of different services interleave in call order.
 * Queries leave no line. A few overrides write their line and then run the base implementation, so
 * those still act on the board; the others stop at the log or at a stored field.
 */
#pragma once
// Test doubles of the board's neighbouring services. Every call is written to
// one shared log in the order it happened, so a test can check the order across
// the mechanics, the level scene, the tutorial, the sound and the player's
// state; answers are fields the test sets. Install() registers them for the
// current runtime.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/model/BoardServices.h"
#include "board/model/Candy.h"

using CallLog = std::shared_ptr<std::vector<std::string>>;

// InitCandy, Refresh and CheckRemoveGround go on to BoardMechanics and keep their effect. The
// other overrides replace their step with a line, so a test that calls FallingObject, for example,
// sees no piece move.
struct RecordingMechanics : BoardMechanics {
    CallLog log;
    // false: InitCandy places nothing (the test lays its own pieces).
    bool fill = true;
    // Only the pointer is taken over; the vector stays shared with the other doubles. It must not
    // be null, because Note writes through it unchecked.
    explicit RecordingMechanics(CallLog l) : log(std::move(l)) {}
    void Note(const std::string& s) { log->push_back(s); }

    void InitCandy() override {
        // The line comes before the base call, so anything the base logs through other doubles
        // follows it. It is written even when fill is false.
        Note("InitCandy");
        if (fill) BoardMechanics::InitCandy();
    }
    void Refresh() override {
        Note("Refresh");
        BoardMechanics::Refresh();
    }
    void OnUpdata() override { Note("OnUpdata"); }
    void CheckRemove() override { Note("CheckRemove"); }
    void checkStrawberryLock() override { Note("checkStrawberryLock"); }
    void ChckShakeRemove() override { Note("ChckShakeRemove"); }
    void checkGameObj() override { Note("checkGameObj"); }
    void FallingObject() override { Note("FallingObject"); }
    // Logged under a longer name than the method's; a test has to compare with exactly this text.
    void ExitGame() override { Note("DropManage.ExitGame"); }
    void CheckStalemate() override { Note("CheckStalemate"); }
    void CheckTip() override { Note("CheckTip"); }
    void CheckRemoveGround(int row, int col, SkillType skill) override {
        // Row 3 and column 4 give "CheckRemoveGround 3,4" followed by the skill's enum name. The
        // base then carries out the ground hits, whose own lines come after this one.
        Note("CheckRemoveGround " + std::to_string(row) + "," + std::to_string(col) + " " + EnumName(skill));
        BoardMechanics::CheckRemoveGround(row, col, skill);
    }
    // The two pieces are not recorded, so the log shows that a pair was handled but not which one.
    void RemoveCC(Candy*, Candy*) override { Note("RemoveCC"); }
};

// None of the overrides calls BoardSkills, so a skill or effect recorded here changes no piece. A
// test that needs the outcome of a skill has to bring it about itself.
struct RecordingSkills : BoardSkills {
    CallLog log;
    explicit RecordingSkills(CallLog l) : log(std::move(l)) {}
    // A piece at 2,5 and candy type 3 give a line ending in "3 at 2,5"; a null piece is written as
    // -1,-1. The second piece and the cell list are left out, so calls that differ only in those
    // look the same.
    void UseSkill(Candy* piece, SkillType type, int candyType, Candy*, const std::vector<CellPos>*) override {
        log->push_back("UseSkill " + EnumName(type) + " " + std::to_string(candyType) + " at " +
                       std::to_string(piece ? piece->row : -1) + "," + std::to_string(piece ? piece->col : -1));
    }
    void PlayCandySwop(Candy*, int direction) override { log->push_back("PlayCandySwop " + std::to_string(direction)); }
    void PlayCaidengIdle(int colour, engine::GameObject*) override {
        log->push_back("PlayCaidengIdle " + std::to_string(colour));
    }
    // The removal and obstacle effects, each with the cell of its piece.
    static std::string Cell(const Candy* p) { return p ? std::to_string(p->row) + "," + std::to_string(p->col) : "-"; }
    void Note(const std::string& s) { log->push_back(s); }
    // A null piece shows as a dash here and in the other lines built with Cell, unlike the -1,-1
    // of UseSkill.
    void PlayCandyRemove(Candy* p) override { Note("PlayCandyRemove " + Cell(p)); }
    // The word "remove" or "level" always follows the cell, while "quick" appears only when set. A
    // "J" piece at 2,5 with isRemove false and quick true gives "PlayCandyRemove2 J 2,5 level
    // quick".
    void PlayCandyRemove2(Candy* p, bool isRemove, bool quick) override {
        Note("PlayCandyRemove2 " + (p ? p->key : std::string("-")) + " " + Cell(p) + (isRemove ? " remove" : " level") +
             (quick ? " quick" : ""));
    }
    void PlayCaidengSwing(int colour, engine::GameObject*) override { Note("PlayCaidengSwing " + std::to_string(colour)); }
    // Only the colour is written; neither of the two objects can be checked through the log.
    void PlayCaidengGet(int colour, engine::GameObject*, engine::GameObject*) override {
        Note("PlayCaidengGet " + std::to_string(colour));
    }
    void PlayCaidengRemove1(Candy* p) override { Note("PlayCaidengRemove1 " + Cell(p)); }
    void PlayCaidengRemove2(Candy* p) override { Note("PlayCaidengRemove2 " + Cell(p)); }
    // The segment comes before the cell: segment 1 at row 4, column 6 reads "PlayFadeOut 1 4,6".
    void PlayFadeOut(int segment, engine::GameObject*, int r, int c) override {
        Note("PlayFadeOut " + std::to_string(segment) + " " + std::to_string(r) + "," + std::to_string(c));
    }
    void playHzBomb(Candy* p) override { Note("playHzBomb " + Cell(p)); }
    // Only the vertical case adds a word; a line that ends with the cell means vertical was false.
    void PlayGTon(Candy* p, bool vertical) override { Note("PlayGTon " + Cell(p) + (vertical ? " vertical" : "")); }
    void PlayGTonClear(Candy* p, bool vertical) override { Note("PlayGTonClear " + Cell(p) + (vertical ? " vertical" : "")); }
    // The optional words keep a fixed order, "fish" before "end", so a test can compare the whole
    // line.
    void PlayFishRemove(Candy* p, const std::string& anim, bool withFish, bool end) override {
        Note("PlayFishRemove " + Cell(p) + " " + anim + (withFish ? " fish" : "") + (end ? " end" : ""));
    }
    void PlayCandyRemoveMFG(Candy* p, int level) override { Note("PlayCandyRemoveMFG " + Cell(p) + " " + std::to_string(level)); }
    void PlayBreadmaker(Candy* p, const std::string& anim) override { Note("PlayBreadmaker " + Cell(p) + " " + anim); }
    // Colour comes before level: 2 and 1 at cell 3,4 read "PlayYanliaopingLv 3,4 2 1".
    void PlayYanliaopingLv(Candy* p, int colour, int level) override {
        Note("PlayYanliaopingLv " + Cell(p) + " " + std::to_string(colour) + " " + std::to_string(level));
    }
    void PlayYanliaopingClear(Candy* p) override { Note("PlayYanliaopingClear " + Cell(p)); }
    void PlaySuimujiClear(Candy* p) override { Note("PlaySuimujiClear " + Cell(p)); }
    void PlaySuimujiBomb(Candy* p) override { Note("PlaySuimujiBomb " + Cell(p)); }
    void PlayCandyRemoveClock(Candy* p) override { Note("PlayCandyRemoveClock " + Cell(p)); }
    // Start and target cell are joined without spaces, as in "PlayYunduoPush 1,2->1,3".
    void PlayYunduoPush(int r, int c, int r2, int c2) override {
        log->push_back("PlayYunduoPush " + std::to_string(r) + "," + std::to_string(c) + "->" + std::to_string(r2) +
                       "," + std::to_string(c2));
    }
};

// By default the scene exists, ten moves are left and nothing is won, so a test sets only what it
// wants different. Setters that store a value write no line, apart from SetUsingMQ; their effect
// is checked on the field.
struct RecordingScene : LevelSceneServices {
    CallLog log;
    bool exists = true;
    bool won = false;
    bool winContinue = false;
    bool settingShown = false;
    bool propSelected = false;
    std::int32_t moveNum = 10;
    // Stays at -1 until SetAliyunMoveNum passes another value, which shows a test whether the call
    // came.
    std::int32_t aliyunMoveNum = -1;
    // Four target slots, all zero at the start.
    std::array<std::int32_t, 4> targetNum{}, targetMax{};
    explicit RecordingScene(CallLog l) : log(std::move(l)) {}
    void Note(const std::string& s) { log->push_back(s); }

    bool Exists() override { return exists; }
    bool clickWinContinue() override { return winContinue; }
    bool isWin() override { return won; }
    // at() throws for a slot outside 0 to 3. A negative slot turns into a huge unsigned index and
    // throws too, so a wrong slot stops the test instead of reading foreign memory.
    std::int32_t iTargetNum(int slot) override { return targetNum.at(static_cast<std::size_t>(slot)); }
    std::int32_t iTargetMaxCount(int slot) override { return targetMax.at(static_cast<std::size_t>(slot)); }
    // Stored without a line; the next iTargetMaxCount for the same slot returns the new value.
    void SetTargetMaxCount(int slot, std::int32_t n) override { targetMax.at(static_cast<std::size_t>(slot)) = n; }
    std::int32_t iMoveNum() override { return moveNum; }
    void SetAliyunMoveNum(std::int32_t n) override { aliyunMoveNum = n; }
    void InitGameUI() override { Note("InitGameUI"); }
    void GameOver() override { Note("GameOver"); }
    // Skill type and amount are dropped, so a test can count the calls but not add up a score.
    void AddScore(SkillType, std::int32_t) override { Note("AddScore"); }
    void RefreshMove(bool) override { Note("RefreshMove"); }
    void RefreshTarget1(bool) override { Note("RefreshTarget1"); }
    void RefreshTarget9(bool) override { Note("RefreshTarget9"); }
    bool isShowSetting() override { return settingShown; }
    bool selectProp() override { return propSelected; }
    void UseProp() override { Note("UseProp"); }
    void PlayCombo(std::int32_t count) override { Note("PlayCombo " + std::to_string(count)); }
    void PlayADSLibao(float, float) override { Note("PlayADSLibao"); }
    // The new name comes first and the old one second, the order of the parameters.
    void PlayAnim(const std::string& name, const std::string& oldName) override { Note("PlayAnim " + name + " " + oldName); }
    void RemoveTarget2(int r, int c, Collect*) override { Note("RemoveTarget2 " + std::to_string(r) + "," + std::to_string(c)); }

    // The goal reports of removals, each with the cell of its piece; pieces and
    // strawberries go as the defaults send them.
    bool usingMQ = false;
    static std::string Cell(const Candy* p) { return p ? std::to_string(p->row) + "," + std::to_string(p->col) : "-"; }
    // Writes the same form as the overload for pieces, so reports made by cell and by piece can be
    // compared alike.
    static std::string Cell(int r, int c) { return std::to_string(r) + "," + std::to_string(c); }
    void AddGroundClearNum(std::int32_t n) override { Note("AddGroundClearNum " + std::to_string(n)); }
    void CheckRemoveTarget5(Candy* p) override { Note("CheckRemoveTarget5 " + Cell(p)); }
    void CheckRemoveTarget7(Candy* p) override { Note("CheckRemoveTarget7 " + Cell(p)); }
    void CheckRemoveTarget8(Candy* p) override { Note("CheckRemoveTarget8 " + Cell(p)); }
    void CheckRemoveTarget11(Candy* p) override { Note("CheckRemoveTarget11 " + Cell(p)); }
    // The goal's kind stands before the cell: kind 2 at 3,4 reads "CheckRemoveCandyTarget 2 3,4".
    void CheckRemoveCandyTarget(std::int32_t kind, Candy* p) override {
        Note("CheckRemoveCandyTarget " + std::to_string(kind) + " " + Cell(p));
    }
    void CheckTargetRemove12And13(Candy* p) override { Note("CheckTargetRemove12And13 " + Cell(p)); }
    // The position vector is left out; only the cell identifies the report.
    void CheckRemoveTarget16(int r, int c, engine::Vec3) override { Note("CheckRemoveTarget16 " + Cell(r, c)); }
    void CheckRemoveTarget19(int r, int c, engine::Vec3) override { Note("CheckRemoveTarget19 " + Cell(r, c)); }
    void CheckRemoveTarget20() override { Note("CheckRemoveTarget20"); }
    // Goes on to the default after its line, so the berry is still handled as LevelSceneServices
    // does it. The line does not say which berry it was.
    void RemoveTarget6(engine::GameObject* berry) override {
        Note("RemoveTarget6");
        LevelSceneServices::RemoveTarget6(berry);
    }
    void FlyMoveToMoveTable(engine::GameObject*, int r, int colourId) override {
        Note("FlyMoveToMoveTable row " + std::to_string(r) + " colour " + std::to_string(colourId));
    }
    bool isUsingMQ() override { return usingMQ; }
    // The value is kept as well as logged, so isUsingMQ answers with the latest one. Setting the
    // same value twice writes two lines.
    void SetUsingMQ(bool on) override {
        usingMQ = on;
        Note(std::string("SetUsingMQ ") + (on ? "on" : "off"));
    }
    void DestroyCandyObject(Candy* p, float delay) override {
        // Key and cell are read before the base call, which may end the piece's life. The delay is
        // passed on but not recorded.
        Note("DestroyCandyObject " + (p ? p->key : std::string("-")) + " " + Cell(p));
        LevelSceneServices::DestroyCandyObject(p, delay);
    }
};

// isGuide answers only from the field; InitGuid and InitGuidData do not switch it on, so a test of
// the tutorial sets guide itself.
struct RecordingGuide : LevelGuideServices {
    CallLog log;
    bool guide = false;
    explicit RecordingGuide(CallLog l) : log(std::move(l)) {}
    void InitGuidData() override { log->push_back("InitGuidData"); }
    void InitGuid() override { log->push_back("InitGuid"); }
    bool isGuide() override { return guide; }
};

struct RecordingAudio : BoardAudio {
    CallLog log;
    explicit RecordingAudio(CallLog l) : log(std::move(l)) {}
    // Only the key's name is written; the other two arguments are dropped, so variants of one
    // sound give equal lines.
    void PlaySFX2D(data::AudioKey key, bool, float) override {
        log->push_back("sound " + std::string(data::DataAudio::KeyName(key)));
    }
    void PlayMusic(data::AudioKey key, int channel, float, bool loop, float fade) override {
        // The fade is written in whole tenths and cut, not rounded: 0.5 becomes 5 and 1.25 becomes
        // 12. A looping track on channel 1 with a fade of 0.5 ends in "channel 1 loop fade 5". The
        // unnamed float is not recorded.
        log->push_back("music " + std::string(data::DataAudio::KeyName(key)) + " channel " + std::to_string(channel) +
                       (loop ? " loop" : "") + " fade " + std::to_string(static_cast<int>(fade * 10)));
    }
};

// The player's state as the test sets it; nothing is stored.
struct RecordingPlayer : BoardPlayer {
    CallLog log;
    bool infiniteLife = false;
    bool difficult = false;
    std::int32_t difficultSelectLevel = 1, difficultLoseNum = 0;
    std::int32_t userLevel = 0, maxLevel = 12, stageLevel = 0, loseNum = 0;
    std::int32_t winsToday = 0, lossesToday = 0;
    std::int32_t christmasTaskIndex = -1;
    explicit RecordingPlayer(CallLog l) : log(std::move(l)) {}

    bool GetInfiniteLife() override { return infiniteLife; }
    // Writes a line without touching a field, and does so even when infiniteLife is set; whether a
    // life should be lost at all is for the caller to decide.
    void DelUserLife(std::int32_t n) override { log->push_back("DelUserLife " + std::to_string(n)); }
    bool IsDifficultLevel() override { return difficult; }
    std::int32_t GetDifficultSelectLevel() override { return difficultSelectLevel; }
    std::int32_t GetDifficultLoseNumByLevel() override { return difficultLoseNum; }
    std::int32_t GetUserLevel() override { return userLevel; }
    std::int32_t GetMaxLevel() override { return maxLevel; }
    std::int32_t GetUserStageLevel() override { return stageLevel; }
    // The next level after userLevel, capped at maxLevel: 0 gives 1, and 12 with the default
    // maximum of 12 stays 12.
    std::int32_t GetUserSelectLevel() override { return std::min(userLevel + 1, maxLevel); }
    std::int32_t GetLoseNumByLevel() override { return loseNum; }
    void AddChristmasTaskNum(std::int32_t n) override { log->push_back("AddChristmasTaskNum " + std::to_string(n)); }
    // Type comes before amount. No counter moves, so christmasTaskIndex and the other fields keep
    // what the test gave them.
    void AddTaskNumByType(std::int32_t type, std::int32_t n) override {
        log->push_back("AddTaskNumByType " + std::to_string(type) + " " + std::to_string(n));
    }
    std::int32_t GetChristmasTaskIndex() override { return christmasTaskIndex; }
    std::int32_t GetGameWinNum() override { return winsToday; }
    std::int32_t GetGameLoseNum() override { return lossesToday; }
};

// Holds the doubles under their own types, so a test can set fields such as scene->moveNum after
// Install as well. A copy of the bundle shares the same doubles and log.
struct RecordingBoardServices {
    // Must stay the first member: members are initialised in the order of declaration, and the
    // doubles below copy this pointer while they are built.
    CallLog log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<RecordingMechanics> mechanics = std::make_shared<RecordingMechanics>(log);
    std::shared_ptr<RecordingSkills> skills = std::make_shared<RecordingSkills>(log);
    std::shared_ptr<RecordingScene> scene = std::make_shared<RecordingScene>(log);
    std::shared_ptr<RecordingGuide> guide = std::make_shared<RecordingGuide>(log);
    std::shared_ptr<RecordingAudio> audio = std::make_shared<RecordingAudio>(log);
    std::shared_ptr<RecordingPlayer> player = std::make_shared<RecordingPlayer>(log);

    // Keeps the real player state (UserData) instead of the recording one.
    void Install(bool realPlayer = false) const {
        BoardServices::SetMechanics(mechanics);
        BoardServices::SetSkills(skills);
        BoardServices::SetScene(scene);
        BoardServices::SetGuide(guide);
        BoardServices::SetAudio(audio);
        // With realPlayer no player is registered here, so the one in place stays. The fields of
        // player then have no influence, and lines such as "DelUserLife 1" do not appear.
        if (!realPlayer) BoardServices::SetPlayer(player);
    }
};
