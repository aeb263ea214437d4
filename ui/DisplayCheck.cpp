// The display check before the application object, and the exit in place of Qt's abort.
#include "ui/DisplayCheck.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

constexpr const char* kNeedsASession =
    "the window needs a graphical session (DISPLAY or WAYLAND_DISPLAY); quorinmet-cli works "
    "without one";

bool isSet(const char* variable) {
    return variable != nullptr && *variable != '\0';
}

// The platforms that draw on a display server; any other (offscreen, vnc, eglfs, ...) is left to
// Qt, which knows what it needs.
bool drawsOnADisplayServer(const std::string& platform) {
    const std::string name = platform.substr(0, platform.find(':'));
    return name.empty() || name == "xcb" || name.rfind("wayland", 0) == 0;
}

QtMessageHandler qtOwnHandler = nullptr;

void exitOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        qtOwnHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "quorinmet: the display cannot be used: %s\n", kNeedsASession);
    // Nothing of the program is built yet; exit() would run destructors of a half-made Qt.
    std::_Exit(kExitNoDisplay);
}

}  // namespace

std::string missingDisplayProblem(const std::string& platform, const char* display,
                                  const char* waylandDisplay) {
    if (isSet(display) || isSet(waylandDisplay))
        return {};
    // Qt tries a list's platforms in turn.
    std::istringstream candidates(platform);
    for (std::string candidate; std::getline(candidates, candidate, ';');)
        if (!drawsOnADisplayServer(candidate))
            return {};
    std::string problem = "no display: ";
    return problem.append(kNeedsASession);
}

std::string missingDisplayProblem(const std::string& platform) {
    const char* variable = std::getenv("QT_QPA_PLATFORM");
    return missingDisplayProblem(!platform.empty() ? platform
                                 : variable        ? variable
                                                   : "",
                                 std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
}

void exitQuietlyIfThePlatformFails() {
    qtOwnHandler = qInstallMessageHandler(exitOnFatal);
}

void letQtHandleItsMessagesAgain() {
    qInstallMessageHandler(qtOwnHandler);
}
