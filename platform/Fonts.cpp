/*
 * Chooses an installed font family for a requested name and builds a QFont from it. MakeFont sends
 * its name through MapFontName, which hands FirstInstalled an ordered list of substitutes for the
 * names it knows. The font database is asked anew at each such lookup, and Qt needs its GUI
 * application object to exist by then.
 */
#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace platform {
namespace {

QString FirstInstalled(const QStringList& candidates, const QString& fallback) {
    const QStringList families = QFontDatabase::families();
    // Candidates form the outer loop, so their order decides, not the database's; the match comes
    // back in the database's spelling.
    for (const QString& c : candidates)
        for (const QString& f : families)
            if (f.compare(c, Qt::CaseInsensitive) == 0) return f;
    return fallback;
}

}  // namespace

QString MapFontName(const QString& partName, bool* vertical) {
    QString name = partName.trimmed();
    const bool isVertical = name.startsWith(QLatin1Char('@'));
    if (isVertical) name.remove(0, 1);
    if (vertical) *vertical = isVertical;

    if (name == QStringLiteral("ＭＳ Ｐゴシック") || name == QStringLiteral("ＭＳ UI Gothic"))
        return FirstInstalled({"IPAPGothic", "Noto Sans CJK JP", "IPAexGothic", "IPAGothic"},
                              "Sans Serif");
    if (name == QStringLiteral("ＭＳ ゴシック"))
        return FirstInstalled({"IPAGothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP"},
                              "Monospace");
    if (name == QStringLiteral("ＭＳ 明朝") || name == QStringLiteral("ＭＳ Ｐ明朝")) {
        const bool proportional = name == QStringLiteral("ＭＳ Ｐ明朝");
        return proportional
                   ? FirstInstalled({"IPAPMincho", "Noto Serif CJK JP", "IPAMincho"}, "Serif")
                   : FirstInstalled({"IPAMincho", "Noto Serif CJK JP", "IPAPMincho"}, "Serif");
    }
    return name;
}

// A size of 0 sets none and leaves QFont's default; -16 asks for 16 pixels.
QFont MakeFont(const QString& name, int sizePt, bool bold) {
    QFont f(MapFontName(name));
    if (sizePt < 0)
        f.setPixelSize(-sizePt);
    else if (sizePt > 0)
        f.setPointSize(sizePt);
    f.setBold(bold);
    return f;
}

}  // namespace platform
