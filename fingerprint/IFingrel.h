#pragma once
// Interfaces of the fingerprint library. The slot order of each interface is
// part of the library's boundary: add nothing in between.
#include <cstdint>
#include <vector>

// 40-byte header of a device-independent bitmap.
struct FingrelBitmapHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;  // positive: rows stored bottom-up
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};
static_assert(sizeof(FingrelBitmapHeader) == 40);

// A sensor image: 24-bit pixels (blue, green, red), bottom row first, rows
// without padding. Returned by IFingrel::GetImageBitmap; the caller deletes it.
struct FingrelBitmap {
    FingrelBitmapHeader header;
    std::vector<uint8_t> bits;
};

// Called on the library's threads, never on the caller's GUI thread: post a
// message to the own window and return.
class IFingrelListener {
public:
    virtual void OnPlaceFinger() = 0;                                   // 0
    virtual void OnUiMessage4() = 0;                                    // 1
    virtual void OnImageReady() = 0;                                    // 2
    virtual void OnUiMessage6(int32_t argument) = 0;                    // 3
    virtual void OnSampleCaptured(int32_t quality, int32_t count) = 0;  // 4
    // The buffer belongs to the library until the next Start/StopCapture.
    virtual void OnEnrolResult(int32_t result, const uint8_t* templ, int32_t length) = 0;  // 5
    virtual void OnVerifyResult(int32_t r1, int32_t r2, int32_t r3, const uint8_t* features,
                                int32_t length) = 0;  // 6
    virtual void OnDeviceAttached() = 0;              // 7
    virtual void OnDeviceDetached() = 0;              // 8

protected:
    ~IFingrelListener() = default;
};

class IFingrel {
public:
    virtual bool StartCapture(bool enrol, IFingrelListener* listener, int32_t uiParam) = 0;     // 0
    virtual void StopCapture() = 0;                                                             // 1
    virtual FingrelBitmap* GetImageBitmap(void* ignored, int32_t* width, int32_t* height) = 0;  // 2
    virtual int32_t GetDeviceCount() = 0;                                                       // 3

protected:
    ~IFingrel() = default;
};

class IFingrelDB {
public:
    virtual bool OpenDB(const char* directory, const char* name) = 0;                      // 0
    virtual bool SaveDB() = 0;                                                             // 1
    virtual void CloseDB() = 0;                                                            // 2
    virtual bool RecreateDB() = 0;                                                         // 3
    virtual bool AddUser(const char* name, uint32_t* userId) = 0;                          // 4
    virtual bool AddFinger(uint32_t userId, const uint8_t* templ) = 0;                     // 5
    virtual bool IdentifyUser(const uint8_t* features, int32_t* ignored, char* name) = 0;  // 6
    virtual bool IsOpen() = 0;                                                             // 7

protected:
    ~IFingrelDB() = default;
};
