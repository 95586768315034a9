/*
 * Gives a hosted screen its design size, background and font, and a SetUserName that ignores the
 * name unless a screen overrides it.
 */
#include "manager/shell/_formbase.h"

#include "platform/Colors.h"
#include "platform/Fonts.h"

namespace manager {

TFormBase::TFormBase(QWidget* owner) : QWidget(owner) {
    resize(DesignWidth, DesignHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 255, 255));
    setPalette(pal);
    setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));
}

TFormBase::~TFormBase() = default;

void TFormBase::SetUserName(const std::string&) {}

}  // namespace manager
