// The [Fleet] section of the settings file and the broker's address on the command line.
#include "fleet/FleetSettings.h"

#include <unistd.h>

#include <array>
#include <climits>

#include "store/StrictInteger.h"

namespace {

constexpr int32_t kLastTcpPort = 65535;
// libmosquitto takes keep-alive intervals of 5 s to about 18 h.
constexpr int32_t kShortestKeepAliveS = 5;
constexpr int32_t kLongestKeepAliveS = 65535;

// Leaves value alone when the key is missing, is no integer or lies outside low to high, so the
// caller must put the default there first. A Port of 70000, for example, leaves 1883 or 8883
// standing.
void readNumber(const platform::IniFile& file, const char* key, int32_t low, int32_t high,
                int32_t& value) {
    const std::string text = file.ReadString(kFleetSection, key, "");
    int32_t read = 0;
    if (!text.empty() && parseStrictInteger(text, read) && read >= low && read <= high)
        value = read;
}

}  // namespace

FleetSettings readFleetSettings(const platform::IniFile& file) {
    FleetSettings settings;
    // Pairs each key with the member it fills; a new text setting needs just one more row.
    const struct {
        const char* Key;
        std::string FleetSettings::*Field;
    } texts[] = {
        {"Broker", &FleetSettings::Host},
        {"Station", &FleetSettings::Station},
        {"CaFile", &FleetSettings::CaFile},
        {"CertFile", &FleetSettings::CertFile},
        {"KeyFile", &FleetSettings::KeyFile},
        {"User", &FleetSettings::User},
        {"PasswordFile", &FleetSettings::PasswordFile},
    };
    for (const auto& text : texts)
        settings.*text.Field = file.ReadString(kFleetSection, text.Key, "");
    // Has to stand between the texts and the numbers: it needs CaFile, and a Port given in the
    // file must still override it.
    if (!settings.CaFile.empty())
        settings.Port = kMqttTlsPort;
    readNumber(file, "Port", 1, kLastTcpPort, settings.Port);
    readNumber(file, "KeepAlive", kShortestKeepAliveS, kLongestKeepAliveS, settings.KeepAliveS);
    return settings;
}

// Port changes only when the text gives a valid one, so "host" keeps the port already in settings.
// Host is stored before the port is checked, so a caller must not use the settings after a
// non-empty result.
std::string parseBrokerAddress(const std::string& text, FleetSettings& settings) {
    std::string host = text;
    std::string port;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos)
            return "the broker address " + text + " lacks its closing ']'";
        // For "[::1]:1884" the bracket closes at 4, so the host is the three characters from 1,
        // "::1", and the port starts at 6.
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':')
                return "the broker address " + text + " has text after ']' that is no port";
            port = text.substr(close + 2);
        }
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        // Splits at the last colon, so a v6 address has to come in brackets to be read whole.
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (host.empty())
        return "the broker address " + text + " names no host";
    settings.Host = host;
    if (port.empty())
        return {};
    int32_t number = 0;
    if (!parseStrictInteger(port, number) || number < 1 || number > kLastTcpPort)
        return "the broker port " + port + " is not a number from 1 to 65535";
    settings.Port = number;
    return {};
}

std::string brokerAddress(const FleetSettings& settings) {
    // Only a v6 address has a colon in the host; the brackets keep it apart from the port's, as in
    // "[::1]:8883".
    const bool v6 = settings.Host.find(':') != std::string::npos;
    return (v6 ? "[" + settings.Host + "]" : settings.Host) + ":" + std::to_string(settings.Port);
}

std::string stationName(const std::string& configured, int32_t portNo) {
    std::string name = configured;
    if (name.empty()) {
        // The array is zeroed and gethostname is told one byte less, so the name ends in a zero
        // even if it was cut short.
        std::array<char, HOST_NAME_MAX + 1> host{};
        if (gethostname(host.data(), host.size() - 1) != 0 || host[0] == '\0')
            name = "station";
        else
            name = host.data();
        // Only a derived name gets the port number, which tells apart several stations on one
        // computer. A configured name is used without it.
        name += "-" + std::to_string(portNo);
    }
    // Applies to configured names as well: "lab/3" becomes "lab_3". The cast matters where char is
    // signed, as the bytes of UTF-8 letters would be negative there and pass for control
    // characters.
    for (char& c : name)
        if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    return name;
}
