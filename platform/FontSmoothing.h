#pragma once
// Holders that record a desktop setting and restore it. On Linux the desktop
// setting is not ours to change, so they only record.
namespace platform {

class FontSmoothingHolder {
public:
    ~FontSmoothingHolder() { Restore(); }
    bool Enable();   // true: smoothing is on (it always is here)
    void Restore();  // puts back what Enable changed (nothing here)
    bool Changed() const { return changed_; }

private:
    bool recorded_ = false;
    bool changed_ = false;
};

}  // namespace platform
