#pragma once
// A level drawn as a row of segments running from green to red.
#include <cstdint>

#include "client/components/Image.h"

namespace client {

class TLevelImage : public TImage {
    Q_OBJECT
public:
    explicit TLevelImage(QWidget* owner = nullptr, const QString& name = QString());
    void DrawLevel(int level, int max);

    static constexpr int GaugeColorCount = 17;
    static const uint32_t GaugeColors[GaugeColorCount];
    static constexpr uint32_t EmptyColor = 0x222222;
    static constexpr uint32_t OutlineColor = 0x808080;
    // Gauge colour number of filled segment i of a gauge of max segments.
    static int GaugeColorIndex(int i, int max);
};

}  // namespace client
