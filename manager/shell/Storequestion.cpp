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

namespace {

// The lines that name what a save or a keep takes as it is shown: fields over their limit and
// stored values outside today's choices. verb is what「はい」does with them.
std::string NamedValues(const QWidget* holder, const char* verb) {
    std::string text;
    QString lines;
    for (QWidget* w : platform::FieldsOverLimit(holder))
        lines += QStringLiteral("\n・") +
                 platform::OverLimitLine(platform::FieldText(w), *platform::FieldLimit(w));
    if (!lines.isEmpty())
        text +=
            std::string("\n\n次の項目は上限を超えています。「はい」を選ぶと、表示のとおり全部を") +
            verb + "（切り詰めません）。" + lines.toStdString() +
            "\n\n上限までに直すときは「いいえ」を選んでください。";
    QString stored;
    for (QComboBox* c : StoredChoicesShown(holder))
        stored += QStringLiteral("\n・「%1」の登録値 %2")
                      .arg(c->property(kStoredChoiceName).toString(),
                           QString::number(c->currentData().toInt()));
    if (!stored.isEmpty())
        text +=
            std::string(
                "\n\n次の項目の登録値は今の選択肢にありません。「はい」を選ぶと、登録値のまま") +
            verb + "。" + stored.toStdString() +
            "\n\n選択肢から選び直すときは「いいえ」を選んでください。";
    return text;
}

int AskYesNo(QWidget* holder, const std::string& text) {
    return platform::ShowMessageBox(holder, QString::fromStdString(text),
                                    QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Question,
                                    platform::MsgButtons::YesNo) == platform::MsgResult::Yes
               ? mrYes
               : mrNo;
}

}  // namespace

std::string StoreQuestion(const QWidget* holder, std::string_view id) {
    return Msg().MessageText(id) + NamedValues(holder, "登録します");
}

std::string KeepQuestion(const QWidget* holder) {
    // Nothing is stored here: the holder's values go on to a save that asks its own question.
    return "表示の値をこのまま残しますか？" + NamedValues(holder, "残します") +
           "\n\n（保存は、あとで「登録」を押したときに行います。）";
}

int AskToKeep(QWidget* holder) { return AskYesNo(holder, KeepQuestion(holder)); }

int AskToStore(QWidget* holder, std::string_view id) {
    return AskYesNo(holder, StoreQuestion(holder, id));
}

}  // namespace manager
