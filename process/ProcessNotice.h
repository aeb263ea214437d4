// What the processes tell the operator without stopping a run, for any front end to show.
#pragma once

#include <cstdint>
#include <string>

struct CProcessNotice {
    // The latest message; empty until one is posted.
    std::string Text;
    // Counts the messages, so that a front end notices a repeated text too.
    uint32_t Serial = 0;

    void post(std::string text) {
        Text = std::move(text);
        ++Serial;
    }
};

// The program-wide notice of the processes (a record or transient file lost or renamed).
extern CProcessNotice ProcessNotice;
