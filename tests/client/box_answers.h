#pragma once
// Answers every box through the one box's seam while alive, so a test can act
// while a box asks (let go of a file, look at the screen behind it).
#include <functional>

#include "platform/MessageBox.h"

namespace clienttest {

class ScopedBoxAnswers {
public:
    using Answer = std::function<platform::MsgResult(const QString& text, platform::MsgButtons)>;
    explicit ScopedBoxAnswers(Answer answer) {
        platform::SetMessageBoxHandler(
            [answer](const QString& text, const QString&, platform::MsgIcon,
                     platform::MsgButtons buttons) { return answer(text, buttons); });
    }
    ~ScopedBoxAnswers() { platform::SetMessageBoxHandler({}); }
    ScopedBoxAnswers(const ScopedBoxAnswers&) = delete;
    ScopedBoxAnswers& operator=(const ScopedBoxAnswers&) = delete;
};

}  // namespace clienttest
