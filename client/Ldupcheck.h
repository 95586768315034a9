#pragma once
// Holder of the single-instance lock shared by the client and the
// stand-alone trainer.
#include <memory>
#include <string>

#include "platform/NamedMutex.h"

namespace client {

constexpr const char* ClientMutexName = "Tessaly Solvane";

class LDupCheck {
public:
    LDupCheck() = default;
    ~LDupCheck() { Close(); }
    LDupCheck(const LDupCheck&) = delete;
    LDupCheck& operator=(const LDupCheck&) = delete;

    // False when another process holds the name or the lock can't be made;
    // Refusal() then says which.
    bool Create(const std::string& name);
    const std::string& Refusal() const { return refusal_; }
    bool IsHeld() const { return mutex_ && mutex_->IsHeld(); }
    void Close();

private:
    std::unique_ptr<platform::NamedMutex> mutex_;
    std::string refusal_;
};

}  // namespace client
