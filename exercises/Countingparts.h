#pragma once
// The counting and arithmetic screens build their controls with the kit's
// page builders; their pictures live in this library's resources.
#include <QFont>

#include "exercises/kit/Pagebuilders.h"

namespace client::counting {

using exercises::kit::MakeAnswerEdit;
using exercises::kit::MakeButton;
using exercises::kit::MakeLabel;
using exercises::kit::MakePanel;
using exercises::kit::MakeQuestionPanel;
inline QFont Font(int px, bool bold = false) { return exercises::kit::PageFont(px, bold); }

// Loads the pictures of these screens once (they live in a static library).
void InitCountingResources();

}  // namespace client::counting
