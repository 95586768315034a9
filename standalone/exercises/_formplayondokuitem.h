#pragma once
// Proverbs and four-character idioms on the stand-alone trainer: the shared
// pages over the host's store; no positions and no results are kept.
#include "exercises/pages/Ondokupages.h"
#include "standalone/_formbaseplay.h"

namespace client {
class CDBOndokuKotowaza;
class CDBOndokuYojijyukugo;
}  // namespace client

namespace holm {

class TFormPlayOndokuItem : public TFormBasePlay, public exercises::TOndokuItemPages {
    Q_OBJECT
public:
    TFormPlayOndokuItem(QWidget* owner, exercises::OndokuItemKind kind);

    void BeginPlay() override;
};

class TFormPlayOndokuKotowaza : public TFormPlayOndokuItem {
    Q_OBJECT
public:
    explicit TFormPlayOndokuKotowaza(QWidget* owner);
    static void Register();

    void AttachStore(CDBMain* store) override;
    // The host owns the store.
    void SetContentStore(client::CDBOndokuKotowaza* store);
};

class TFormPlayOndokuYojijyukugo : public TFormPlayOndokuItem {
    Q_OBJECT
public:
    explicit TFormPlayOndokuYojijyukugo(QWidget* owner);
    static void Register();

    void AttachStore(CDBMain* store) override;
    void SetContentStore(client::CDBOndokuYojijyukugo* store);
};

}  // namespace holm
