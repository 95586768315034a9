#pragma once
// Maps the Japanese font names the forms use to installed families.
#include <QFont>
#include <QString>

namespace platform {

// "ＭＳ Ｐゴシック" -> proportional gothic, "ＭＳ ゴシック" -> monospaced gothic,
// "ＭＳ 明朝"/"ＭＳ Ｐ明朝" -> mincho; a leading '@' (vertical form) is
// stripped and reported through *vertical. Other names pass through.
QString MapFontName(const QString& partName, bool* vertical = nullptr);
// Size in points; a negative size is a height in pixels.
QFont MakeFont(const QString& name, int sizePt, bool bold = false);

}  // namespace platform
