#pragma once
// Where a box's text may break its lines, as Japanese is read: at a space,
// after 、 and 。, around brackets, between a phrase's closing kana and the next
// word; never inside a word, between a number and its unit, before a closing
// mark, a small kana or ー, nor after an opening bracket.
#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// Whether a line may end between text[at - 1] and text[at].
bool MayBreakBefore(const QString& text, int at);

// `text` in lines no wider than `width` (as `measure` gives a line's width),
// its own line ends kept. A piece that cannot break and is still wider than a
// line is broken where the marks allow, a run of letters or digits last of all.
QStringList BreakBoxLines(const QString& text, int width,
                          const std::function<int(const QString&)>& measure);

}  // namespace platform
