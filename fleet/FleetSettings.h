// Where and as whom a station publishes to the fleet's broker: the [Fleet] section of the
// settings file and the command line's --broker.
#pragma once

#include <cstdint>
#include <string>

#include "platform/IniFile.h"

// The broker's standard port without TLS, and with it.
constexpr int32_t kMqttPort = 1883;
constexpr int32_t kMqttTlsPort = 8883;

struct FleetSettings {
    std::string Host;          // the broker's host name or address; empty: publishing is off
    int32_t Port = kMqttPort;  // its TCP port
    std::string Station;       // the topic level after "quorinmet/"; empty: stationName's
    std::string CaFile;        // PEM certificates that sign the broker's; set: TLS is used
    std::string CertFile;      // this station's PEM certificate, for brokers that ask for one
    std::string KeyFile;       // its private key
    std::string User;          // the login name; empty: none
    std::string PasswordFile;  // a file whose first line is the password; never the password
    int32_t KeepAliveS = 30;   // seconds between pings while nothing else is sent
};

// The section the keys stand in.
inline constexpr const char* kFleetSection = "Fleet";

// Reads the [Fleet] keys (Broker, Port, Station, CaFile, CertFile, KeyFile, User, PasswordFile,
// KeepAlive); a missing or unusable number keeps its default. Port defaults to 8883 with a
// CaFile.
FleetSettings readFleetSettings(const platform::IniFile& file);

// Splits "host", "host:port" or "[v6 address]:port" into the settings; empty when it reads,
// else why not.
std::string parseBrokerAddress(const std::string& text, FleetSettings& settings);

// "host:port", as the operator wrote it.
std::string brokerAddress(const FleetSettings& settings);

// The station's name on the broker: the given one, else this computer's host name and the
// serial port number ("lab-pc-3"); '/', '+', '#' and control characters become '_', since they
// would split or widen a topic.
std::string stationName(const std::string& configured, int32_t portNo);
