#include "platform/JapaneseExtras.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTranslator>
#include <QWidget>

namespace platform {
namespace {

// Asked before Qt's translations (the last installed is asked first): answers only what those
// leave English, and for the paper names completes what they give.
class CJapaneseExtras : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override {
        const QString ctx = QString::fromLatin1(context);
        const QString text = QString::fromUtf8(source);
        if (ctx.startsWith(QLatin1String("QPrint")) || ctx.startsWith(QLatin1String("QCups")) ||
            ctx.startsWith(QLatin1String("QUnixPrint"))) {
            static const struct {
                const char* english;
                const char* japanese;
            } words[] = {{"Advanced", "詳細設定"},
                         {"Job Options", "ジョブのオプション"},
                         {"Job", "ジョブ"},
                         {"Pages", "ページ指定"},
                         {"Double Sided Printing", "両面印刷"},
                         {"Long side binding", "長辺綴じ"},
                         {"Short side binding", "短辺綴じ"}};
            for (const auto& w : words)
                if (text == QLatin1String(w.english)) return QString::fromUtf8(w.japanese);
            return {};
        }
        if (ctx != QLatin1String("QPageSize")) return {};
        // Qt's own Japanese name when it has one, its English one otherwise, with the English
        // words of the name put in katakana; the unit symbols (mm, in) stay.
        QString name;
        for (QTranslator* t : Others())
            if (name = t->translate(context, source, disambiguation, n); !name.isEmpty()) break;
        if (name.isEmpty()) name = text;
        static const struct {
            const char* english;
            const char* japanese;
        } parts[] = {
            {"Extra", "エクストラ"},   {"Plus", "プラス"},    {"Small", "スモール"},
            {"Super", "スーパー"},     {"Letter", "レター"},  {"Legal", "リーガル"},
            {"Rotated", "回転"},       {"Envelope", "封筒"},  {"Executive", "エグゼクティブ"},
            {"Tabloid", "タブロイド"}, {"Ledger", "レジャー"}};
        const QString before = name;
        for (const auto& p : parts)
            name.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(p.english)),
                         QString::fromUtf8(p.japanese));
        return name == text && name == before ? QString() : name;
    }

    // Qt's translators, installed before this one.
    static QList<QTranslator*>& Others() {
        static QList<QTranslator*> others;
        return others;
    }
};

}  // namespace

void InstallJapaneseExtras(QCoreApplication* app) {
    static QPointer<QTranslator> installed;
    if (installed || !app) return;
    CJapaneseExtras::Others() = app->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly);
    auto* extras = new CJapaneseExtras(app);
    QCoreApplication::installTranslator(extras);
    installed = extras;
}

void UseJapaneseDuplexWords(QWidget* printDialog) {
    if (!printDialog) return;
    const auto relabel = [dialog = QPointer<QWidget>(printDialog)] {
        if (!dialog) return;
        auto* none = dialog->findChild<QAbstractButton*>(QStringLiteral("noDuplex"));
        if (!none) return;
        const QString qt = QCoreApplication::translate("QPrintSettingsOutput", "None");
        none->setText(qt == QLatin1String("None") ? QStringLiteral("なし") : qt);
    };
    relabel();
    // The dialog labels the choices again for each printer chosen; ours follow.
    if (auto* printers = printDialog->findChild<QComboBox*>(QStringLiteral("printers")))
        QObject::connect(printers, &QComboBox::currentIndexChanged, printDialog, relabel,
                         Qt::QueuedConnection);
}

}  // namespace platform
