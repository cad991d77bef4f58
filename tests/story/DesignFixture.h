#pragma once
// The design panel's tests: the fixture story with the rug's three designs
// priced free, 300 gold and a video.
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "HousePageFixture.h"
#include "data/UserData.h"
#include "engine/Settings.h"
#include "story/PlotData.h"
#include "story/PlotSelect.h"

namespace housetest {

// Plot 1 with missions 1, 2 and 4 done: the rug (mission 3) is open, its
// designs free, 300 gold and a video.
class DesignPanel : public HousePageTest {
protected:
    void WriteStory() override {
        HousePageTest::WriteStory();
        // Select columns: Type 2, Link 3, NewShow1..3 5..7, NewHide 8, conf1..3 9..11, icon1..3 12..14, boxY 15.
        WriteTable("PlotSelect", 16,
                   {{"A1", {{5, "SofaNew"}, {8, "SofaOld"}}},
                    {"A2", {{8, "Dust"}}},
                    {"A3", {{2, "1"}, {3, "A5"}, {5, "Rug1"}, {6, "Rug2"}, {7, "Rug3"}, {8, "BareFloor"}, {9, ""},
                            {10, "b300"}, {11, "c"}, {12, "Rug_a"}, {13, "Rug_b"}, {14, "Rug_c"}, {15, boxY}}},
                    {"A5", {{3, "A3"}, {5, "Curtain1"}, {6, "Curtain2"}, {7, "Curtain3"}}},
                    {"A6", {{5, "OvenNew"}, {8, "OvenOld"}}},
                    {"A7", {{5, "SinkNew"}}}});
    }
    void Prepare() override {
        prePasses = {{1, 1}, {1, 2}, {1, 4}};
        HousePageTest::Prepare();
    }
    PlotSelect& Panel() { return *PlotSelect::Instance(); }
    std::string CardPath(int i) { return Panel().card(i)->Path(); }
    std::string ConfirmPath() { return Panel().confirmImg()->gameObject()->Path(); }
    // The rug's tip tapped and its tool dropped: the panel opens.
    void DropOnRug() {
        U().SetUserTicket(5);
        OpenHousePage();
        TapTip(3);
        DragTool(3);
        ASSERT_TRUE(rt().RunUntil([this] { return Panel().panel()->activeSelf(); }, 30));
    }
    void WaitOpened() { ASSERT_TRUE(rt().RunUntil([this] { return !Panel().initing; }, 120)); }
    void WaitStepEnd() {
        ASSERT_TRUE(rt().RunUntil([this] { return Page().StepRunning(); }, 30));
        ASSERT_TRUE(rt().RunUntil([this] { return !Page().StepRunning(); }, 900));
    }
    bool ShopHas(const std::string& call) {
        return std::find(shop->calls.begin(), shop->calls.end(), call) != shop->calls.end();
    }
    std::string boxY = "0";

    // Runs `act` in a copy of the game that is killed at its k-th store
    // write. 1 when the copy ran to its end first (and `act` said it was
    // done), 0 when it was killed, -1 when it ended with `act` failing.
    int RunKilledAtWrite(int k, const std::function<bool()>& act) {
        const pid_t pid = fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            int writes = 0;
            engine::Settings::Store().SetWriteHook([&](bool) {
                if (++writes == k) raise(SIGKILL);
            });
            _exit(act() ? 0 : 3);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status)) return 0;
        return WEXITSTATUS(status) == 0 ? 1 : -1;
    }
};


}  // namespace housetest
