#pragma once
// The numbering of the hosted screens and their factory. Screens of other
// folders register their factory for their kind; a kind without one makes
// no screen.
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace manager {

class TFormBase;
class IMainForm;

enum ChildFormKind {
    cfkNone = 1,
    cfkWelcome = 2,
    cfkHomeSetup = 3,
    cfkAdminSetup = 4,
    cfkUserSetup = 5,
    cfkKarte = 6,
    cfkTraining = 7,
    cfkReadingText = 8,
    cfkOption = 9,
    cfkExchange = 10,
    cfkTablet = 11,
};

// Builds the screen with the given owner; caption is what the screen must
// show (empty for screens that set their own); the user screen sets it
// before its mode.
using ChildFormFactory =
    std::function<TFormBase*(QWidget* owner, IMainForm* mainForm, const QString& caption)>;
void RegisterChildForm(int kind, ChildFormFactory factory);

// The caption a kind's screen gets ("" for screens with their own).
QString ChildFormCaption(int kind);

TFormBase* CreateChildForm(QWidget* owner, int kind, IMainForm* mainForm);

// Every kind CreateChildForm builds a screen for now, in order: what a walk over the screens
// goes through.
std::vector<int> ChildFormKinds();

}  // namespace manager
