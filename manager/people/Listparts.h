#pragma once
// The two list parts the history tabs, the graphs and the report dialogs
// share: a date pair that keeps itself in order and a pager.
#include <QDate>
#include <QObject>
#include <functional>

class QDateEdit;
class QLabel;
class QPushButton;
class QWidget;

namespace manager::ui {

// A date picker of the manager: dates only, "yyyy/MM/dd", calendar drop-down.
QDateEdit* MakeDatePicker(QWidget* parent, const char* name, int x, int y, int w = 110, int h = 24);

// Start and end of a date range: whichever picker the user changes wins, so
// the range never ends before it starts. Both pickers get the same bounds.
class CDatePair : public QObject {
    Q_OBJECT
public:
    CDatePair(QDateEdit* start, QDateEdit* end, std::function<void()> changed = {});
    void SetBounds(const QDate& earliest, const QDate& latest);
    void SetDates(const QDate& start, const QDate& end);  // quietly, end not before start
    void SetEnabled(bool on);
    QDate Start() const;
    QDate End() const;
    QDateEdit* StartPicker() const { return start_; }
    QDateEdit* EndPicker() const { return end_; }

private:
    void Changed(bool startMoved);
    QDateEdit* start_;
    QDateEdit* end_;
    std::function<void()> changed_;
};

// "前ページ", the page label ("001/003", "000/000" when empty) and "次ページ".
// Clicking asks load for the neighbouring page; load shows it and calls Shown.
class CPager : public QObject {
    Q_OBJECT
public:
    CPager(QWidget* parent, const char* prevName, const char* labelName, const char* nextName,
           int x, int y, std::function<void(int page)> load);
    QPushButton* Prev;
    QLabel* Label;
    QPushButton* Next;

    void Clear();                                                 // nothing to show
    int Restart(long long rows, int pageSize, int keepPage = 1);  // the page to load, 0 if none
    void Shown(int page);  // after a page is loaded: label and buttons follow
    int Page() const { return page_; }
    int PageCount() const { return count_; }

private:
    std::function<void(int)> load_;
    int page_ = 0, count_ = 0;
};

}  // namespace manager::ui
