// The colour ball's and the magic ball's bolts: their widths frame by frame,
// the head on the target after the travel, a target that goes, and the hit
// each ball shows on arrival.
#include "BoardFixture.h"

#include <cmath>

#include "board/skills/EffectManage.h"
#include "board/skills/LineAnim.h"
#include "engine/ComponentRegistry.h"
#include "framework/ApplicationManager.h"
#include "framework/SceneObjectManager.h"

using namespace boardtest;

namespace {

TEST(LineWidth, GrowsWithTheDistanceUpToItsCap) {
    struct Case {
        float distance, width;
    };
    for (const auto& k : {Case{0, 1.2f}, Case{2, 1.22f}, Case{20, 1.4f}, Case{30, 1.4f}})
        EXPECT_FLOAT_EQ(LineAnim::WidthFor(k.distance), k.width) << k.distance;
}

class LineAnimTest : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        ApplicationManager::Init();
        engine::ComponentRegistry::Register<CandyParPool>("CandyParPool");
        engine::ComponentRegistry::Register<LineAnim>("LineAnim");
        engine::ComponentRegistry::Register<MQLineAnim>("MQLineAnim");
        lib_ = EffectManage::Ensure();
        ball_ = engine::GameObject::Create("ball");
        target_ = engine::GameObject::Create("target");
    }
    // A bolt from the ball's template, started from `from` to `to`.
    LineAnim* Bolt(const std::string& path, engine::Transform* from, engine::Transform* to, float time) {
        auto* go = SceneObjectManager::CreateObject(path, lib_->ParticleParent());
        bolt_ = engine::Ref<engine::GameObject>(go);
        auto* bolt = go->GetComponent<LineAnim>();
        bolt->Init(from, to, time);
        return bolt;
    }
    float LineWidth() const {
        auto* l = bolt_->GetComponent<engine::LineRenderer>();
        EXPECT_FLOAT_EQ(l->startWidth(), l->endWidth());
        return l->startWidth();
    }
    engine::Vec3 Head() const { return bolt_->transform()->Find("moveObj")->position(); }

    EffectManage* lib_ = nullptr;
    engine::GameObject* ball_ = nullptr;
    engine::GameObject* target_ = nullptr;
    engine::Ref<engine::GameObject> bolt_;
};

TEST_F(LineAnimTest, TwoUnitsApartTheBoltGrowsToItsWidthThenThinsFor29Frames) {
    target_->transform()->SetPosition({2, 0, 0});
    auto* bolt = Bolt("FXPre/Caiqiu/Caiqiu_bolt/caiqiu_line", ball_->transform(), target_->transform(), 0.25f);
    EXPECT_FLOAT_EQ(bolt->distance, 2);
    EXPECT_FLOAT_EQ(bolt->Width, 1.22f);
    EXPECT_FLOAT_EQ(bolt->nowWidth, 0.82f);
    EXPECT_FLOAT_EQ(LineWidth(), 1.22f);

    // While the head travels: W - 0.365 on the first step, 0.035 more a frame,
    // never past W.
    std::vector<float> travel;
    for (int f = 0; f < 15; ++f) {
        rt().Step(1);
        travel.push_back(LineWidth());
    }
    EXPECT_NEAR(travel[0], 0.855f, 1e-4f);
    for (std::size_t i = 1; i < travel.size(); ++i)
        EXPECT_NEAR(travel[i], std::min(0.855f + 0.035f * i, 1.22f), 1e-4f) << "frame " << i;
    EXPECT_FLOAT_EQ(travel.back(), 1.22f);

    // After the travel (0.25 s): 0.025 thinner a frame, gone in the 29th.
    int thinning = 0;
    float last = 1.22f;
    while (bolt_ && thinning < 100) {
        rt().Step(1);
        if (!bolt_) break;
        if (LineWidth() < last - 1e-4f) {
            EXPECT_NEAR(LineWidth(), last - 0.025f, 1e-4f);
            last = LineWidth();
            ++thinning;
        }
    }
    EXPECT_FALSE(bolt_);
    EXPECT_EQ(thinning + 1, 29);  // the 29th step takes it to 0.5 or below and removes it
}

TEST_F(LineAnimTest, AfterArrivalTheHeadRidesOnTheTargetUntilTheTargetGoes) {
    target_->transform()->SetPosition({1.5f, 1, 0});
    Bolt("FXPre/Caiqiu/Caiqiu_bolt/caiqiu_line", ball_->transform(), target_->transform(), 0.1f);
    auto* line = bolt_->GetComponent<engine::LineRenderer>();
    EXPECT_EQ(Head(), engine::Vec3(0, 0, 0));
    rt().Step(3);
    EXPECT_GT(Head().x, 0);
    EXPECT_LT(Head().x, 1.5f);
    rt().Step(5);
    EXPECT_NEAR(Head().x, 1.5f, 1e-4f);

    // The target falls: the head follows it, and the line ends on the head.
    target_->transform()->SetPosition({1.5f, 0.2f, 3});
    ball_->transform()->SetPosition({-0.5f, 0, 0});
    rt().Step(1);
    EXPECT_NEAR(Head().y, 0.2f, 1e-4f);
    EXPECT_EQ(line->GetPosition(1), engine::Vec3(1.5f, 0.2f, 0));
    EXPECT_EQ(line->GetPosition(0), engine::Vec3(-0.5f, 0, 0));

    // The target goes: the head stays where it was until the bolt is gone.
    engine::DestroyImmediate(target_);
    rt().Step(1);
    EXPECT_NEAR(Head().y, 0.2f, 1e-4f);
    EXPECT_EQ(line->GetPosition(1), engine::Vec3(1.5f, 0.2f, 0));
    rt().Step(40);
    EXPECT_FALSE(bolt_);
}

TEST_F(LineAnimTest, WithoutTravelTimeTheHeadSitsOnTheTargetFromTheFirstStep) {
    target_->transform()->SetPosition({0, -2.5f, 0});
    auto* bolt = Bolt("FXPre/Moqiu/Moqiu_bolt/moqiu_line", ball_->transform(), target_->transform(), 0);
    EXPECT_NE(dynamic_cast<MQLineAnim*>(bolt), nullptr);
    rt().Step(1);
    EXPECT_NEAR(Head().y, -2.5f, 1e-4f);
    EXPECT_NEAR(LineWidth(), LineAnim::WidthFor(2.5f) - 0.025f, 1e-4f);
}

TEST_F(LineAnimTest, OnArrivalTheTargetPieceJittersAndShowsItsBallsHit) {
    auto* board = TextBoard({"A B C", "D E F"});
    struct Case {
        std::string bolt, hit;
        bool hitStays;
    };
    const Case cases[] = {
        {"FXPre/Caiqiu/Caiqiu_bolt/caiqiu_line", "caiqiu_hit", false},
        {"FXPre/Moqiu/Moqiu_bolt/moqiu_line", "moqiu_hit", true},
    };
    int col = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.hit);
        Candy* ball = board->GetCandy(0, 0);
        Candy* piece = board->GetCandy(1, ++col);
        Bolt(k.bolt, ball->transform(), piece->transform(), 0.2f);
        auto* fx = piece->fxParent.Get();
        rt().Step(11);
        EXPECT_EQ(fx->Find(k.hit), nullptr);
        EXPECT_FALSE(piece->onShaking);
        rt().Step(2);
        ASSERT_NE(fx->Find(k.hit), nullptr);
        EXPECT_TRUE(piece->onShaking);
        rt().Step(70);
        EXPECT_EQ(fx->Find(k.hit) != nullptr, k.hitStays);
    }
    // A target piece back in its pool before the arrival is left alone.
    Candy* gone = board->GetCandy(0, 2);
    auto* fx = gone->fxParent.Get();
    Bolt("FXPre/Caiqiu/Caiqiu_bolt/caiqiu_line", board->GetCandy(0, 0)->transform(), gone->transform(), 0.1f);
    BoardServices::Scene().DestroyCandyObject(gone, 0);
    rt().Step(10);
    EXPECT_EQ(fx->Find("caiqiu_hit"), nullptr);
}

}  // namespace
