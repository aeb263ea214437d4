// The polling engine through the real port on a pseudo-terminal: bytes on the wire, the ring.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "link/PollDevice.h"
#include "link/comport.h"
#include "model/VariableTable.h"
#include "platform/CNumeric.h"
#include "records/QuorinMetDevice.h"
#include "tests/link/PtyDevice.h"

namespace {

using linktest::PortLink;
using linktest::PtyDevice;

// The test plays the instrument on the master side; the port under test opens the slave
// through ports/COM<pid>.
class PtyLink : public ::testing::Test {
protected:
    PtyDevice pty;
    PortLink link{pty.SlavePath};
    CQuorinMetDevice device;
    std::unique_ptr<comport> port;

    void SetUp() override {
        ASSERT_FALSE(pty.SlavePath.empty());
        int32_t portNo = link.PortNo;
        port = std::make_unique<comport>(portNo, 115200, 8, 0, 0);
        ASSERT_TRUE(port->present()) << pty.SlavePath;
        BuildDefaultTable(device);
    }
};

TEST_F(PtyLink, StartUpWriteGoesOutOnTheLine) {
    pollDevice(device, *port);
    EXPECT_EQ(pty.receive(11), "HVConEna=1\r");
    pollDevice(device, *port);
    EXPECT_EQ(pty.receive(8), "HVSet=0\r");
    EXPECT_EQ(device.TxCount, 2);
}

TEST_F(PtyLink, OneRunDrainsMoreThanTheReceiveRingHolds) {
    for (int32_t i = 0; i < device.Count; ++i)
        device.Items[i]->SyncCount = device.Items[i]->ChangeCount;
    std::string lines;
    for (int i = 0; i < 20; ++i)
        lines += "VSense =" + platform::integerText(1000 + i) + "\r";
    ASSERT_GT(lines.size(), 64u);
    pty.send(lines);
    ASSERT_TRUE(pty.waitForInput(static_cast<int>(lines.size())));
    pollDevice(device, *port);
    EXPECT_EQ(device.RxCount, 20);
    EXPECT_EQ(Variables.VSense.ValueRaw, 1019);
    EXPECT_EQ(pty.receive(7), "HVSet?\r");
}

}  // namespace
