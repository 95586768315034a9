#pragma once
// Keeps typed letters, digits and backspace in an edit; drops every other
// typed character (blanks, punctuation).
#include <QObject>

class QLineEdit;

namespace manager {

class CLetterDigitFilter : public QObject {
    Q_OBJECT
public:
    explicit CLetterDigitFilter(QObject* parent) : QObject(parent) {}
    static void Install(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace manager
