#pragma once
// The manager's process-wide object: the database host, the local
// fingerprint template database and the saved progress-report options.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "manager/shell/Dbserver.h"

namespace manager {

// The local template database as the manager uses it. The fingerprint
// library's CDBFinger stands behind it once linked; without it the store
// holds nobody.
class IFingerStore {
public:
    virtual ~IFingerStore() = default;
    virtual bool Open() = 0;
    virtual bool IsOpen() = 0;
    virtual bool Recreate() = 0;
    virtual bool AddUser(const char* name, uint32_t* userNo) = 0;
    virtual bool AddFinger(uint32_t userNo, const std::vector<unsigned char>& templ) = 0;
    // name: a buffer of 80 characters that receives the matching user's name
    virtual bool Identify(const std::vector<unsigned char>& features, char* name) = 0;
};

// The store used when no fingerprint library is linked: empty, never matches.
std::unique_ptr<IFingerStore> MakeDefaultFingerStore();

class CDBGuiState {
public:
    CDBGuiState();
    void LoadGuiState();
    void SaveGuiState();
    void GetGuiState(int& period, int& showLevel) const;
    void SetGuiState(int period, int showLevel);

    std::string IniPath;  // ".\ZENTManager.ini", relative to the working directory
    int ProgrsPrintKikan = 1;
    int ProgrsPrintShowLevel = 0;
};

class CDBMain : public CDBServer {
public:
    static CDBMain* Instance();
    static void Release();

    int Init();  // opens the template database, loads the report options; always 0

    // The template database (the operations of CDBFinger).
    bool Open() { return finger_->Open(); }
    bool IsOpen() { return finger_->IsOpen(); }
    bool Recreate() { return finger_->Recreate(); }
    bool AddUser(const char* name, uint32_t* userNo) { return finger_->AddUser(name, userNo); }
    bool AddFinger(uint32_t userNo, const std::vector<unsigned char>& t) {
        return finger_->AddFinger(userNo, t);
    }
    bool Identify(const std::vector<unsigned char>& features, char* name) {
        return finger_->Identify(features, name);
    }
    void SetFingerStore(std::unique_ptr<IFingerStore> store) { finger_ = std::move(store); }
    IFingerStore& FingerStore() { return *finger_; }

    CDBGuiState GuiState;

private:
    CDBMain();
    ~CDBMain();
    std::unique_ptr<IFingerStore> finger_;
};

}  // namespace manager
