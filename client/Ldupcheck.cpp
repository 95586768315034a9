#include "client/Ldupcheck.h"

namespace client {

bool LDupCheck::Create(const std::string& name) {
    Close();
    mutex_ = std::make_unique<platform::NamedMutex>(name);
    refusal_.clear();
    if (!mutex_->Acquire()) {
        refusal_ = platform::SecondStartText(*mutex_, "ZENTClient");
        mutex_.reset();
        return false;
    }
    return true;
}

void LDupCheck::Close() {
    if (mutex_) {
        mutex_->Release();
        mutex_.reset();
    }
}

}  // namespace client
