#include "manager/shell/Storequestion.h"

#include <QComboBox>
#include <QWidget>
#include <vector>

#include "manager/shell/_datamodulemsg.h"
#include "platform/MessageBox.h"
#include "platform/TextLimit.h"

namespace manager {

namespace {

// The item a stored value outside the choices was given, and the field's name on its combo.
constexpr int kStoredChoiceRole = Qt::UserRole + 7;
constexpr char kStoredChoiceName[] = "solvaneStoredChoiceName";

// The combos of holder now showing a stored value outside their choices, in reading order.
std::vector<QComboBox*> StoredChoicesShown(const QWidget* holder) {
    std::vector<QWidget*> found;
    for (QComboBox* c : holder->findChildren<QComboBox*>())
        if (c->isEnabled() && c->currentIndex() >= 0 &&
            c->itemData(c->currentIndex(), kStoredChoiceRole).toBool())
            found.push_back(c);
    std::vector<QComboBox*> out;
    for (QWidget* w : platform::InReadingOrder(holder, found))
        out.push_back(static_cast<QComboBox*>(w));
    return out;
}

}  // namespace

void SelectStoredChoice(QComboBox* combo, int value, const QString& text, const QString& name) {
    combo->addItem(text, value);
    combo->setItemData(combo->count() - 1, true, kStoredChoiceRole);
    combo->setProperty(kStoredChoiceName, name);
    combo->setCurrentIndex(combo->count() - 1);
}

bool StoreQuestionNames(const QWidget* holder) {
    return !platform::FieldsOverLimit(holder).empty() || !StoredChoicesShown(holder).empty();
}

std::string StoreQuestion(const QWidget* holder, std::string_view id) {
    std::string text = Msg().MessageText(id);
    QString lines;
    for (QWidget* w : platform::FieldsOverLimit(holder))
        lines += QStringLiteral("\n・") +
                 platform::OverLimitLine(platform::FieldText(w), *platform::FieldLimit(w));
    if (!lines.isEmpty())
        text +=
            "\n\n次の項目は上限を超えています。「はい」を選ぶと、表示のとおり全部を登録します"
            "（切り詰めません）。" +
            lines.toStdString() + "\n\n上限までに直すときは「いいえ」を選んでください。";
    QString stored;
    for (QComboBox* c : StoredChoicesShown(holder))
        stored += QStringLiteral("\n・「%1」の登録値 %2")
                      .arg(c->property(kStoredChoiceName).toString(),
                           QString::number(c->currentData().toInt()));
    if (!stored.isEmpty())
        text +=
            "\n\n次の項目の登録値は今の選択肢にありません。「はい」を選ぶと、登録値のまま登録"
            "します。" +
            stored.toStdString() + "\n\n選択肢から選び直すときは「いいえ」を選んでください。";
    return text;
}

int AskToStore(QWidget* holder, std::string_view id) {
    return platform::ShowMessageBox(holder, QString::fromStdString(StoreQuestion(holder, id)),
                                    QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Question,
                                    platform::MsgButtons::YesNo) == platform::MsgResult::Yes
               ? mrYes
               : mrNo;
}

}  // namespace manager
