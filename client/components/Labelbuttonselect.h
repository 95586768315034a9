#pragma once
// Makes a row of label buttons behave like radio buttons.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace client {

class TLabelButton;

class CLabelButtonSelect {
public:
    static constexpr uint32_t SelectedColor = 26333;      // orange
    static constexpr uint32_t UnselectedColor = 8421504;  // grey

    void Add(TLabelButton* button);
    void Select(int n);
    void SetCaptions(const QString& prefix);
    int Count() const { return static_cast<int>(Buttons.size()); }
    TLabelButton* Button(int n) const;  // 1-based; null outside

    std::vector<TLabelButton*> Buttons;  // not owned
    int32_t Selected = 0;                // 1-based, 0 = none
    // Told the new index whenever the selection changes.
    std::function<void(int)> OnSelect;
};

}  // namespace client
