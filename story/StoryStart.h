#pragma once
// The story's start-up call for the executable and the tests.
namespace story {

// Registers the story with the lobby (the lobby's story seam) and its
// component types, and makes the house page on the lobby's page 1 whenever
// the lobby loads. Call once per runtime, before the first scene loads.
void RegisterStory();
// The story's component types alone (RegisterStory does it too).
void RegisterStoryComponents();

}  // namespace story
