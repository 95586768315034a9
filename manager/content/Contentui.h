#pragma once
// Pieces the content screens share: the seven columns of a menu's item list
// (the editor and the default-menu picker build the same rows) and the
// refusal of text CP932 cannot hold.
#include <QString>
#include <string>
#include <vector>

#include "manager/content/Dbtrainingmenu.h"

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace manager::content {

// Every cell whole on as many lines as it needs in its column's width, each row as tall as its
// tallest cell; the columns keep their widths.
void WrapCells(QTreeWidget* list);

// "No" 30, "トレーニング名" 130, "種類１" 90, "種類２" 70, "難易度" 70, "速度" 70,
// "問題数" 70, cells wrapped; each item cell keeps its value in Qt::UserRole.
void SetItemColumns(QTreeWidget* list);
QTreeWidgetItem* AddItemRow(QTreeWidget* list, int position, const CTrainingMenuItem& item);
void SetItemCells(QTreeWidgetItem* row, const CTrainingMenuItem& item);
CTrainingMenuItem ItemOfRow(const QTreeWidgetItem* row);
std::vector<CTrainingMenuItem> ItemsOf(const QTreeWidget* list);
void RenumberRows(QTreeWidget* list);

// Report-list look: grid lines, whole rows, read-only, one selection.
void SetupList(QTreeWidget* list);

// "" when CP932 holds the whole text; otherwise the message naming the
// field and the first character it cannot hold.
std::string Cp932Refusal(const char* field, const QString& text);

// Blanks and control characters (code 32 or below) off both ends.
QString TrimLow(const QString& text);

// The form colour of the manager's dialogs and screens (red 240, green 255, blue 255).
void PaintForm(QWidget* form);
// A parameter control: window colour when enabled, button face when not.
void PaintEnabled(QWidget* control, bool enabled);

}  // namespace manager::content
