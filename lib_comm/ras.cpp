#include "lib_comm/ras.h"

#include "lib_base/appseam.h"
#include "platform/ras.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace {

using platform::RasService;

std::string cut(std::string s, int limit) {
    if (static_cast<int>(s.size()) > limit) s.resize(static_cast<size_t>(limit));
    return s;
}

std::string cut(const tString& text, int limit) {
    return cut(std::string(text.c_str()), limit);
}

// A text answered through a buffer of `size` bytes: RasTooLong (and an empty text) when it does
// not fit with its terminator.
int intoBuffer(const std::string& value, int size, tString& out) {
    if (static_cast<int>(value.size()) >= size) {
        out = "";
        return RasTooLong;
    }
    out = value.c_str();
    return RasOk;
}

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

enum { ListDevices, ListConnections, ListEntries };

} // namespace

tRASLocal::tRASLocal() = default;

tRASLocal::~tRASLocal() {
    hangUpLast();
    m_service.reset();
}

RasService* tRASLocal::service() {
    if (!m_service) m_service = platform::loadRasService();
    return m_service.get();
}

int tRASLocal::call(unsigned result) {
    m_lastError = result;
    return result == 0 ? RasOk : RasFailed;
}

// --- dialling ----------------------------------------------------------------------------------

int tRASLocal::Dial(const tString& entry, const tString& user, const tString& password,
                    const tString& phone) {
    RasService* ras = service();
    if (!ras) return RasNoLibrary;

    platform::RasDialParams params;
    params.entry = cut(entry, MaxEntryName);
    // The entry's stored parameters first; the request's texts replace them (an empty phone number
    // makes the service use the entry's own number).
    platform::RasDialParams stored;
    if (ras->getDialParams(params.entry, &stored) == 0) params = stored;
    params.entry = cut(entry, MaxEntryName);
    params.phoneNumber = cut(phone, MaxPhoneNumber);
    params.userName = cut(user, MaxUserName);
    params.password = cut(password, MaxPassword);

    m_ended = false;
    m_connected = false;
    m_cancel = false;
    m_dialStatus = 0;
    uint64_t handle = 0;
    const unsigned started = ras->dial(
        params,
        [this](unsigned state, unsigned error) {
            m_dialStatus = (error << 16) | (state & 0xFFFF);
            if (error != 0 || state == RasService::StateConnected) {
                m_connected = error == 0;
                m_ended = true;
            }
        },
        &handle);
    m_lastError = started;
    m_handle = handle;
    if (started != 0) {
        hangUpLast();
        return RasDialFailed;
    }

    // Wait on the GUI thread with its events running: the server's cancel request arrives as one.
    while (!m_ended && !m_cancel && !applicationQuitting()) {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        if (!m_ended && !m_cancel) sleepMs(50);
    }
    if (m_ended && m_connected) return RasOk;
    hangUpLast();
    return RasNotConnected;
}

void tRASLocal::CancelDial() {
    m_cancel = true;
}

double tRASLocal::GetDialState() {
    return static_cast<double>(m_dialStatus.load());
}

bool tRASLocal::IsConnected() {
    if (!m_handle || !service()) return false;
    unsigned state = 0;
    const unsigned result = m_service->connectState(m_handle, &state);
    m_lastError = result;
    return result == 0 && state == RasService::StateConnected;
}

void tRASLocal::hangUpLast() {
    if (!m_handle || !m_service) {
        m_handle = 0;
        return;
    }
    m_service->hangUp(m_handle);
    // The line takes a moment to drop: wait until the service reports it gone.
    for (;;) {
        unsigned state = 0;
        const unsigned result = m_service->connectState(m_handle, &state);
        if (result == RasService::ErrorInvalidHandle ||
            (result == 0 && state == RasService::StateDisconnected))
            break;
        if (result != 0) break;
        sleepMs(hangUpPollMs);
    }
    sleepMs(hangUpPollMs);
    m_handle = 0;
}

int tRASLocal::HangUp() {
    if (!m_handle) return RasNoConnection;
    if (!service()) return RasNoLibrary;
    hangUpLast();
    return RasOk;
}

int tRASLocal::HangUpConnection() {
    return -1;
}

// --- lists ---------------------------------------------------------------------------------------

int tRASLocal::enumerate(List& list, int which) {
    list.reset();
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    std::vector<std::string> names;
    unsigned result = 0;
    switch (which) {
    case ListDevices:
        result = ras->enumDevices(&names);
        break;
    case ListConnections:
        result = ras->enumConnections(&names);
        break;
    default:
        result = ras->enumEntries(&names);
        break;
    }
    m_lastError = result;
    if (result != 0) return RasEnumFailed;
    list = std::move(names);
    return RasOk;
}

int tRASLocal::item(const List& list, int index, tString& name) {
    name = "";
    if (!list) return RasFailed;
    if (index < 1 || index > static_cast<int>(list->size())) return RasBadIndex;
    name = (*list)[static_cast<size_t>(index - 1)].c_str();
    return RasOk;
}

int tRASLocal::EnumDevices() {
    return enumerate(m_devices, ListDevices);
}
int tRASLocal::EnumConnections() {
    return enumerate(m_connections, ListConnections);
}
int tRASLocal::EnumEntries() {
    return enumerate(m_entries, ListEntries);
}

double tRASLocal::GetDeviceCount() {
    // The count is unsigned: "no list" (-1) travels as 4294967295.
    return static_cast<double>(m_devices ? static_cast<uint32_t>(m_devices->size()) : 0xFFFFFFFFu);
}
int tRASLocal::GetConnectionCount() {
    return m_connections ? static_cast<int>(m_connections->size()) : -1;
}
int tRASLocal::GetEntryCount() {
    return m_entries ? static_cast<int>(m_entries->size()) : -1;
}

int tRASLocal::GetDevice(int index, tString& name) {
    return item(m_devices, index, name);
}
int tRASLocal::GetConnection(int index, tString& name) {
    return item(m_connections, index, name);
}
int tRASLocal::GetEntry(int index, tString& name) {
    return item(m_entries, index, name);
}

// --- phone-book entries --------------------------------------------------------------------------

int tRASLocal::SetEntryProperties(const tString& name, const tString&, const tString& deviceName,
                                  const tString& areaCode, const tString& localPhone, const tString&, bool ip,
                                  bool ipx, bool netBeui, bool softwareCompression, bool headerCompression) {
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    platform::RasEntryProperties p;
    p.deviceName = cut(deviceName, MaxDeviceName);
    p.areaCode = cut(areaCode, MaxAreaCode);
    p.localPhoneNumber = cut(localPhone, MaxPhoneNumber);
    p.protocols = (ip ? 4u : 0u) | (ipx ? 2u : 0u) | (netBeui ? 1u : 0u);
    p.options = (softwareCompression ? 0x200u : 0u) + (headerCompression ? 8u : 0u);
    return call(ras->setEntryProperties(cut(name, MaxEntryName), p));
}

int tRASLocal::GetEntryProperties(const tString& name, tString& areaCode, tString& localPhone,
                                  tString& deviceType, tString& deviceName) {
    areaCode = localPhone = deviceType = deviceName = "";
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    platform::RasEntryProperties p;
    const int result = call(ras->getEntryProperties(cut(name, MaxEntryName), &p));
    if (result != RasOk) return result;
    areaCode = cut(p.areaCode, MaxAreaCode).c_str();
    localPhone = cut(p.localPhoneNumber, MaxPhoneNumber).c_str();
    deviceType = cut(p.deviceType, MaxDeviceName).c_str();
    deviceName = cut(p.deviceName, MaxDeviceName).c_str();
    return RasOk;
}

int tRASLocal::SetEntryDialParams(const tString& name, const tString& phone, const tString& user,
                                  const tString& password) {
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    platform::RasDialParams p;
    p.entry = cut(name, MaxEntryName);
    p.phoneNumber = cut(phone, MaxPhoneNumber);
    p.userName = cut(user, MaxUserName);
    p.password = cut(password, MaxPassword);
    return call(ras->setDialParams(p, false));
}

int tRASLocal::GetEntryDialParams(const tString& name, tString& user, tString& second) {
    user = second = "";
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    platform::RasDialParams p;
    const int result = call(ras->getDialParams(cut(name, MaxEntryName), &p));
    if (result == RasOk) user = cut(p.userName, MaxUserName).c_str();
    return result;
}

int tRASLocal::ClearEntryPassword(const tString& name) {
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    platform::RasDialParams p;
    p.entry = cut(name, MaxEntryName);
    return call(ras->setDialParams(p, true));
}

int tRASLocal::DoesEntryExist(const tString& name) {
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    platform::RasEntryProperties p;
    const unsigned result = ras->getEntryProperties(cut(name, MaxEntryName), &p);
    m_lastError = result;
    return result == 0 || result == RasService::ErrorBufferTooSmall ? 0 : 1;
}

int tRASLocal::ValidateEntryName(const tString& name) {
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    return call(ras->validateEntryName(cut(name, MaxEntryName)));
}

int tRASLocal::DeleteEntry(const tString& name) {
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    return call(ras->deleteEntry(cut(name, MaxEntryName)));
}

int tRASLocal::RenameEntry(const tString& name, const tString& newName) {
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    return call(ras->renameEntry(cut(name, MaxEntryName), cut(newName, MaxEntryName)));
}

int tRASLocal::GetEntryPhoneNumber(const tString& name, tString& localPhone, tString& areaCode) {
    localPhone = areaCode = "";
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    platform::RasEntryProperties p;
    int result = call(ras->getEntryProperties(cut(name, MaxEntryName), &p));
    if (result != RasOk) return result;
    result = intoBuffer(p.localPhoneNumber, TextBuffer, localPhone);
    if (result != RasOk) return result;
    return intoBuffer(p.areaCode, TextBuffer, areaCode);
}

int tRASLocal::GetEntryUserName(const tString& name, tString& user) {
    user = "";
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    platform::RasDialParams p;
    const int result = call(ras->getDialParams(cut(name, MaxEntryName), &p));
    return result != RasOk ? result : intoBuffer(p.userName, TextBuffer, user);
}

int tRASLocal::GetEntryPassword(const tString& name, tString& password) {
    password = "";
    RasService* ras = service();
    if (!ras) return RasNoLibrary;
    platform::RasDialParams p;
    const int result = call(ras->getDialParams(cut(name, MaxEntryName), &p));
    return result != RasOk ? result : intoBuffer(p.password, TextBuffer, password);
}

double tRASLocal::GetLastRasError() {
    return static_cast<double>(m_lastError);
}
