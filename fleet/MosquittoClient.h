// What both of the program's MQTT clients need of libmosquitto: the library set up once, a
// client with the fleet's options, and its failures in words.
#pragma once

#include <memory>
#include <string>

#include "fleet/FleetSettings.h"

struct mosquitto;

namespace fleet {

struct MosquittoDeleter {
    void operator()(mosquitto* client) const;
};
using MosquittoHandle = std::unique_ptr<mosquitto, MosquittoDeleter>;

// A new client (the library set up at the first) whose callbacks get owner; its id is unique on
// the broker. TLS, the certificates and the login are set from the settings; a problem with them
// (an unreadable password file, a certificate libmosquitto refuses) is returned in words and the
// client is then empty.
MosquittoHandle makeMosquittoClient(const std::string& clientId, const FleetSettings& settings,
                                    void* owner, std::string& problem);

// libmosquitto's result code in words; errno's where the code says the system failed.
std::string mosquittoFailure(int code, int error);

// Keeps the first error line libmosquitto logs in first (the cause; OpenSSL's stack of errors
// follows it); true when this line was the one kept.
bool keepFirstError(int level, const char* text, std::string& first);

// "the broker at <address> cannot be reached (<why>)".
std::string unreachableBroker(const std::string& address, const std::string& why);

// The first error line libmosquitto logs for a failed TLS handshake (OpenSSL's reason) as a
// sentence about the broker at address; empty for a line that is not about TLS.
std::string handshakeFailure(const std::string& address, const std::string& logError);

// A CONNACK's refusal in words ("not authorised").
std::string connectRefusal(int code);

}  // namespace fleet
