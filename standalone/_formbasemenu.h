#pragma once
// The stand-alone trainer's menu base: the shared menu behaviour on its own form base.
#include "client/components/_formbasemenu.h"
#include "standalone/_formbase.h"

namespace holm {

class TFormBaseMenu : public client::TFormBaseMenuOf<TFormBase> {
    Q_OBJECT
public:
    explicit TFormBaseMenu(QWidget* owner) : client::TFormBaseMenuOf<TFormBase>(owner) {}
};

}  // namespace holm
