#pragma once
// A file of mode 0 read as any account meets it, also when the tests run as root.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Root reads a file of mode 0 anyway; with these two lowered on the thread
// that runs HOLM it meets the refusal any other account meets.
class WithoutReadOverride {
public:
    WithoutReadOverride() {
        if (geteuid() != 0) return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutReadOverride() {
        if (lowered_) syscall(SYS_capset, &header_, saved_);
    }
    bool Ok() const { return geteuid() != 0 || lowered_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};
