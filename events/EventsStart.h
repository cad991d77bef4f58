#pragma once
// What the events layer registers at start-up: its window components, and
// the lobby's window opener for the windows it owns.

namespace events {

void RegisterEventsComponents();
// For the current runtime.
void RegisterEvents();

}  // namespace events
