#pragma once
// The lobby's reward flights. For now only the count of tickets still in the
// air: the ticket counter leaves them out until they land. Flights live with
// the lobby scene, so each lobby starts with none (LevelScene's wake).
#include <cstdint>

class LevelSceneFX {
public:
    static inline std::int32_t iFlyTicket = 0;
};
