#pragma once
// The player state's part of the game's start-up, for the executable until the
// game's entry takes it over.
#include <cstddef>

namespace data {

// A player's store never stops the game: every stored value whose text does
// not read as the kind it was stored as (an int or a bool with an empty text)
// is set aside, so that all its readers get their defaults. The table's text is
// kept as the record store keeps a broken table's ("<table>.broken"), the value
// leaves the table, and the error is logged. Returns how many values went.
std::size_t SetAsideUnreadableValues();

// Sets aside the unreadable values (above), then registers the player state's
// answers to the framework (the select level). Call before
// ApplicationManager::Init, whose retention events read it.
void RegisterServices();

// The countdown manager; when none exists yet, one is put on the persistent
// entry object "[GameEntry]" (made when missing), as the entry does.
void EnsureCountDownTimerManager();

// Once per start, before the lobby: books a won level whose win window never
// booked it (UserData.BookWin), raises the normal level, the champion stage
// and the hard level to their caches where a won level was not yet committed,
// pays what the last wins earned if the game closed before the lobby paid it
// (UserData.PayPendingWin), then ends any win streak (a streak does not
// survive a restart, not even a step still to be paid).
void CommitCachedProgress();

// After ApplicationManager::Init, in order: RegisterServices, the countdown
// manager, UserData and UserPurchaseData (made now so that their per-day keys
// are registered before anything is swept or written), the sweep of stale per-day and per-week keys of every pattern
// registered by then (and its day watch on the hub's frame hook), the maximum
// level (a missing "maxLevel.txt" fails here, at start-up, before anything is
// written), UserData.InitUserData (first-run values), then CommitCachedProgress.
void RunStartupSteps();

}  // namespace data
