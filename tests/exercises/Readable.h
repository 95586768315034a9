#pragma once
// What a page must hold to for older eyes: touch captions clear of their
// bevels at a face readable at arm's length, and every text with a number in
// it still whole when the number grows to two and three digits.
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"

namespace readable {

constexpr int kMinButtonPx = 28;

inline std::string Name(const QWidget* w) { return w->objectName().toStdString(); }

// Each run of digits of the text as two and as three digits.
inline std::vector<QString> Grown(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("[0-9０-９]+"));
    // A clock or a date keeps its width.
    static const QRegularExpression fixed(
        QStringLiteral("^(\\d{2}:\\d{2}:\\d{2}|\\d{4}/\\d{2}/\\d{2})$"));
    if (!text.contains(digits) || fixed.match(text.trimmed()).hasMatch()) return {};
    QString two = text, three = text;
    two.replace(digits, QStringLiteral("88"));
    three.replace(digits, QStringLiteral("888"));
    return {two, three};
}

inline bool Fits(const QFont& font, const QString& text, int width) {
    const QFontMetrics fm(font);
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (fm.horizontalAdvance(line) > width) return false;
    return true;
}

// The faults of the visible texts below `page` on `screen`.
inline std::vector<std::string> Faults(const QWidget* screen, const QWidget* page) {
    std::vector<std::string> faults;
    for (const auto* b : page->findChildren<client::TLabelButton*>()) {
        if (!b->isVisibleTo(screen) || b->Caption().isEmpty()) continue;
        const QFont f = b->CaptionFont();
        if (!Fits(f, b->Caption(), b->width() - 2 * b->CaptionMargin()))
            faults.push_back(Name(b) + " \"" + b->Caption().toStdString() + "\" touches its edges");
        if (f.pixelSize() > 0 && f.pixelSize() < kMinButtonPx)
            faults.push_back(Name(b) + " \"" + b->Caption().toStdString() + "\" at " +
                             std::to_string(f.pixelSize()) + " px");
    }
    auto grows = [&](const QWidget* w, const QString& text, const QFont& font) {
        for (const QString& g : Grown(text))
            if (!Fits(font, g, w->width() - 4))
                faults.push_back(Name(w) + " \"" + g.toStdString() + "\" is cut");
    };
    for (const auto* p : page->findChildren<client::TPanel*>())
        if (p->isVisibleTo(screen)) grows(p, p->Caption(), p->font());
    // A read-only memo (a warning) at a readable face, every line whole.
    for (const auto* m : page->findChildren<QPlainTextEdit*>()) {
        if (!m->isVisibleTo(screen) || !m->isReadOnly()) continue;
        if (m->font().pixelSize() > 0 && m->font().pixelSize() < kMinButtonPx + 8)
            faults.push_back(Name(m) + " at " + std::to_string(m->font().pixelSize()) + " px");
        if (!Fits(m->font(), m->toPlainText(), m->viewport()->width() - 8))
            faults.push_back(Name(m) + " has a line cut");
    }
    // A list (a run's questions) at the face of a touch caption.
    for (const auto* v : page->findChildren<QAbstractItemView*>()) {
        if (!v->isVisibleTo(screen)) continue;
        if (v->font().pixelSize() > 0 && v->font().pixelSize() < kMinButtonPx)
            faults.push_back(Name(v) + " at " + std::to_string(v->font().pixelSize()) + " px");
    }
    // A label that takes the width of its text as it is set grows with it.
    for (const auto* l : page->findChildren<QLabel*>())
        if (l->isVisibleTo(screen) && !l->wordWrap() && !l->property("sizedToText").toBool())
            grows(l, l->text(), l->font());
    return faults;
}

inline std::string Joined(const std::vector<std::string>& faults) {
    std::string out;
    for (const std::string& f : faults) out += "\n  " + f;
    return out;
}

}  // namespace readable
