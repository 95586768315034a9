#pragma once
// Every kind of box the one box makes, for the checks that go over them all.
#include "platform/MessageBox.h"

namespace platform {

inline constexpr MsgIcon EveryMsgIcon[] = {MsgIcon::None, MsgIcon::Information, MsgIcon::Warning,
                                           MsgIcon::Error, MsgIcon::Question};
inline constexpr MsgButtons EveryMsgButtons[] = {MsgButtons::Ok, MsgButtons::OkCancel,
                                                 MsgButtons::YesNo, MsgButtons::YesNoCancel};

}  // namespace platform
