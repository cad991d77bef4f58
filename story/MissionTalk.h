#pragma once
// The talk panel of the house page: the lines of a mission's talk (PlotTalk
// rows joined by "*"), one at a time, with the portraits on both sides (the
// speaker at full size and colour, the others smaller and grey, the right
// side mirrored), the speaker's name plate and the line's text. A tap on the
// panel goes to the next line, the skip button ends the talk; the panel
// slides out and calls its callback once.
//
// A row that names a portrait the table does not have, wants more portraits
// than a side has slots, names no speaker, or is no PlotTalk row at all is
// logged and left out: a broken line never holds the decoration step.
//
// Template children: "Top" (with "SkipBT"), "DownParent/BlackDown" (the text
// box, with "Label/Content" the text, "LeftName/Text" and "RightName/Text"
// the name plates), "Left0".."LeftN" and "Right0".."RightN" (portrait slots,
// each an Image). A Button on the panel itself is the tap.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Graphic.h"
#include "engine/RectTransform.h"
#include "engine/Routine.h"

class MissionTalk : public engine::Behaviour {
public:
    struct RoseContent {
        // Portrait name -> slot index, in the row's order.
        std::vector<std::pair<std::string, std::size_t>> dicLeftRose, dicRightRose;
        std::string strTalk;
        std::string strTalkRose;
        bool bTalkDir = false;
    };

    void Init(const std::string& talkIDs, std::function<void()> funOver);
    void ParseTalk(const std::string& talkIDs);
    void InitWidget();
    void OnNextCB();
    void OnSkipClickCB() { bCloseTalk = true; }
    void MoveTextDown();

    // The dog's name: the stored one, else the table's default.
    static std::string DogName();

    const std::vector<RoseContent>& Lines() const { return vecTalkContent; }
    // The line shown now (-1 before the first and after the last).
    int CurrentLine() const { return current_; }
    bool Running() const { return running_; }

protected:
    void Awake() override;

private:
    engine::Routine TalkProcess(std::function<void()> funOver);
    void ShowPortraits(const RoseContent& line, bool first, bool left);
    void Bind();
    std::vector<engine::Ref<engine::RectTransform>> objLeftRose, objRightRose;
    engine::Ref<engine::RectTransform> objBlackDown, objTop, objDownParent, objLabel;
    engine::Ref<engine::Text> txtContent;
    engine::Ref<engine::GameObject> objLeftNameLabel, objRightNameLabel, objSkipBT;
    std::vector<RoseContent> vecTalkContent;
    engine::Vec2 vDownDefault{}, vTopDefault{};
    bool measured_ = false;
    std::vector<float> dicLeftRoseDefaultX, dicRightRoseDefaultX;
    bool bCloseTalk = false, bToNext = false;
    bool bound_ = false;
    bool running_ = false;
    int current_ = -1;
};
