#pragma once
// What the capture calls need of a reader. The simulated reader is one such
// driver; a driver for real hardware would implement the same.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fingersdk {

struct DeviceInfo {
    uint32_t idLow = 0;
    uint32_t idHigh = 0;
    int32_t rows = 0;     // picture height
    int32_t columns = 0;  // picture width
    uint8_t sensorKind = 0;
    std::u16string name;
};

struct Sample {
    int32_t quality = 0;
    uint8_t failure = 0;           // FT_CAPTURE_* when the reader could not take it
    std::vector<uint8_t> picture;  // rows x columns grey levels, top row first
};

enum class SampleWait { Sample, Timeout, Gone };

class IReaderDriver {
public:
    virtual ~IReaderDriver() = default;
    virtual int DeviceCount() = 0;
    virtual bool Device(int index, DeviceInfo& out) = 0;
    // A capture begins waiting for fingers: those put down before now are not
    // its own. Returns the capture's number for NextSample and EndCapture.
    virtual uint64_t BeginCapture() = 0;
    virtual void EndCapture(uint64_t capture) = 0;
    // Waits up to `timeout` for the next finger meant for that capture.
    virtual SampleWait NextSample(uint64_t capture, const DeviceInfo& device,
                                  std::chrono::milliseconds timeout, Sample& out) = 0;
    // Called by the driver on any thread when a reader comes or goes
    // (event FT_PNP_ATTACHED / FT_PNP_REMOVED).
    using PnpSink = std::function<void(uint8_t event, uint32_t idLow, uint32_t idHigh)>;
    virtual void SetPnpSink(PnpSink sink) = 0;
};

// The driver the FT_ calls use.
IReaderDriver& ActiveDriver();

}  // namespace fingersdk
