// The device a port number stands for, shown beside the port number on the Config page.
#pragma once

#include <cstdint>
#include <string>

// The device that port portNo opens, with the ports/COM<n> link followed to the device it names
// ("/dev/ttyUSB0"); a link whose target is missing gives that target; empty for a number below 1.
std::string portDeviceTarget(int32_t portNo);
