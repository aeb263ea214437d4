// The place of an extra window in keys of its own: the thirteen settings keys stay as they are.
#include "store/WindowPlace.h"

#include <gtest/gtest.h>

#include <string>

#include "records/Settings.h"
#include "tests/platform/TempFolder.h"

namespace {

// Both tests write a small ini file as raw bytes, open it through CQuorinMetVars and compare the
// whole file after WriteWindowPlace. The first then reads the place back through another
// CQuorinMetVars; the second opens two on one path and expects the later one to change nothing.
// Opening also fills the program-wide Settings, so each test ends by setting it back to its
// defaults.
TEST(WindowPlace, WrittenBesideTheSettingsKeysAndReadBack) {
    TempFolder folder;
    const std::string path = folder.file("quorinmet.ini");
    writeBytes(path, "[quorinmet]\r\nComPortNo=7\r\nActTab=2\r\n");
    CQuorinMetVars vars;
    vars.Open(path, "quorinmet");
    EXPECT_FALSE(ReadWindowPlace(vars, "PlotWindow").placed()) << "never placed";

    Settings.ComPortNo = 99;  // not applied: the window's own write leaves it alone
    WriteWindowPlace(vars, "PlotWindow", {10, 20, 640, 480, 1});
    EXPECT_EQ(readBytes(path),
              "[quorinmet]\r\nComPortNo=7\r\nActTab=2\r\nPlotWindowLeft=10\r\n"
              "PlotWindowTop=20\r\nPlotWindowWidth=640\r\nPlotWindowHeight=480\r\n"
              "PlotWindowOpen=1\r\n");

    // Opening again loads ComPortNo=7 from the file over the 99 left in Settings, which the check
    // after the place relies on.
    CQuorinMetVars again;
    again.Open(path, "quorinmet");
    const WindowPlace place = ReadWindowPlace(again, "PlotWindow");
    EXPECT_EQ(place.Left, 10);
    EXPECT_EQ(place.Top, 20);
    EXPECT_EQ(place.Width, 640);
    EXPECT_EQ(place.Height, 480);
    EXPECT_EQ(place.Open, 1);
    EXPECT_EQ(Settings.ComPortNo, 7);
    Settings = CQuorinMetSettings{};
}

TEST(WindowPlace, ASecondCopyLeavesTheFileToTheFirst) {
    TempFolder folder;
    const std::string path = folder.file("quorinmet.ini");
    const std::string before = "[quorinmet]\r\nComPortNo=7\r\n";
    writeBytes(path, before);
    CQuorinMetVars first;
    first.Open(path, "quorinmet");
    CQuorinMetVars second;
    second.Open(path, "quorinmet");
    // Stops here if the second copy is writable, as the unchanged file below is only expected from
    // one that is not.
    ASSERT_FALSE(second.Writable);
    WriteWindowPlace(second, "PlotWindow", {10, 20, 640, 480, 1});
    EXPECT_EQ(readBytes(path), before);
    Settings = CQuorinMetSettings{};
}

}  // namespace
