// The test's session.
#include "tests/support/TestSession.h"

#include <memory>

#include "platform/Profile.h"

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
    // The profile is chosen before a session starts, so it is not one of the session's records.
    platform::ProfileName.clear();
    Current = std::make_unique<Session>();
    return *Current;
}

void endTestSession() {
    Current.reset();
}
