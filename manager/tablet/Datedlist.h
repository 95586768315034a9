#pragma once
// The list in which the carer decides each row dated after today (取り込まない
// unless chosen, この日付のまま, 今日の日付に直す): the tablet import's and the
// exchange import's screens show it.
#include <vector>

#include "manager/tablet/Datedrows.h"

class QTreeWidget;
class QWidget;

namespace manager {

// The list at the place given, hidden until it has rows; perPerson: its first
// column names each row's person.
QTreeWidget* MakeDatedList(QWidget* parent, int x, int y, int w, int h, bool perPerson);
// Lists rows, each with its choice at 取り込まない; shown only when there are some.
void ShowDatedRows(QTreeWidget* list, const std::vector<CDatedRow>& rows);
// Each listed row's choice; leftOut (when given) the rows left out, by label.
CDatedChoices DatedChoices(const QTreeWidget* list, std::vector<std::string>* leftOut = nullptr);

}  // namespace manager
