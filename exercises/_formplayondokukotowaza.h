#pragma once
// ことわざ on the client.
#include "exercises/_formplayondokuitem.h"

namespace client {

class TFormPlayOndokuKotowaza : public TFormPlayOndokuItem {
    Q_OBJECT
public:
    explicit TFormPlayOndokuKotowaza(QWidget* owner);
    static void Register();
};

}  // namespace client
