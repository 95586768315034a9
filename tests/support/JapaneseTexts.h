#pragma once
// What a Japanese user would read in English in the windows a program opens: the titles, buttons,
// labels, group boxes, tabs, tool bars and menu entries of Qt's own dialogs (files, printing,
// colours, fonts, questions, date pickers, context menus) once the program's translations are in.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QStringList>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <functional>

namespace solvane::test {

// "はい(&Y)" is Japanese; "&Yes", "No" or "Cancel" is not. "OK", "PDF" or "A4" is no English
// word, and neither is a shortcut after a tab (Ctrl+Z) nor a program's own name in a caption.
inline bool IsEnglishText(QString text) {
    text = text.section(QLatin1Char('\t'), 0, 0);
    for (const char* name : {"Tokedit", "ZENTBackup", "ZENTManager", "ZENTClient", "HOLM"})
        text.remove(QString::fromLatin1(name));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    text.remove(QLatin1Char('&'));
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z][a-z]+")));
}

// Texts that are not the program's nor Qt's to translate (a printer driver's: PrinterTexts.h),
// taken out of a text before it is judged.
inline QStringList& ForeignTexts() {
    static QStringList texts;
    return texts;
}

inline QString WithoutForeignTexts(QString text) {
    for (const QString& f : ForeignTexts()) text.remove(f);
    return text;
}

inline QStringList EnglishTexts(QWidget* window) {
    QStringList found;
    auto note = [&found](const QString& t) {
        if (IsEnglishText(WithoutForeignTexts(t))) found << t;
    };
    note(window->windowTitle());
    for (auto* b : window->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(window)) note(b->text());
    for (auto* l : window->findChildren<QLabel*>())
        if (l->isVisibleTo(window)) note(l->text());
    for (auto* g : window->findChildren<QGroupBox*>())
        if (g->isVisibleTo(window)) note(g->title());
    for (auto* t : window->findChildren<QTabBar*>())
        if (t->isVisibleTo(window))
            for (int i = 0; i < t->count(); ++i) note(t->tabText(i));
    QList<QAction*> actions;
    for (auto* bar : window->findChildren<QToolBar*>())
        if (bar->isVisibleTo(window)) actions += bar->actions();
    if (auto* menu = qobject_cast<QMenu*>(window)) actions += menu->actions();
    for (QAction* a : actions)
        if (!a->isSeparator() && a->isVisible()) note(a->text());
    return found;
}

// Runs open(), which shows a modal dialog and waits in it. Each modal dialog that shows meanwhile
// (a box after a cancelled file dialog, say) is looked at by inspect (if any), its English texts
// are taken, and it is rejected. Returns those texts, or "(no dialog)" when none showed.
inline QStringList EnglishTextsOfModal(const std::function<void()>& open,
                                       const std::function<void(QWidget*)>& inspect = {}) {
    QStringList found;
    int shown = 0;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        ++shown;
        if (inspect) inspect(w);
        found += EnglishTexts(w);
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
    });
    poll.start();
    open();
    poll.stop();
    if (shown == 0) found << QStringLiteral("(no dialog)");
    return found;
}

}  // namespace solvane::test
