#pragma once
// The template database behind CFingrelDB.
#include <string>

#include "fingerprint/IFingrel.h"
#include "fingerprint/sdk/FingerSdk.h"

namespace fingrel {

// UTF-16 copy of a program text (UTF-8).
class AtoWConverter {
public:
    explicit AtoWConverter(const char* text);
    const char16_t* Get() const { return text_.c_str(); }

private:
    std::u16string text_;
};

// Program text (UTF-8) of a UTF-16 text.
class WtoAConverter {
public:
    explicit WtoAConverter(const char16_t* text);
    const char* Get() const { return text_.c_str(); }

private:
    std::string text_;
};

class CFingerDB final : public IFingrelDB {
public:
    CFingerDB();
    ~CFingerDB();

    bool OpenDB(const char* directory, const char* name) override;
    bool SaveDB() override;
    void CloseDB() override;
    bool RecreateDB() override;
    bool AddUser(const char* name, uint32_t* userId) override;
    bool AddFinger(uint32_t userId, const uint8_t* templ) override;
    bool IdentifyUser(const uint8_t* features, int32_t* ignored, char* name) override;
    bool IsOpen() override { return open_; }

private:
    DB_HANDLE handle_ = nullptr;
    bool open_ = false;
    char directory_[260] = {};
    char name_[260] = {};
};

// Creates every missing directory of `directory` ('\\' or '/' separated).
bool MakeSureDirectoryExists(const std::string& directory);

}  // namespace fingrel
