#pragma once
// The machine's dial-up (remote access) service, as the dial-up layer of the transport uses it:
// phone-book entries, their properties and stored dial parameters, devices, active connections,
// dialling and hanging up.
//
// Linux has no such service: loadRasService() answers null with the reason, and the dial-up layer
// then answers every request with its "service missing" code. Tests install a loader of their own
// to run the layer against a stand-in service.
//
// Results are 0 on success or an error number of the dial-up service (600-753, or 6 for a
// connection handle that is no longer valid).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct RasEntryProperties {
    std::string areaCode;
    std::string localPhoneNumber;
    std::string deviceType;
    std::string deviceName;
    unsigned protocols = 0; // 4 TCP/IP, 2 IPX, 1 NetBEUI
    unsigned options = 0;   // 0x200 software compression, 8 IP header compression
};

struct RasDialParams {
    std::string entry;
    std::string phoneNumber;
    std::string userName;
    std::string password;
};

class RasService {
public:
    static constexpr unsigned StateConnected = 0x2000;
    static constexpr unsigned StateDisconnected = 0x2001;
    static constexpr unsigned ErrorInvalidHandle = 6;
    static constexpr unsigned ErrorBufferTooSmall = 603;

    virtual ~RasService() = default;

    // Starts a dial; `notify` is called (on any thread) with each state and error (error 0 while
    // all goes well). On success `handle` names the connection, also for a dial that fails later.
    virtual unsigned dial(const RasDialParams& params,
                          std::function<void(unsigned state, unsigned error)> notify, uint64_t* handle) = 0;
    virtual unsigned hangUp(uint64_t handle) = 0;
    virtual unsigned connectState(uint64_t handle, unsigned* state) = 0;

    virtual unsigned enumDevices(std::vector<std::string>* names) = 0;
    virtual unsigned enumConnections(std::vector<std::string>* entryNames) = 0;
    virtual unsigned enumEntries(std::vector<std::string>* names) = 0;

    virtual unsigned getEntryProperties(const std::string& entry, RasEntryProperties* properties) = 0;
    virtual unsigned setEntryProperties(const std::string& entry, const RasEntryProperties& properties) = 0;
    // The stored dial parameters (the password only when one is saved).
    virtual unsigned getDialParams(const std::string& entry, RasDialParams* params) = 0;
    // Stores the parameters; `removePassword` forgets a saved password, else an empty password
    // keeps the saved one.
    virtual unsigned setDialParams(const RasDialParams& params, bool removePassword) = 0;
    virtual unsigned validateEntryName(const std::string& entry) = 0;
    virtual unsigned deleteEntry(const std::string& entry) = 0;
    virtual unsigned renameEntry(const std::string& entry, const std::string& newName) = 0;
};

// The dial-up service, or null with the reason in `why` (always null on Linux, unless a test
// installed a loader).
std::unique_ptr<RasService> loadRasService(std::string* why = nullptr);

// Replaces the loader (tests); an empty function restores the system's (none).
void setRasServiceLoader(std::function<std::unique_ptr<RasService>()> loader);

} // namespace platform
