// The window program's options, read before any display is needed.
#include <gtest/gtest.h>

#include "ui/CommandLine.h"

namespace {

WindowOptions parse(std::initializer_list<const char*> arguments) {
    std::vector<const char*> argv{"quorinmet"};
    argv.insert(argv.end(), arguments);
    return parseWindowOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(WindowOptions, OursAreFoundAmongQtsOwn) {
    EXPECT_FALSE(parse({}).Help);
    EXPECT_TRUE(parse({"--help"}).Help);
    EXPECT_TRUE(parse({"-platform", "offscreen", "-h"}).Help);
    EXPECT_TRUE(parse({"--version"}).Version);
    const WindowOptions desktop = parse({"--results-in-documents", "-style", "fusion"});
    EXPECT_TRUE(desktop.ResultsInDocuments);
    EXPECT_FALSE(desktop.Help || desktop.Version);
    EXPECT_FALSE(parse({"--helper"}).Help) << "only whole options count";
}

TEST(WindowOptions, UsageNamesTheVersionAndEveryOption) {
    const std::string usage = windowUsage("9.8.7");
    EXPECT_EQ(usage.rfind("QuorinMet 9.8.7,", 0), 0u);
    for (const char* option : {"--results-in-documents", "--help", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

}  // namespace
