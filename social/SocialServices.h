#pragma once
// What the team feature needs from outside the social layer, as small
// interfaces with defaults that keep it running alone. Registrations last
// for one runtime.
//
//   Veil  the loading veil on the TopBar layer while a team operation waits.
//         Each veil that opens gets a ticket, so a time-out or a late answer
//         closes only the veil of its own call. Default: no veil (the shop
//         layer's veil window registers itself).
#include <cstdint>
#include <memory>

namespace social {

class SocialVeil {
public:
    virtual ~SocialVeil() = default;
    // Opens the veil; returns its ticket (0: none opened).
    virtual std::uint64_t Open() { return 0; }
    // The ticket of the veil that is the top window of TopBar now; 0 when
    // the top window of TopBar is not the veil (or there is none).
    virtual std::uint64_t Current() { return 0; }
    // Closes the veil with its exit animation when `ticket` is the one on
    // top; otherwise nothing. Close(Current()) is the plain closing rule.
    virtual void Close(std::uint64_t /*ticket*/) {}
    // Whether no window is open on the TopBar layer.
    virtual bool TopBarEmpty();
};

class SocialServices {
public:
    static SocialVeil& Veil();
    // Null puts the default back.
    static void SetVeil(std::shared_ptr<SocialVeil> veil);
};

}  // namespace social
