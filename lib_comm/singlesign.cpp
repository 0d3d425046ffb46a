#include "lib_comm/singlesign.h"

#include "lib_base/appseam.h"
#include "lib_base/qtext.h"
#include "platform/dynlib.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int BufferSize = 1024;
constexpr unsigned char AppModeFlag = 0x80; // second flags byte

using GetComputerNameFn = int (*)(char*);

// A library that answered stays loaded for the life of the process (it may keep state or threads
// of its own); loading it again later finds the same mapping.
void keepLoaded(std::unique_ptr<platform::DynamicLibrary> lib) {
    static std::mutex lock;
    static std::vector<std::unique_ptr<platform::DynamicLibrary>> kept;
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& k : kept)
        if (k->path() == lib->path()) return;
    kept.push_back(std::move(lib));
}

} // namespace

QString singleSignNameFrom(const std::string& library) {
    auto lib = std::make_unique<platform::DynamicLibrary>();
    if (!lib->load(library)) return QString();
    auto call = reinterpret_cast<GetComputerNameFn>(lib->symbol("SSGetComputerName"));
    if (!call) return QString();
    keepLoaded(std::move(lib));

    // One byte more than the library is told of, always zero: the text ends inside the buffer
    // whatever the library writes.
    char buffer[BufferSize + 1];
    std::memset(buffer, 0, sizeof buffer);
    const int reported = call(buffer);
    if (reported <= 0) return QString();
    // The name is cut to the reported count, and never reaches past what the library wrote.
    const int written = static_cast<int>(::strnlen(buffer, BufferSize));
    const int length = reported < written ? reported : written;
    return toQString(buffer, length);
}

QString singleSignName() {
    const TApplicationSeam* app = appSeam();
    if (app && (app->brandFlags() & AppModeFlag)) {
        const std::string folder = platform::applicationFolder();
        if (folder.empty()) return QString();
        QString name = singleSignNameFrom(folder + "libsinglesign.so");
        if (name.isEmpty()) name = singleSignNameFrom(folder + "singlesign.so");
        return name;
    }
    return singleSignNameFrom("singlesign");
}
