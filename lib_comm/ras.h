#pragma once
// The dial-up layer: tRASAbs is the interface through which the dial-up hook drives the machine's
// dial-up service for the server (dial and hang up phone-book entries, list devices, connections
// and entries, read and write entry properties and dial parameters); tRASLocal implements it over
// the platform's dial-up service (platform/ras.h).
//
// Linux has no dial-up service: every operation that needs it answers RasNoLibrary (92), the
// counts before any listing answer "no list" and the list items answer RasFailed (1).
//
// Results are the layer's own codes below unless an operation says otherwise; "the RAS call
// failed" leaves the service's error number in GetLastRasError. All operations run on the GUI
// thread; a dial keeps the thread's event loop running while it waits, so that a cancel request
// from the server is executed meanwhile. Passwords never reach a log line.
#include "lib_base/stringz.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class RasService;
}

enum : int {
    RasOk = 0,
    RasFailed = 1,   // the service's call failed: its number is GetLastRasError
    RasTooLong = 35, // the text did not fit its buffer
    RasNoBuffer = 36,
    RasBadIndex = 39,     // position outside the list
    RasNoLibrary = 92,    // no dial-up service on this machine (or an entry point missing)
    RasNotConnected = 93, // the dial ended without a connection (or was cancelled)
    RasDialFailed = 94,   // the dial could not be started
    RasNoConnection = 95, // no dialled connection
    RasEnumFailed = 96,   // a listing failed
};

// The service's description of its error number (600-753), each ending with a blank; "" for any
// other number.
const char* rasErrorText(int code);

class tRASAbs {
public:
    virtual ~tRASAbs() = default;
    virtual int Dial(const tString& entry, const tString& user, const tString& password,
                     const tString& phone) = 0;
    virtual bool IsConnected() = 0;
    virtual void CancelDial() = 0;
    // (error << 16) | connection state, as the dial last reported it.
    virtual double GetDialState() = 0;
    virtual int HangUp() = 0;
    virtual int HangUpConnection() = 0; // not supported: -1
    virtual int EnumDevices() = 0;
    // The listed count; 4294967295 when no list was made.
    virtual double GetDeviceCount() = 0;
    // Positions count from 1.
    virtual int GetDevice(int index, tString& name) = 0;
    virtual int EnumConnections() = 0;
    virtual int GetConnectionCount() = 0; // -1 when no list was made
    virtual int GetConnection(int index, tString& name) = 0;
    virtual int EnumEntries() = 0;
    virtual int GetEntryCount() = 0; // -1 when no list was made
    virtual int GetEntry(int index, tString& name) = 0;
    // `unused1` and `unused2` are read from the server's request and take no part.
    virtual int SetEntryProperties(const tString& name, const tString& unused1, const tString& deviceName,
                                   const tString& areaCode, const tString& localPhone, const tString& unused2,
                                   bool ip, bool ipx, bool netBeui, bool softwareCompression,
                                   bool headerCompression) = 0;
    virtual int GetEntryProperties(const tString& name, tString& areaCode, tString& localPhone,
                                   tString& deviceType, tString& deviceName) = 0;
    virtual int SetEntryDialParams(const tString& name, const tString& phone, const tString& user,
                                   const tString& password) = 0;
    // The second text is always empty.
    virtual int GetEntryDialParams(const tString& name, tString& user, tString& second) = 0;
    virtual int ClearEntryPassword(const tString& name) = 0;
    // 0 when the entry exists, else 1.
    virtual int DoesEntryExist(const tString& name) = 0;
    virtual int ValidateEntryName(const tString& name) = 0;
    virtual int DeleteEntry(const tString& name) = 0;
    virtual int RenameEntry(const tString& name, const tString& newName) = 0;
    virtual int GetEntryPhoneNumber(const tString& name, tString& localPhone, tString& areaCode) = 0;
    virtual int GetEntryUserName(const tString& name, tString& user) = 0;
    virtual int GetEntryPassword(const tString& name, tString& password) = 0;
    // The service's result of the last call (0 when it succeeded).
    virtual double GetLastRasError() = 0;
};

class tRASLocal : public tRASAbs {
public:
    // Field limits of the service's records (characters).
    static constexpr int MaxEntryName = 256;
    static constexpr int MaxPhoneNumber = 128;
    static constexpr int MaxUserName = 256;
    static constexpr int MaxPassword = 256;
    static constexpr int MaxAreaCode = 10;
    static constexpr int MaxDeviceName = 128;
    static constexpr int TextBuffer = 2048; // the answers of the single-text getters

    tRASLocal();
    // Hangs up the connection dialled last (as HangUp) and releases the service.
    ~tRASLocal() override;
    tRASLocal(const tRASLocal&) = delete;
    tRASLocal& operator=(const tRASLocal&) = delete;

    int Dial(const tString& entry, const tString& user, const tString& password,
             const tString& phone) override;
    bool IsConnected() override;
    void CancelDial() override;
    double GetDialState() override;
    int HangUp() override;
    int HangUpConnection() override;
    int EnumDevices() override;
    double GetDeviceCount() override;
    int GetDevice(int index, tString& name) override;
    int EnumConnections() override;
    int GetConnectionCount() override;
    int GetConnection(int index, tString& name) override;
    int EnumEntries() override;
    int GetEntryCount() override;
    int GetEntry(int index, tString& name) override;
    int SetEntryProperties(const tString& name, const tString& unused1, const tString& deviceName,
                           const tString& areaCode, const tString& localPhone, const tString& unused2,
                           bool ip, bool ipx, bool netBeui, bool softwareCompression,
                           bool headerCompression) override;
    int GetEntryProperties(const tString& name, tString& areaCode, tString& localPhone, tString& deviceType,
                           tString& deviceName) override;
    int SetEntryDialParams(const tString& name, const tString& phone, const tString& user,
                           const tString& password) override;
    int GetEntryDialParams(const tString& name, tString& user, tString& second) override;
    int ClearEntryPassword(const tString& name) override;
    int DoesEntryExist(const tString& name) override;
    int ValidateEntryName(const tString& name) override;
    int DeleteEntry(const tString& name) override;
    int RenameEntry(const tString& name, const tString& newName) override;
    int GetEntryPhoneNumber(const tString& name, tString& localPhone, tString& areaCode) override;
    int GetEntryUserName(const tString& name, tString& user) override;
    int GetEntryPassword(const tString& name, tString& password) override;
    double GetLastRasError() override;

    tString GetRasErrorString(int code) const { return tString(rasErrorText(code)); }

    // Poll step of HangUp while it waits for the line to drop (tests shorten it).
    int hangUpPollMs = 500;

private:
    using List = std::optional<std::vector<std::string>>;
    platform::RasService* service();
    int call(unsigned result); // records the service's result: 0 -> RasOk, else RasFailed
    int enumerate(List& list, int which);
    static int item(const List& list, int index, tString& name);
    void hangUpLast();

    std::unique_ptr<platform::RasService> m_service;
    uint64_t m_handle = 0;
    List m_devices;
    List m_connections;
    List m_entries;
    std::atomic<uint32_t> m_dialStatus{0};
    uint32_t m_lastError = 0;
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_cancel{false};
};
