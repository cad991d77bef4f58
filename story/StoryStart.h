#pragma once
// The story's start-up call for the executable and the tests.
namespace story {

// Registers the story with the lobby (the lobby's story seam). Call once per
// runtime, before the first scene loads.
void RegisterStory();

}  // namespace story
