#pragma once
// A tip text that pops up, rises 50 units over 2 s and hides again. The
// component sits above its text object ("txtTip", a path from its object),
// which it hides when it starts. The T key shows a test tip.
#include <limits>
#include <string>

#include "engine/GameObject.h"
#include "engine/Graphic.h"

class GameTopTip : public engine::Behaviour {
public:
    engine::Ref<engine::Text> txtTip;
    bool bTipFlying = false;
    float fTipDefaultPosY = std::numeric_limits<float>::lowest();

    void Tip(const std::string& strText);
    void Load(const nlohmann::json& props) override;

protected:
    void Start() override;
    void Update() override;

private:
    std::string tipPath_;
};
