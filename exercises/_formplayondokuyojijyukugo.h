#pragma once
// 四字熟語 on the client.
#include "exercises/_formplayondokuitem.h"

namespace client {

class TFormPlayOndokuYojijyukugo : public TFormPlayOndokuItem {
    Q_OBJECT
public:
    explicit TFormPlayOndokuYojijyukugo(QWidget* owner);
    static void Register();
};

}  // namespace client
