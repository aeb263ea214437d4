// A list of callbacks for one kind of event; notifying an empty list costs one test.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace platform {

template <typename Event>
class Observers {
public:
    using Callback = std::function<void(const Event&)>;

    // Adds a callback; the returned id removes it again.
    int Add(Callback callback) {
        Entries.emplace_back(++LastId, std::move(callback));
        return LastId;
    }

    // Removes the callback added under id; an unknown id does nothing.
    void Remove(int id) {
        std::erase_if(Entries, [id](const auto& entry) { return entry.first == id; });
    }

    bool Empty() const { return Entries.empty(); }

    // Calls every callback in the order they were added. Emitters test Empty() first, so an
    // event nobody listens to costs no more than that test.
    void Notify(const Event& event) const {
        for (const auto& entry : Entries)
            entry.second(event);
    }

private:
    std::vector<std::pair<int, Callback>> Entries;
    int LastId = 0;
};

}  // namespace platform
