// Reading the About page's information file.
#include "rtf/AboutText.h"

#include "platform/RegularFile.h"
#include "rtf/RtfToHtml.h"

// Reads the paths in order until one is not Missing, and that one alone decides the page.
std::string aboutTextHtml(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        std::string rtf;
        switch (platform::readRegularFile(path, kMaxAboutFileSize, rtf)) {
            case platform::FileRead::Missing:
                // Continues the for loop, not the switch: the only way to a later path.
                continue;
            case platform::FileRead::Read:
                return rtfToHtml(rtf);
            case platform::FileRead::TooLarge:
                // The 64 KB is written out here, so it must change together with
                // kMaxAboutFileSize.
                return "<html><body><p>The information text " + path +
                       " is too large to show (more than 64 KB).</p></body></html>";
            default:
                return {};
        }
    }
    return {};
}
