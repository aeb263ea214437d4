// The test's session.
#include "tests/support/TestSession.h"

#include <memory>

namespace {

std::unique_ptr<Session> Current;

}  // namespace

Session& testSession() {
    if (!Current)
        Current = std::make_unique<Session>();
    return *Current;
}

Session& startTestSession() {
    Current.reset();
    Current = std::make_unique<Session>();
    return *Current;
}

void endTestSession() {
    Current.reset();
}
