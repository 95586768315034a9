#pragma once
// Drives the next real save dialog: types a name, presses its save button and
// answers the dialog's own replace question, if it asks one. A dialog still
// open afterwards is cancelled.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

namespace solvane::test {

struct SaveDialogRun {
    bool dialogSeen = false;
    QString question;  // the replace question's text; empty when none came
};

namespace detail {

template <class W>
void OnActiveModal(std::function<void(W*)> fn, std::shared_ptr<bool> stop, int tries) {
    QTimer::singleShot(10, [fn, stop, tries] {
        if (stop && *stop) return;
        if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
            fn(w);
        } else if (tries > 0) {
            OnActiveModal<W>(fn, stop, tries - 1);
        }
    });
}

}  // namespace detail

// Arms the driver; the dialog must open within a few seconds.
inline std::shared_ptr<SaveDialogRun> DriveNextSaveDialog(
    const QString& typed, QMessageBox::StandardButton answer = QMessageBox::No) {
    auto run = std::make_shared<SaveDialogRun>();
    detail::OnActiveModal<QFileDialog>(
        [run, typed, answer](QFileDialog* d) {
            run->dialogSeen = true;
            auto stop = std::make_shared<bool>(false);
            detail::OnActiveModal<QMessageBox>(
                [run, answer](QMessageBox* box) {
                    run->question = box->text();
                    box->button(answer)->click();
                },
                stop, 300);
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (!edit || !buttons) {
                d->reject();
                return;
            }
            edit->setText(typed);
            buttons->button(QDialogButtonBox::Save)->click();
            *stop = true;
            if (d->isVisible()) d->reject();
        },
        nullptr, 300);
    return run;
}

}  // namespace solvane::test
