#include "client/Registerscreens.h"

#include "client/Dbforminfo.h"
#include "client/_formlogin.h"
#include "client/_formmenuadmin.h"
#include "client/_formmenuguest.h"
#include "client/_formmenuplay.h"
#include "client/_formmenurecommend.h"
#include "client/_formmenuuser.h"
#include "client/_formuserselect.h"

namespace client {

void RegisterClientScreens() {
    RegisterScreen(QStringLiteral("Login"), [](QWidget* o) { return new TFormLogin(o); });
    RegisterScreen(QStringLiteral("MenuGuest"), [](QWidget* o) { return new TFormMenuGuest(o); });
    RegisterScreen(QStringLiteral("MenuUser"), [](QWidget* o) { return new TFormMenuUser(o); });
    RegisterScreen(QStringLiteral("MenuAdmin"), [](QWidget* o) { return new TFormMenuAdmin(o); });
    RegisterScreen(QStringLiteral("MenuPlay"), [](QWidget* o) { return new TFormMenuPlay(o); });
    RegisterScreen(QStringLiteral("MenuRecommend"),
                   [](QWidget* o) { return new TFormMenuRecommend(o); });
    RegisterScreen(QStringLiteral("UserSelect"), [](QWidget* o) { return new TFormUserSelect(o); });
}

}  // namespace client
