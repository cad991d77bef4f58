#pragma once
// The bolt of a colour ball (LineAnim) or a magic ball (MQLineAnim): a line
// from the ball to a head that runs to the target in the given time, widening
// while it runs and thinning once it has arrived, until it is thin enough to
// go. On arrival the target jitters and shows the ball's hit.
//
// The bolt template carries the component, a line renderer with two points and
// a child "moveObj", the head. The bolt destroys itself; nothing else does.
#include "board/model/CandyObj.h"
#include "engine/GameObject.h"
#include "engine/LineRenderer.h"
#include "engine/Object.h"

class LineAnim : public engine::Behaviour {
public:
    // ---- fields, in the game's order ----
    engine::Ref<engine::Transform> startTrs;
    engine::Ref<engine::Transform> endTrs;
    engine::Ref<engine::LineRenderer> line;
    engine::Ref<engine::Transform> obj;
    float scaleTime = 0;
    float Width = 0;
    float nowWidth = 0;
    float nowTime = 0;
    float moveTime = 0;
    float distance = 0;
    bool isRemove = false;

    // Starts the bolt from the ball (trs1) to the target piece (trs2); the
    // head arrives after `time` seconds.
    void Init(engine::Transform* trs1, engine::Transform* trs2, float time);
    // One frame of the bolt.
    void StepLine();

    // Width of a bolt over a distance: 1.2 plus a hundredth of it, at most 1.4.
    static float WidthFor(float distance);

protected:
    void Update() override { StepLine(); }
    // The ball's hit on the target's effect parent.
    virtual void PlayHit(engine::GameObject* fxParent);

private:
    // The target is still on the board as the piece the bolt was sent to.
    bool TargetAlive() const;
    PieceHandle m_piece;  // the piece on endTrs, when it is one
    bool m_isPiece = false;
};

class MQLineAnim : public LineAnim {
protected:
    void PlayHit(engine::GameObject* fxParent) override;
};
