#pragma once
// Reader SDK of the fingerprint library: capture calls (FT_) and template
// database calls (DB_). Every call returns 0 on success.
//
// The calls work on a reader driver (sdk/ReaderDriver.h). The one driver built
// here is the simulated reader (sdk/SimReader.h): a folder stands for the
// reader, attached while it exists, and an image put into it is a finger on
// the sensor. The folder comes from the environment variable
// SOLVANE_FINGER_READER_DIR, read when the SDK is first used. Tests also set
// it with fingersdk::sim::AttachReader / RemoveReader.
//
// FT_init/FT_terminate and DB_init/DB_terminate are reference-counted: each
// init needs its own terminate, and the SDK stays usable until the last one.
#include <cstddef>
#include <cstdint>

#define FINGERSDK_API __attribute__((visibility("default")))

extern "C" {

typedef int32_t FT_RETCODE;

enum : FT_RETCODE {
    FT_OK = 0,
    FT_ERR_NOT_INITIALISED = 1,
    FT_ERR_INVALID_ARGUMENT = 2,
    FT_ERR_NO_DEVICE = 3,
    FT_ERR_NOT_CONNECTED = 4,
    FT_ERR_BUSY = 5,
    FT_ERR_NO_MEMORY = 6,
    FT_ERR_IO = 7,
};

// Feature kinds for FT_getFeaturesLen / FT_register / FT_acquireFeatures.
enum : int32_t { FT_REGISTRATION_FEATURES = 1, FT_VERIFICATION_FEATURES = 2 };

// Result byte of FT_register and the values of FT_acquireFeatures.
enum : uint8_t {
    FT_CAPTURE_OK = 0,
    FT_CAPTURE_CANCELLED = 1,    // the UI link answered false
    FT_CAPTURE_READER_GONE = 2,  // the reader was removed during the capture
    FT_CAPTURE_BAD_SAMPLE = 3,   // the reader could not take the finger
    FT_CAPTURE_MISMATCH = 4,     // enrolment samples of different fingers
    FT_CAPTURE_SETUP = 5,        // no link, wrong buffer or length
};

// User-interface message codes sent through the UI link during a capture.
enum : int32_t {
    FT_UI_PLACE_FINGER = 0,  // prompt: put the finger on the sensor
    FT_UI_WAITING = 1,       // sent periodically while waiting; ignore
    FT_UI_FINGER_TOUCHED = 2,
    FT_UI_FINGER_LIFTED = 3,
    FT_UI_LIFT_FINGER = 4,      // prompt: lift the finger for the next sample
    FT_UI_IMAGE_READY = 5,      // a new image is in the link's image buffer
    FT_UI_SAMPLE_REJECTED = 6,  // argument: FT_CAPTURE_* reason
    FT_UI_SAMPLE_QUALITY = 7,   // one sample read; argument: quality code 0..4
};

// Quality codes carried by FT_UI_SAMPLE_QUALITY.
enum : int32_t {
    FT_QUALITY_GOOD = 0,
    FT_QUALITY_FEW_MINUTIAE = 1,
    FT_QUALITY_NO_CORE = 2,
    FT_QUALITY_UNDETERMINED = 3,
    FT_QUALITY_SMALL_AREA = 4,
};

// Fixed lengths of our templates and features, in bytes.
enum : int32_t { FT_TEMPLATE_LENGTH = 528, FT_FEATURES_LENGTH = 272 };
// Samples read for one enrolment.
enum : int32_t { FT_ENROLMENT_SAMPLES = 4 };

typedef struct FtContext* FT_HANDLE;

// Device record filled by FT_getDeviceList. Callers that only know the
// offsets (8/12 device id, 160/164 image size, 168 sensor kind) read those.
struct FT_DEVICE_RECORD {
    uint32_t recordSize;    // 0
    uint32_t flags;         // 4
    uint32_t deviceIdLow;   // 8
    uint32_t deviceIdHigh;  // 12
    char16_t name[64];      // 16
    uint32_t vendorId;      // 144
    uint32_t productId;     // 148
    uint32_t serial[2];     // 152
    int32_t imageRows;      // 160: first dimension of the sensor image
    int32_t imageColumns;   // 164: second dimension
    uint8_t sensorKind;     // 168
    uint8_t reserved[7];
};

struct FT_UI_MESSAGE {
    int32_t code;
    int32_t argument;
};
// Answering false ends the running FT_register / FT_acquireFeatures.
typedef bool (*FT_UI_MESSAGE_CALLBACK)(const FT_UI_MESSAGE* message, void* object);
// Where the SDK writes the sensor image: rows*columns bytes, one line of
// `rows` bytes per picture column, byte r = r rows above the bottom. Null: skip.
typedef uint8_t* (*FT_IMAGE_BUFFER_CALLBACK)(int32_t unused, void* object);
typedef int32_t (*FT_UI_AUX_CALLBACK)(int32_t unused, void* object);

// reserved256, uiParam and reserved0 are kept with the link; the simulated
// reader does not use them.
struct FT_UI_LINK {
    FT_UI_MESSAGE_CALLBACK messageCallback;
    FT_IMAGE_BUFFER_CALLBACK imageBufferCallback;
    FT_UI_AUX_CALLBACK auxCallback;
    int32_t imageRows;
    int32_t imageColumns;
    uint8_t sensorKind;
    int32_t reserved256;
    int32_t uiParam;
    int32_t reserved0;
};

// Plug-and-play event: 0 a reader was attached, 1 removed.
struct FT_PNP_EVENT {
    uint8_t event;
    uint8_t reserved[3];
    uint32_t deviceIdLow;
    uint32_t deviceIdHigh;
};
enum : uint8_t { FT_PNP_ATTACHED = 0, FT_PNP_REMOVED = 1 };
typedef void (*FT_PNP_CALLBACK)(const FT_PNP_EVENT* event, void* object);

FINGERSDK_API FT_RETCODE FT_init();
FINGERSDK_API void FT_terminate();
FINGERSDK_API FT_RETCODE FT_createContext(FT_HANDLE* context);
FINGERSDK_API FT_RETCODE FT_closeContext(FT_HANDLE context);
FINGERSDK_API FT_RETCODE FT_getNumDevices(int32_t* count);
FINGERSDK_API FT_RETCODE FT_getDeviceList(int32_t maxRecords, FT_DEVICE_RECORD* records);
FINGERSDK_API FT_RETCODE FT_connectDevice(FT_HANDLE context, uint32_t idLow, uint32_t idHigh,
                                          int32_t flags);
FINGERSDK_API FT_RETCODE FT_disconnectDevice(FT_HANDLE context);
FINGERSDK_API FT_RETCODE FT_setupUIlink(FT_HANDLE context, const FT_UI_LINK* link, void* object);
// Registers callback for object. A null callback removes the object's
// registration and returns only after a call to it already under way ended
// (unless made from inside that call).
FINGERSDK_API FT_RETCODE FT_setupPlugAndPlayMonitor(FT_PNP_CALLBACK callback, void* object);
FINGERSDK_API FT_RETCODE FT_getFeaturesLen(int32_t kind, int32_t reserved, int32_t* length,
                                           int32_t* minimumLength);
FINGERSDK_API FT_RETCODE FT_flushFpImages(FT_HANDLE context);
// Blocks until FT_ENROLMENT_SAMPLES samples of one finger were read, the
// capture failed or the UI link answered false; result: FT_CAPTURE_*.
FINGERSDK_API FT_RETCODE FT_register(FT_HANDLE context, int32_t kind, int32_t length,
                                     uint8_t* templateOut, int32_t reserved, uint8_t* result);
// Blocks for one sample; a, b, c are all 0 when the features are usable.
FINGERSDK_API FT_RETCODE FT_acquireFeatures(FT_HANDLE context, int32_t kind, int32_t length,
                                            uint8_t* featuresOut, uint8_t* a, uint8_t* b,
                                            uint8_t* c);

// ---- Template database ----

typedef int32_t DB_RETCODE;
enum : DB_RETCODE {
    DB_OK = 0,
    DB_ERR_NOT_INITIALISED = 1,
    DB_ERR_INVALID_ARGUMENT = 2,
    DB_ERR_NOT_FOUND = 3,  // no such database files
    DB_ERR_DAMAGED = 4,    // files exist but do not read back
    DB_ERR_IO = 5,
    DB_ERR_NO_MORE_USERS = 258,
    DB_ERR_NO_SUCH_USER = 259,
};
// Match kind of DB_authenticate.
enum : uint8_t { DB_MATCH_NONE = 0, DB_MATCH_WEAK = 1, DB_MATCH_FINGER = 2 };
// Longest user name, in UTF-16 units; DB_readUserData's buffer holds it and NUL.
enum : int32_t { DB_USER_NAME_UNITS = 33 };

typedef struct DbDatabase* DB_HANDLE;

FINGERSDK_API DB_RETCODE DB_init();
FINGERSDK_API void DB_terminate();
// Files: directory + name + ".fpu" (users) and ".fpr" (templates), readable
// by their owner only. directory ends with a separator ('\\' or '/').
FINGERSDK_API DB_RETCODE DB_createDBA(const char* directory, const char* name, int32_t r1,
                                      int32_t r2, int32_t r3, int32_t r4, int32_t r5,
                                      int32_t templateLength, int32_t r6, DB_HANDLE* handle);
FINGERSDK_API DB_RETCODE DB_openDBA(const char* directory, const char* name, int32_t r1, int32_t r2,
                                    int32_t r3, DB_HANDLE* handle);
FINGERSDK_API DB_RETCODE DB_deleteDBA(const char* directory, const char* name);
FINGERSDK_API DB_RETCODE DB_saveDB(DB_HANDLE handle);
FINGERSDK_API DB_RETCODE DB_closeDB(DB_HANDLE handle);
FINGERSDK_API DB_RETCODE DB_getUserId(DB_HANDLE handle, const char16_t* name, int32_t reserved,
                                      uint32_t* user);
FINGERSDK_API DB_RETCODE DB_newUser(DB_HANDLE handle, int32_t r1, int32_t r2, const char16_t* name,
                                    int32_t r3, const char16_t* secondName, int32_t r4, int32_t r5,
                                    uint32_t* user, int32_t r6, int32_t r7);
FINGERSDK_API DB_RETCODE DB_addFinger(DB_HANDLE handle, uint32_t user, int32_t reserved,
                                      int32_t finger, const uint8_t* templateData);
FINGERSDK_API DB_RETCODE DB_topUser(DB_HANDLE handle, uint32_t* first);
FINGERSDK_API DB_RETCODE DB_nextUser(DB_HANDLE handle, uint32_t user, uint32_t* next, int32_t r1,
                                     int32_t r2, int32_t r3, int32_t r4, int32_t r5);
FINGERSDK_API DB_RETCODE DB_authenticate(DB_HANDLE handle, uint32_t user, int32_t r1, int32_t level,
                                         const uint8_t* features, int32_t r2, int32_t r3,
                                         int32_t r4, uint8_t* matchKind, int32_t r5,
                                         int32_t* matched);
FINGERSDK_API DB_RETCODE DB_readUserData(DB_HANDLE handle, uint32_t user, char16_t* name,
                                         int32_t r1, int32_t r2, int32_t r3, int32_t r4);

}  // extern "C"
