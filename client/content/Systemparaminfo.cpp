#include "client/content/Systemparaminfo.h"

#include "platform/FontSmoothing.h"

namespace client {

namespace {

CSystemParamInfo::Access& CurrentAccess() {
    static CSystemParamInfo::Access access;
    return access;
}

bool GetSmoothing(int& value) {
    if (CurrentAccess().get) return CurrentAccess().get(value);
    platform::FontSmoothingHolder holder;
    value = holder.Enable() ? 1 : 0;
    return true;
}

bool SetSmoothing(int value) {
    if (CurrentAccess().set) return CurrentAccess().set(value);
    return value != 0;  // smoothing stays on; switching it off is not ours to do
}

}  // namespace

void CSystemParamInfo::SetAccess(Access access) { CurrentAccess() = std::move(access); }

bool CSystemParamInfo::SetFontSmoothing(int value) {
    int current = 0;
    const bool read = GetSmoothing(current);
    if (!read || current == value) return read;
    const bool set = SetSmoothing(value);
    if (set && Changed == 0) {
        Changed = 1;
        OldValue = current;
    }
    return set;
}

void CSystemParamInfo::Restore() {
    if (Changed == 1) {
        SetSmoothing(OldValue);
        Changed = 0;
    }
}

}  // namespace client
