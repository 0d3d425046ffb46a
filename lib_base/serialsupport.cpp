#include "lib_base/serialsupport.h"

#include "lib_base/assertion.h"
#include "lib_base/stringlist.h"
#include "platform/dynlib.h"

#include <cstring>

SerialSupportLibrary::SerialSupportLibrary(std::string name)
    : name_(std::move(name)), library_(std::make_unique<platform::DynamicLibrary>()) {}

SerialSupportLibrary::~SerialSupportLibrary() = default;

bool SerialSupportLibrary::isLoaded() const { return library_->isLoaded() && doIt_; }

bool SerialSupportLibrary::load() {
    if (isLoaded()) return true;
    if (!library_->load(name_)) return false;
    doIt_ = reinterpret_cast<SerialSupportDoIt>(library_->symbol("serialsupportdoit"));
    addInputParam_ = reinterpret_cast<SerialSupportAddInputParam>(library_->symbol("serialsupportaddinputparam"));
    getOutputParam_ = reinterpret_cast<SerialSupportGetOutputParam>(library_->symbol("serialsupportgetoutputparam"));
    int missing = !doIt_ ? 1 : !addInputParam_ ? 2 : !getOutputParam_ ? 3 : 0;
    if (missing) {
        // Keep no half-resolved library: the next load must check again, not call a null entry.
        doIt_ = nullptr;
        addInputParam_ = nullptr;
        getOutputParam_ = nullptr;
        library_->unload();
        std::string text = "Error in serial comunication (" + std::to_string(missing) + "). Invalid library version.";
        throw TRemoteException(text.c_str());
    }
    return true;
}

bool SerialSupportLibrary::call(int procedure, const char* input, int inputSize, tStringList& output) {
    int step = 0;
    if (!load()) return false;
    try {
        step = 2;
        if (input && inputSize > 0) addInputParam_(input, inputSize);
        step = 3;
        doIt_(procedure);
        step = 4;
        // One byte more than the library may write, so that a line without terminator ends here.
        char buffer[kOutputBufferSize + 1];
        for (;;) {
            std::memset(buffer, 0, sizeof buffer);
            int more = getOutputParam_(buffer);
            if (more < 0) break;
            output.Add(buffer);
            if (more == 0) break;
        }
    } catch (...) {
        std::string text = "Error in serial comunication, procedure " + std::to_string(procedure) + ", step " +
                           std::to_string(step) + ".";
        throw TRemoteException(text.c_str());
    }
    return true;
}
