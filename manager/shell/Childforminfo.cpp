#include "manager/shell/Childforminfo.h"

#include <map>

#include "manager/shell/_formbase.h"
#include "manager/shell/_formwelcome.h"

namespace manager {
namespace {
std::map<int, ChildFormFactory>& Factories() {
    static std::map<int, ChildFormFactory> f;
    return f;
}
}  // namespace

void RegisterChildForm(int kind, ChildFormFactory factory) {
    Factories()[kind] = std::move(factory);
}

QString ChildFormCaption(int kind) {
    switch (kind) {
        case cfkAdminSetup:
            return QStringLiteral("管理者登録");
        case cfkUserSetup:
            return QStringLiteral("ユーザ登録");
        case cfkKarte:
            return QStringLiteral("カルテ");
        case cfkTraining:
            return QStringLiteral("トレーニング管理");
        case cfkReadingText:
            return QStringLiteral("文章登録");
        case cfkOption:
            return QStringLiteral("環境設定");
        case cfkExchange:
            return QStringLiteral("データ移行");
        case cfkTablet:
            return QStringLiteral("タブレット取込");
        default:
            return {};
    }
}

TFormBase* CreateChildForm(QWidget* owner, int kind, IMainForm* mainForm) {
    if (kind == cfkWelcome) return new TFormWelcome(owner);
    if (kind < cfkWelcome || kind > cfkTablet) return nullptr;
    auto it = Factories().find(kind);
    if (it == Factories().end() || !it->second) return nullptr;
    // the IMainForm goes only to the user screen's kinds
    IMainForm* passed = (kind >= cfkAdminSetup && kind <= cfkKarte) ? mainForm : nullptr;
    const QString caption = ChildFormCaption(kind);
    TFormBase* form = it->second(owner, passed, caption);
    if (form && !caption.isEmpty() && form->Caption() != caption) form->SetCaption(caption);
    return form;
}

std::vector<int> ChildFormKinds() {
    std::vector<int> out{cfkWelcome};
    for (const auto& [kind, factory] : Factories())
        if (factory && kind > cfkWelcome && kind <= cfkTablet) out.push_back(kind);
    return out;
}

}  // namespace manager
