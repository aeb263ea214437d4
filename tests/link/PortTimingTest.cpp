// The timing models of the in-memory port: when a written byte is found gone and when it left.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "link/MemoryPort.h"
#include "link/PortTiming.h"

namespace {

using std::chrono::microseconds;
using Duration = ModelClock::Duration;

enum class Model { Usb, Uart };

struct WriteCase {
    const char* name;
    Model model;
    Duration start;
    std::string bytes;
    Duration done;      // the clock once the last byte's drain has returned
    Duration lineIdle;  // when the last byte has left the wire
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

// The drain looks every 50 us, and each look's sleep takes another 50 us of timer slack.
const WriteCase kWriteCases[] = {
    {"UART: one byte, found gone at the first look", Model::Uart, microseconds(0), "?",
     microseconds(100), kCharacterTime},
    {"UART: a query, 100 us a byte", Model::Uart, microseconds(0), "HVSet?\r", microseconds(700),
     microseconds(600) + kCharacterTime},
    {"USB: one byte waits for the end of its frame", Model::Usb, microseconds(0), "?",
     microseconds(1000), microseconds(1000) + kCharacterTime},
    {"USB: written late in a frame, found gone at the first look after it", Model::Usb,
     microseconds(250), "?", microseconds(1050), microseconds(1000) + kCharacterTime},
    {"USB: a query, a frame a byte", Model::Usb, microseconds(0), "HVSet?\r", microseconds(7000),
     microseconds(7000) + kCharacterTime},
    {"USB: a query started late in a frame", Model::Usb, microseconds(250), "HVSet?\r",
     microseconds(7050), microseconds(7000) + kCharacterTime},
};

class PortWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PortWriteTest, WaitsOnTheModelClock) {
    const WriteCase& c = GetParam();
    ModelClock clock;
    std::unique_ptr<PortTiming> timing;
    if (c.model == Model::Usb)
        timing = std::make_unique<UsbSerialTiming>();
    else
        timing = std::make_unique<Uart16550Timing>();
    MemoryPort port(clock, *timing);
    clock.advance(c.start);
    for (const char byte : c.bytes)
        EXPECT_TRUE(port.writeByte(static_cast<uint8_t>(byte)));
    EXPECT_EQ(clock.now(), c.done);
    EXPECT_EQ(timing->lineIdleAt(), c.lineIdle);
    EXPECT_FALSE(timing->outputPending(clock.now()));
    EXPECT_EQ(port.takeSent(), c.bytes);
    EXPECT_EQ(port.takeSent(), "");
}

INSTANTIATE_TEST_SUITE_P(Models, PortWriteTest, ::testing::ValuesIn(kWriteCases));

TEST(PortTimingTest, CharacterTimeIsTenBitsAt115200Baud) {
    EXPECT_EQ(kCharacterTime, std::chrono::nanoseconds(86805));
}

TEST(PortTimingTest, UartDriverHoldsWhatTheFifoCannot) {
    Uart16550Timing uart;
    for (int i = 0; i < 20; ++i)
        uart.write(Duration(0));
    // One byte in the shift register, 16 in the FIFO, 3 in the driver's buffer.
    EXPECT_EQ(uart.driverQueue(Duration(0)), 3);
    EXPECT_EQ(uart.driverQueue(kCharacterTime * 2), 1);
    EXPECT_EQ(uart.driverQueue(kCharacterTime * 3), 0);
    EXPECT_FALSE(uart.transmitterEmpty(kCharacterTime * 19));
    EXPECT_TRUE(uart.transmitterEmpty(kCharacterTime * 20));
    EXPECT_FALSE(uart.outputPending(kCharacterTime * 20));
}

TEST(PortTimingTest, UsbBytesOfOneFrameLeaveTogether) {
    UsbSerialTiming usb;
    usb.write(microseconds(100));
    usb.write(microseconds(900));
    EXPECT_TRUE(usb.outputPending(microseconds(999)));
    EXPECT_FALSE(usb.outputPending(microseconds(1000)));
    // The adapter's own UART sends them back to back from the frame's end.
    EXPECT_EQ(usb.lineIdleAt(), microseconds(1000) + 2 * kCharacterTime);
}

TEST(PortTimingTest, DrainGivesUpAfterItsLimit) {
    ModelClock clock;
    Uart16550Timing uart;
    MemoryPort port(clock, uart);
    // A burst written without waiting keeps the line busy for 2.6 ms.
    for (int i = 0; i < 30; ++i)
        uart.write(clock.now());
    EXPECT_TRUE(port.writeByte('x'));
    EXPECT_EQ(clock.now(), microseconds(1000));
    EXPECT_TRUE(uart.outputPending(clock.now()));
}

TEST(MemoryPortTest, HandsOnWhatTheInstrumentSentInOrder) {
    ModelClock clock;
    UsbSerialTiming usb;
    MemoryPort port(clock, usb);
    EXPECT_EQ(port.readAvailable(), kNothingArrived);
    EXPECT_EQ(port.readByte(), 0);
    port.instrumentSends(std::string("A\r\0\xff", 4));
    std::string read;
    while (port.readAvailable() == kDataReady)
        read += static_cast<char>(port.readByte());
    EXPECT_EQ(read, std::string("A\r\0\xff", 4));
    EXPECT_EQ(port.waiting(), 0u);
}

TEST(MemoryPortTest, AbsentPortMovesNothing) {
    MemoryPort port;
    port.instrumentSends("ISet =1\r");
    EXPECT_FALSE(port.present());
    EXPECT_EQ(port.readAvailable(), kPortAbsent);
    EXPECT_EQ(port.readByte(), kPortAbsent);
    EXPECT_FALSE(port.writeByte('x'));
    EXPECT_EQ(port.takeSent(), "");
}

}  // namespace
