#pragma once
// The screen the game draws on: a portrait frame of pixels. The game is laid
// out for a 1080 x 1920 reference screen; the window is 540 x 960 unless
// resized, and headless runs draw at the same default size.
#include <filesystem>
#include <string>

#include "engine/Bitmap.h"
#include "engine/Rect.h"

namespace engine {

class Screen {
public:
    static constexpr int kReferenceWidth = 1080;
    static constexpr int kReferenceHeight = 1920;
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;

    // Size of the drawn frame in pixels. Screen points have (0,0) at the
    // bottom-left corner and y going up.
    static int width();
    static int height();
    static float dpi();
    // The part of the screen clear of notches and rounded corners; the whole
    // screen on a desktop.
    static Rect safeArea();

    // For the back end and tests.
    static void SetResolution(int width, int height);
    static void SetDpi(float dpi);
    static void SetSafeArea(Rect area);  // an empty rect means the whole screen
};

class ScreenCapture {
public:
    // Writes a PNG of the frame being drawn, or of the next one when called
    // between frames. A relative name is taken under the persistent data folder.
    // A failure is logged.
    static void CaptureScreenshot(const std::string& file);
    // Draws the scene as it stands and returns the picture.
    static Bitmap CaptureScreenshotAsBitmap();
};

// The order of sorting layers, back to front. Names not defined here sort in
// front of all defined ones, in the order they were first used.
class SortingLayer {
public:
    static void Define(const std::vector<std::string>& backToFront);
    static int Value(const std::string& name);
};

}  // namespace engine
