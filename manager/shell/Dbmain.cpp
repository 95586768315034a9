#include "manager/shell/Dbmain.h"

#include <cstring>

#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace manager {
namespace {

CDBMain* g_instance = nullptr;

class CEmptyFingerStore : public IFingerStore {
public:
    bool Open() override { return true; }
    bool IsOpen() override { return true; }
    bool Recreate() override { return true; }
    bool AddUser(const char*, uint32_t* userNo) override {
        if (userNo) *userNo = 0;
        return false;
    }
    bool AddFinger(uint32_t, const std::vector<unsigned char>&) override { return false; }
    bool Identify(const std::vector<unsigned char>&, char* name) override {
        if (name) name[0] = '\0';
        return false;
    }
};

}  // namespace

CDBGuiState::CDBGuiState() : IniPath(platform::ToNativePath(".\\ZENTManager.ini")) {}

void CDBGuiState::LoadGuiState() {
    ProgrsPrintKikan = platform::ReadIniInt(IniPath, "GuiState", "ProgrsPrintKikan", 1);
    ProgrsPrintShowLevel = platform::ReadIniInt(IniPath, "GuiState", "ProgrsPrintShowLevel", 0);
}

void CDBGuiState::SaveGuiState() {
    // a file that cannot be written loses the options; nothing to report
    platform::WriteIniString(IniPath, "GuiState", "ProgrsPrintKikan",
                             std::to_string(ProgrsPrintKikan));
    platform::WriteIniString(IniPath, "GuiState", "ProgrsPrintShowLevel",
                             std::to_string(ProgrsPrintShowLevel));
}

void CDBGuiState::GetGuiState(int& period, int& showLevel) const {
    period = ProgrsPrintKikan;
    showLevel = ProgrsPrintShowLevel;
}

void CDBGuiState::SetGuiState(int period, int showLevel) {
    ProgrsPrintKikan = period;
    ProgrsPrintShowLevel = showLevel;
    SaveGuiState();
}

CDBMain::CDBMain() : finger_(MakeDefaultFingerStore()) {}
CDBMain::~CDBMain() = default;

CDBMain* CDBMain::Instance() {
    if (!g_instance) g_instance = new CDBMain();
    return g_instance;
}

void CDBMain::Release() {
    delete g_instance;
    g_instance = nullptr;
}

int CDBMain::Init() {
    Open();
    GuiState.LoadGuiState();
    return 0;
}

}  // namespace manager
