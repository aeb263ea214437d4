// Whether the window has a display to open, told before Qt would abort for want of one.
#pragma once

#include <string>

// The window program's exit code when it has no display to open.
constexpr int kExitNoDisplay = 1;

// Why the window cannot start for want of a display, empty when it can or when only Qt can tell.
// platform: -platform's value, else $QT_QPA_PLATFORM ("xcb", "wayland;xcb", "offscreen", ...;
// empty: Qt's default); display, waylandDisplay: $DISPLAY and $WAYLAND_DISPLAY, null when unset.
std::string missingDisplayProblem(const std::string& platform, const char* display,
                                  const char* waylandDisplay);

// The same for this process: platform is -platform's value, empty when not given; the rest is
// read from the environment.
std::string missingDisplayProblem(const std::string& platform);

// Between these two, a platform that fails to start (a display that is named but cannot be
// reached) ends the program with one line and kExitNoDisplay, where Qt would abort with a core
// dump. Around the application object's construction only.
void exitQuietlyIfThePlatformFails();
void letQtHandleItsMessagesAgain();
