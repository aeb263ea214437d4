// The news of a run, up to its told end.
#include "cli/RunFollower.h"

#include <variant>

// Keeps the latest progress and the final outcome of a run by listening to the session's news. The
// handler holds this object's address, so the object cannot be copied and unsubscribes when
// destroyed; the session must outlive it.
RunFollower::RunFollower(Session& session)
    : Core(session), Subscription(session.subscribe([this](const SessionEvent& event) {
          if (const auto* changed = std::get_if<ValuesChanged>(&event)) {
              for (const ChangedValue& value : changed->Values)
                  if (value.Name == "Progress")
                      Progress = value.Value;
          } else if (const auto* end = std::get_if<RunEnded>(&event)) {
              Outcome = end->Outcome;
              Ended = true;
          }
      })) {}

RunFollower::~RunFollower() {
    Core.unsubscribe(Subscription);
}
