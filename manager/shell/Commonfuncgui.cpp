// The display operations of CCommonFunc (the only ones that touch widgets).
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTreeWidget>
#include <algorithm>
#include <stdexcept>

#include "manager/shell/Commonfunc.h"
#include "manager/shell/_datamoduledb.h"

namespace manager {

void CCommonFunc::SetUserListColumns(QTreeWidget* list) {
    struct Col {
        const char* caption;
        int width;
        Qt::Alignment align;
    };
    static const Col cols[] = {
        {"氏名", 120, Qt::AlignLeft},       {"性別", 40, Qt::AlignHCenter},
        {"年齢", 40, Qt::AlignHCenter},     {"ログインID", 80, Qt::AlignLeft},
        {"指紋登録", 70, Qt::AlignHCenter}, {"所属施設名", 150, Qt::AlignLeft}};
    list->clear();
    list->setColumnCount(6);
    QStringList labels;
    for (const auto& c : cols) labels << QString::fromUtf8(c.caption);
    list->setHeaderLabels(labels);
    for (int i = 0; i < 6; ++i) {
        list->setColumnWidth(i, cols[i].width);
        list->headerItem()->setTextAlignment(i, cols[i].align | Qt::AlignVCenter);
    }
}

void CCommonFunc::ShowAge(QTreeWidgetItem* item, int column, const std::string& b) {
    const QString age = AgeText(b);
    item->setText(column, age);
    if (!age.endsWith(QStringLiteral("（要確認）"))) return;
    item->setToolTip(column, QStringLiteral("生年月日の登録値 %1/%2/%3 から求めた年齢です。"
                                            "生年月日を確認してください。")
                                 .arg(QString::fromStdString(b.substr(0, 4)),
                                      QString::fromStdString(b.substr(4, 2)),
                                      QString::fromStdString(b.substr(6, 2))));
}

void CCommonFunc::FitColumn(QTreeWidget* list, int column) {
    const int before = list->columnWidth(column);
    list->resizeColumnToContents(column);
    list->setColumnWidth(column, std::max(before, list->columnWidth(column)));
}

void CCommonFunc::ShowPhoto(QLabel* image, const std::string& photoHex) {
    if (photoHex.empty()) {
        image->setVisible(false);
        return;
    }
    std::vector<unsigned char> bytes;
    if (!TDataModuleDB::HexToBin(photoHex, bytes))
        throw std::runtime_error("the photo does not decode");
    QPixmap pix;
    if (!pix.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "JPEG"))
        throw std::runtime_error("the photo is not a readable JPEG picture");
    image->setPixmap(pix);
    image->setVisible(true);
}

}  // namespace manager
