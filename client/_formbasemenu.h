#pragma once
// The client's menu base: the shared menu behaviour on the client's form base.
#include "client/_formbase.h"
#include "client/components/_formbasemenu.h"

namespace client {

class TFormBaseMenu : public TFormBaseMenuOf<TFormBase> {
    Q_OBJECT
public:
    explicit TFormBaseMenu(QWidget* owner) : TFormBaseMenuOf<TFormBase>(owner) {}
};

}  // namespace client
