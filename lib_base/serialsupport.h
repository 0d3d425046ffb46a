#pragma once
// The serial-port support library: an external library that runs numbered procedures for the
// server. It exports three C entry points (see the types below); the procedures and their
// parameters are the server's business. The application owns one SerialSupportLibrary.
#include <memory>
#include <string>

class tStringList;
namespace platform {
class DynamicLibrary;
}

// The entry points, by their exported names.
extern "C" {
// "serialsupportdoit": runs the procedure of that number.
typedef int (*SerialSupportDoIt)(int procedure);
// "serialsupportaddinputparam": hands over the input parameters (size bytes).
typedef int (*SerialSupportAddInputParam)(const char* input, int size);
// "serialsupportgetoutputparam": writes the next output line into a 1024-byte buffer; negative
// when there is none, 0 for the last line, positive while more follow.
typedef int (*SerialSupportGetOutputParam)(char* buffer);
}

class SerialSupportLibrary {
public:
    static constexpr int kOutputBufferSize = 1024;

    // `name` is looked up as platform/dynlib.h describes ("vurur32ore": libvurur32ore.so or
    // vurur32ore.so in the application folder, then the normal search).
    explicit SerialSupportLibrary(std::string name = "vurur32ore");
    ~SerialSupportLibrary();
    SerialSupportLibrary(const SerialSupportLibrary&) = delete;
    SerialSupportLibrary& operator=(const SerialSupportLibrary&) = delete;

    // True at once when already loaded; false when the library cannot be loaded. A library
    // without one of the entry points throws TRemoteException "Error in serial comunication (N).
    // Invalid library version." (N: 1 doit, 2 addinputparam, 3 getoutputparam) and is unloaded
    // again, so a later call tries afresh.
    bool load();

    // Loads the library, hands over the input (when given with a size above 0), runs the
    // procedure and appends every output line to `output`. False when the library cannot be
    // loaded. An exception raised inside the library becomes TRemoteException "Error in serial
    // comunication, procedure <procedure>, step <2 input, 3 procedure, 4 output>."
    bool call(int procedure, const char* input, int inputSize, tStringList& output);

    bool isLoaded() const;

private:
    std::string name_;
    std::unique_ptr<platform::DynamicLibrary> library_;
    SerialSupportDoIt doIt_ = nullptr;
    SerialSupportAddInputParam addInputParam_ = nullptr;
    SerialSupportGetOutputParam getOutputParam_ = nullptr;
};
