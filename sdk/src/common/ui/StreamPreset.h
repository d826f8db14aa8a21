#pragma once
// A preset of the cloud preset service that a window can drag out as a file:
// the drag starts its transfer and reads its bytes once they are ready.
//
// The owner decides where the bytes come from; the drag calls every
// operation on the main thread.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vld::socialapi {

class StreamPreset {
public:
    virtual ~StreamPreset() = default;

    virtual std::wstring getFileName() const = 0;
    virtual std::uint64_t getSize() const = 0;

    virtual bool hasStartedTransfer() const = 0;
    virtual void startTransfer() = 0;
    // The transfer was cancelled or failed: no data will come.
    virtual bool hasFailed() const = 0;
    // All of the preset's bytes can be read.
    virtual bool isDataReady() const = 0;
    // Copies up to size bytes from the current read position; 0 at the end.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
    // Called when the drag is cancelled or ends without a drop.
    virtual void abandon() = 0;
};

} // namespace vld::socialapi
