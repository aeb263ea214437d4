// The entry ports/COM<n> in a folder: the symbolic link through which the host finds its port.
#pragma once

#include <cstdint>
#include <string>

class PortLink {
public:
    // folder/ports/COM<n>.
    std::string Path;
    // Where this object last pointed the link; empty while it made none.
    std::string Target;

    PortLink(const std::string& folder, int32_t portNo);
    ~PortLink() { remove(); }
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;

    // Points the link at target, creating ports/ when missing and replacing whatever link
    // was there; false (errno set) when the system refuses.
    bool pointTo(const std::string& target);
    // Removes the link, unless someone else has pointed it elsewhere meanwhile.
    void remove();
};
