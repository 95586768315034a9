#include "manager/people/Listparts.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "manager/people/Historytext.h"
#include "manager/people/Peopleui.h"

namespace manager::ui {

QDateEdit* MakeDatePicker(QWidget* parent, const char* name, int x, int y, int w, int h) {
    auto* p = Make<QDateEdit>(parent, name, x, y, w, h);
    p->setCalendarPopup(true);
    p->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    return p;
}

CDatePair::CDatePair(QDateEdit* start, QDateEdit* end, std::function<void()> changed)
    : QObject(start), start_(start), end_(end), changed_(std::move(changed)) {
    connect(start_, &QDateEdit::userDateChanged, this, [this] { Changed(true); });
    connect(end_, &QDateEdit::userDateChanged, this, [this] { Changed(false); });
}

void CDatePair::Changed(bool startMoved) {
    if (start_->date() > end_->date()) {
        QDateEdit* other = startMoved ? end_ : start_;
        QSignalBlocker quiet(other);
        other->setDate((startMoved ? start_ : end_)->date());
    }
    if (changed_) changed_();
}

void CDatePair::SetBounds(const QDate& earliest, const QDate& latest) {
    for (QDateEdit* d : {start_, end_}) {
        QSignalBlocker quiet(d);
        d->setDateRange(earliest, latest);
    }
}

void CDatePair::SetDates(const QDate& start, const QDate& end) {
    QSignalBlocker q1(start_), q2(end_);
    start_->setDate(start);
    end_->setDate(std::max(start_->date(), end));
}

void CDatePair::SetEnabled(bool on) {
    start_->setEnabled(on);
    end_->setEnabled(on);
}

QDate CDatePair::Start() const { return start_->date(); }
QDate CDatePair::End() const { return end_->date(); }

CPager::CPager(QWidget* parent, const char* prevName, const char* labelName, const char* nextName,
               int x, int y, std::function<void(int)> load)
    : QObject(parent), load_(std::move(load)) {
    Prev = Button(parent, prevName, QStringLiteral("前ページ"), x, y, 80);
    Label = Make<QLabel>(parent, labelName, x + 84, y, 70, 28);
    Label->setAlignment(Qt::AlignCenter);
    Label->setFrameShape(QFrame::Panel);
    Next = Button(parent, nextName, QStringLiteral("次ページ"), x + 158, y, 80);
    connect(Prev, &QPushButton::clicked, this, [this] {
        if (page_ > 1) load_(page_ - 1);
    });
    connect(Next, &QPushButton::clicked, this, [this] {
        if (page_ < count_) load_(page_ + 1);
    });
    Clear();
}

void CPager::Clear() {
    page_ = count_ = 0;
    Shown(0);
}

int CPager::Restart(long long rows, int pageSize, int keepPage) {
    count_ = PageCountOf(rows, pageSize);
    page_ = count_ > 0 ? std::clamp(keepPage, 1, count_) : 0;
    Prev->setEnabled(false);
    Next->setEnabled(count_ > 1);
    return page_;
}

void CPager::Shown(int page) {
    page_ = count_ > 0 ? std::clamp(page, 1, count_) : 0;
    Label->setText(QString::fromStdString(PageLabel(page_, count_)));
    Prev->setEnabled(page_ > 1);
    Next->setEnabled(page_ < count_);
}

}  // namespace manager::ui
