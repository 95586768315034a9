#pragma once
// Records the display orientation and restores it; on Linux this never
// rotates the screen.
namespace platform {

enum class Orientation { Landscape, Portrait, LandscapeFlipped, PortraitFlipped };

class DisplayRotationHolder {
public:
    ~DisplayRotationHolder() { Restore(); }
    Orientation Current() const;
    bool Rotate(Orientation to);  // false: rotation not available here
    void Restore();
    bool Changed() const { return changed_; }

private:
    bool changed_ = false;
    Orientation saved_ = Orientation::Landscape;
};

}  // namespace platform
