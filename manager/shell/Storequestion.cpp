#include "manager/shell/Storequestion.h"

#include <QWidget>

#include "manager/shell/_datamodulemsg.h"
#include "platform/MessageBox.h"
#include "platform/TextLimit.h"

namespace manager {

std::string StoreQuestion(const QWidget* holder, std::string_view id) {
    std::string text = Msg().MessageText(id);
    QString lines;
    for (QWidget* w : platform::FieldsOverLimit(holder))
        lines += QStringLiteral("\n・") +
                 platform::OverLimitLine(platform::FieldText(w), *platform::FieldLimit(w));
    if (lines.isEmpty()) return text;
    return text +
           "\n\n次の項目は上限を超えています。「はい」を選ぶと、表示のとおり全部を登録します"
           "（切り詰めません）。" +
           lines.toStdString() + "\n\n上限までに直すときは「いいえ」を選んでください。";
}

int AskToStore(QWidget* holder, std::string_view id) {
    return platform::ShowMessageBox(holder, QString::fromStdString(StoreQuestion(holder, id)),
                                    QStringLiteral("ソルヴァーネ"), platform::MsgIcon::Question,
                                    platform::MsgButtons::YesNo) == platform::MsgResult::Yes
               ? mrYes
               : mrNo;
}

}  // namespace manager
