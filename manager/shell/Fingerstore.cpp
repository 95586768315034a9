// The manager's template database: the fingerprint library's cache class
// under the manager's own name.
#include "client/Dbfinger.h"
#include "manager/shell/Dbmain.h"

namespace manager {
namespace {

// Forwards to a database object it holds by value, so that object is created and destroyed
// together with the store.
class CFingerStore : public IFingerStore {
public:
    CFingerStore() : db_(client::CDBFinger::kManagerName) {}
    bool Open() override { return db_.Open(); }
    bool IsOpen() override { return db_.IsOpen(); }
    bool Recreate() override { return db_.Recreate(); }
    bool AddUser(const char* name, uint32_t* userNo) override { return db_.AddUser(name, userNo); }
    bool AddFinger(uint32_t userNo, const std::vector<unsigned char>& templ) override {
        return db_.AddFinger(userNo, templ);
    }
    bool Identify(const std::vector<unsigned char>& features, char* name) override {
        // The library's call also reports a number through this argument. The manager's interface
        // has no place for it, so callers get only the result and the name.
        int32_t unused = 0;
        return db_.Identify(features.data(), &unused, name);
    }

private:
    client::CDBFinger db_;
};

}  // namespace

std::unique_ptr<IFingerStore> MakeDefaultFingerStore() { return std::make_unique<CFingerStore>(); }

}  // namespace manager
