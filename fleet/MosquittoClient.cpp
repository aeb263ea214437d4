// libmosquitto set up once, a client made with the fleet's options, and its failures in words.
#include "fleet/MosquittoClient.h"

#include <mosquitto.h>

#include <cstring>
#include <mutex>

#include "platform/FileFailure.h"
#include "platform/OutsideFile.h"

namespace fleet {

namespace {

// A password file is one line, not a file of any size.
constexpr size_t kLongestPasswordFile = 4096;

// call_once makes clients created at the same moment on different threads wait until the library
// is ready.
void setUpLibraryOnce() {
    static std::once_flag once;
    // Left set up until the program ends: clients come and go on several threads.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// An empty result is ambiguous: the file may be empty or unreadable, so the caller must look at
// problem.
std::string readPassword(const std::string& path, std::string& problem) {
    std::string bytes;
    const platform::FileFailure failure =
        platform::readWholeFile(path, kLongestPasswordFile, bytes);
    if (failure.failed()) {
        problem = platform::readFailureMessage(path, failure);
        return {};
    }
    // Cuts at the first CR or LF, so "abc" followed by CR LF gives "abc". Without a line end
    // find_first_of gives npos and the whole text is kept.
    return bytes.substr(0, bytes.find_first_of("\r\n"));
}

// libmosquitto takes null, not an empty string, as "not given". The pointer is good only while
// text lives unchanged.
const char* orNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

void MosquittoDeleter::operator()(mosquitto* client) const {
    mosquitto_destroy(client);
}

// Problem must be empty on entry, because the password step below takes any text in it as its own
// failure. Each early return frees the half-made client through its handle.
MosquittoHandle makeMosquittoClient(const std::string& clientId, const FleetSettings& settings,
                                    void* owner, std::string& problem) {
    setUpLibraryOnce();
    // The true asks for a clean session: the broker drops subscriptions and queued messages when
    // the client goes. Owner comes back as the second argument of the callbacks.
    MosquittoHandle client(mosquitto_new(clientId.c_str(), true, owner));
    if (!client) {
        problem = "the MQTT client cannot be made (" + std::string(std::strerror(errno)) + ")";
        return {};
    }
    // Fixes MQTT 3.1.1, whose refusal codes 1 to 5 are the ones connectRefusal puts into words.
    mosquitto_int_option(client.get(), MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // A password file counts only together with a user. A user without one logs in with a null
    // password.
    if (!settings.User.empty()) {
        std::string password;
        if (!settings.PasswordFile.empty()) {
            password = readPassword(settings.PasswordFile, problem);
            if (!problem.empty())
                return {};
        }
        mosquitto_username_pw_set(client.get(), settings.User.c_str(), orNull(password));
    }
    // CaFile alone switches TLS on; without it CertFile and KeyFile are ignored. libmosquitto
    // wants the certificate and key both given or both left out.
    if (!settings.CaFile.empty()) {
        const int rc =
            mosquitto_tls_set(client.get(), settings.CaFile.c_str(), nullptr,
                              orNull(settings.CertFile), orNull(settings.KeyFile), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            problem = "the broker's TLS files (" + settings.CaFile +
                      (settings.CertFile.empty() ? "" : ", " + settings.CertFile) +
                      ") cannot be used: " + mosquittoFailure(rc, errno);
            return {};
        }
    }
    return client;
}

// The caller passes errno as it was right after the failing call, since this function may run
// after others have changed it. For other codes the error argument is ignored.
std::string mosquittoFailure(int code, int error) {
    if (code == MOSQ_ERR_ERRNO)
        return std::strerror(error);
    return mosquitto_strerror(code);
}

bool keepFirstError(int level, const char* text, std::string& first) {
    // A non-empty first means a line is already kept. The caller guards first when several threads
    // can log.
    if (level != MOSQ_LOG_ERR || text == nullptr || !first.empty())
        return false;
    first = text;
    return true;
}

std::string unreachableBroker(const std::string& address, const std::string& why) {
    return "the broker at " + address + " cannot be reached (" + why + ")";
}

std::string handshakeFailure(const std::string& address, const std::string& logError) {
    // The word OpenSSL in the line is the only sign used to tell a handshake's failure from other
    // errors; an empty log line gives an empty result as well.
    if (logError.find("OpenSSL") == std::string::npos)
        return {};
    return "the broker at " + address + " failed the TLS handshake (" + logError + ")";
}

// Each text completes a sentence begun by the caller ("refused the connection: ..."). Code 0 means
// accepted and is not meant to come here.
std::string connectRefusal(int code) {
    switch (code) {
        case 1:
            return "it does not speak this version of MQTT";
        case 2:
            return "it refused this station's client id";
        case 3:
            return "the broker is unavailable";
        case 4:
            return "the user name or password is wrong";
        case 5:
            return "this station is not authorised";
        default:
            return mosquitto_connack_string(code);
    }
}

}  // namespace fleet
