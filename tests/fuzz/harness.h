#pragma once

// What the fuzz targets share: a scratch folder to hold the files a target
// hands to the game, and the libFuzzer entry points, which the plain replay
// driver calls as libFuzzer would.

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace kx::fuzz {

// An empty folder as the current folder for the life of the object; the
// folder before comes back afterwards, so that the fuzzer's own relative
// paths stay valid. The folder itself (in memory under /dev/shm when there
// is one) is made once and removed when the process ends.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    int previous_;
};

// Writes a file of the scratch folder.
void PutFile(const std::string& name, const uint8_t* data, size_t size);

// Points every COM port at a path that does not exist, so that a linked
// match opens no real device and waits for nothing.
void DisconnectComPorts();

}  // namespace kx::fuzz
