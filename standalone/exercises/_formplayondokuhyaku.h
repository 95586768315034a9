#pragma once
// The hundred classical poems on the stand-alone trainer: the shared pages;
// the display mode is remembered, nothing else is kept.
#include "exercises/pages/Ondokupages.h"
#include "standalone/_formbaseplay.h"

namespace client {
class CDBOndokuHyaku;
}

namespace holm {

class TFormPlayOndokuHyaku : public TFormBasePlay, public exercises::TOndokuHyakuPages {
    Q_OBJECT
public:
    explicit TFormPlayOndokuHyaku(QWidget* owner);
    static void Register();

    void BeginPlay() override;
    void AttachStore(CDBMain* store) override;
    // The host owns the store.
    void SetContentStore(client::CDBOndokuHyaku* store);
};

}  // namespace holm
