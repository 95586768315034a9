#pragma once
// Holder of the system font-smoothing setting for the life of the process.
#include <cstdint>
#include <functional>

namespace client {

class CSystemParamInfo {
public:
    CSystemParamInfo() = default;
    ~CSystemParamInfo() { Restore(); }
    CSystemParamInfo(const CSystemParamInfo&) = delete;
    CSystemParamInfo& operator=(const CSystemParamInfo&) = delete;

    bool SetFontSmoothing(int value);
    void Restore();

    int32_t Changed = 0;
    int32_t OldValue = 0;

    // The desktop setting behind the holder; tests replace it. The default
    // reports smoothing on and changes nothing: the desktop owns it here.
    struct Access {
        std::function<bool(int& value)> get;
        std::function<bool(int value)> set;
    };
    static void SetAccess(Access access);  // empty functions = default
};

}  // namespace client
