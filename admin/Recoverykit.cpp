#include "admin/Recoverykit.h"

#include <algorithm>
#include <map>
#include <vector>

#include "admin/Installstate.h"
#include "admin/Messages.h"
#include "admin/Tlsfiles.h"
#include "platform/Sealed.h"
#include "platform/WholeFile.h"

namespace admin {

namespace {

const std::string kKitHead = "solvane-recovery-kit 1\n";

// What the kit holds, by a name of its own; where each goes is decided here, never by the file.
enum class Where { CaKey, CaCert, Crl, State, Superuser };
struct CKitEntry {
    const char* Name;
    Where Place;
};
constexpr CKitEntry kEntries[] = {
    {"ca.key", Where::CaKey},
    {"ca.crt", Where::CaCert},
    {"crl.pem", Where::Crl},
    {"admin.state", Where::State},
    {"pgpass.postgres", Where::Superuser},
};

std::string PathOf(const CInstallation& at, Where w) {
    switch (w) {
        case Where::CaKey:
            return at.Tls() + "/ca.key";
        case Where::CaCert:
            return at.Tls() + "/ca.crt";
        case Where::Crl:
            return at.Tls() + "/crl.pem";
        case Where::State:
            return CInstallState::PathIn(at);
        case Where::Superuser:
            return at.Var + "/pgpass.postgres";
    }
    return "";
}

std::string Pack(const std::map<std::string, std::string>& files) {
    std::string out = kKitHead;
    for (const auto& [name, bytes] : files)
        out += "file " + name + " " + std::to_string(bytes.size()) + "\n" + bytes + "\n";
    return out + "end\n";
}

// False for anything but the shape Pack writes, with known names only, each once.
bool Unpack(const std::string& text, std::map<std::string, std::string>& files) {
    files.clear();
    if (text.compare(0, kKitHead.size(), kKitHead) != 0) return false;
    size_t at = kKitHead.size();
    while (true) {
        const size_t eol = text.find('\n', at);
        if (eol == std::string::npos) return false;
        const std::string line = text.substr(at, eol - at);
        at = eol + 1;
        if (line == "end")
            return at == text.size() && files.count("ca.key") && files.count("ca.crt");
        const size_t space = line.rfind(' ');
        if (line.rfind("file ", 0) != 0 || space <= 5) return false;
        const std::string name = line.substr(5, space - 5), size = line.substr(space + 1);
        if (size.empty() || size.size() > 7 ||
            size.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const size_t n = std::stoul(size);
        const bool known = std::any_of(std::begin(kEntries), std::end(kEntries),
                                       [&](const CKitEntry& e) { return name == e.Name; });
        if (!known || files.count(name) || at + n + 1 > text.size() || text[at + n] != '\n')
            return false;
        files[name] = text.substr(at, n);
        at += n + 1;
    }
}

bool ReadPassphrase(Msg prompt, std::string& out) {
    return platform::ReadSecretLine(Text(prompt), out);
}

}  // namespace

int WriteKit(const CInstallation& at, const Args& args) {
    std::vector<std::string> plain;
    bool first = false;
    for (const auto& a : args) {
        if (a == "--first")
            first = true;
        else
            plain.push_back(a);
    }
    if (plain.size() != 1) return WrongUse("network");
    const std::string file = plain[0];
    CInstallState state;
    std::string error;
    if (!state.Load(at, error)) return Fail(error);
    // At set-up the kit is written once, while a person is at the keyboard to choose its
    // passphrase; a set-up run by a script is told what to run.
    if (first && state.KitWritten) return 0;
    if (first && !platform::InputIsTerminal()) {
        Say(Text(Msg::KitNotYet));
        return 0;
    }
    if (!Exists(PathOf(at, Where::CaKey)))
        return Fail(Text(Msg::KitNoCa, {PathOf(at, Where::CaKey)}));
    if (Exists(file)) return Fail(Text(Msg::KitExists, {file}));
    std::map<std::string, std::string> files;
    for (const CKitEntry& e : kEntries) {
        const std::string path = PathOf(at, e.Place);
        if (e.Place == Where::State) continue;
        if (!Exists(path)) continue;
        if (!ReadSmallFile(path, files[e.Name], error)) return Fail(error);
    }
    state.KitWritten = true;
    files["admin.state"] = state.Format();
    std::string pass, again;
    if (!ReadPassphrase(Msg::KitPassphrase, pass) || pass.size() < kKitPassphraseMin)
        return Fail(Text(Msg::KitPassphraseShort, {std::to_string(kKitPassphraseMin)}));
    if (!ReadPassphrase(Msg::KitPassphraseAgain, again) || again != pass)
        return Fail(Text(Msg::KitPassphraseDiffers));
    // New under its name: never over a file or a link that is there; 0600 from the start.
    platform::WholeFile out(file, platform::FileMode::Private);
    out.SetNeverReplace();
    if (!out.Open() || !out.Write(platform::Seal(Pack(files), pass)) || !out.Commit())
        return Fail(Text(Msg::FileNotWritten, {file, out.Error()}));
    if (!state.Save(at, error)) return Fail(error);
    Say(Text(Msg::KitWritten, {out.FinalPath()}));
    return 0;
}

int RestoreKit(const CInstallation& at, const Args& args) {
    if (args.size() != 1) return WrongUse("network");
    const std::string file = args[0];
    std::string sealed, error;
    if (!ReadSmallFile(file, sealed, error)) return Fail(error);
    std::string pass, text;
    ReadPassphrase(Msg::KitPassphrase, pass);
    switch (platform::Unseal(sealed, pass, text)) {
        case platform::SealedOpen::Opened:
            break;
        case platform::SealedOpen::WrongPassphrase:
            return Fail(Text(Msg::KitWrongPassphrase, {file}));
        case platform::SealedOpen::Damaged:
            return Fail(Text(Msg::KitDamaged, {file}));
        case platform::SealedOpen::Cut:
            return Fail(Text(Msg::KitCut, {file}));
        case platform::SealedOpen::NotSealed:
            return Fail(Text(Msg::KitNotKit, {file}));
    }
    std::map<std::string, std::string> files;
    CInstallState kept;
    if (!Unpack(text, files) || !kept.Parse(files["admin.state"]) ||
        FirstCertificate(files["ca.crt"]).empty())
        return Fail(Text(Msg::KitDamaged, {file}));
    // Everything is judged before anything is written.
    std::string ownCa;
    if (Exists(PathOf(at, Where::CaCert))) {
        if (!ReadSmallFile(PathOf(at, Where::CaCert), ownCa, error)) return Fail(error);
        if (FirstCertificate(ownCa) != FirstCertificate(files["ca.crt"]))
            return Fail(Text(Msg::KitOtherCa, {file}));
    }
    CInstallState state;
    const bool hadState = Exists(CInstallState::PathIn(at));
    if (!state.Load(at, error)) return Fail(error);
    std::vector<std::string> restored;
    if (!MakePrivateFolder(at.Var, error) || !MakePrivateFolder(at.Tls(), error))
        return Fail(error);
    // The key first: a CA certificate never stands without its key.
    if (!Exists(PathOf(at, Where::CaKey))) {
        if (!WritePrivateFile(PathOf(at, Where::CaKey), files["ca.key"], error)) return Fail(error);
        restored.push_back(PathOf(at, Where::CaKey));
    }
    if (ownCa.empty()) {
        if (!WriteSharedFile(PathOf(at, Where::CaCert), files["ca.crt"], error)) return Fail(error);
        restored.push_back(PathOf(at, Where::CaCert));
    }
    // The newer revocation list of the two: a certificate taken back stays taken back.
    if (files.count("crl.pem")) {
        std::string own;
        long ownNumber = -1;
        if (Exists(PathOf(at, Where::Crl)) && ReadSmallFile(PathOf(at, Where::Crl), own, error))
            ownNumber = CrlNumberOf(own);
        if (CrlNumberOf(files["crl.pem"]) > ownNumber) {
            if (!WriteSharedFile(PathOf(at, Where::Crl), files["crl.pem"], error))
                return Fail(error);
            restored.push_back(PathOf(at, Where::Crl));
        }
    }
    if (!Exists(at.Data())) {
        // A new server machine: its own addresses, machines and standby come with its own set-up
        // (the machines join it again); the certificates and their number go on, so a
        // certificate taken back stays taken back and the old server's is taken back too.
        state = CInstallState();
        state.Certificates = kept.Certificates;
        state.CrlNumber = kept.CrlNumber;
    } else if (!hadState) {
        state = kept;
    } else {
        // What this machine knows stays; what only the kit knows is added.
        state.CrlNumber = std::max(state.CrlNumber, kept.CrlNumber);
        for (const auto& c : kept.Certificates)
            if (std::none_of(state.Certificates.begin(), state.Certificates.end(),
                             [&](const CIssuedCertificate& o) { return o.Serial == c.Serial; }))
                state.Certificates.push_back(c);
        for (const auto& m : kept.Machines)
            if (!state.Find(m.Name)) state.Machines.push_back(m);
    }
    state.KitWritten = true;
    if (!state.Save(at, error)) return Fail(error);
    restored.push_back(CInstallState::PathIn(at));
    // The superuser's password only where that database is: a copy of this installation's.
    if (files.count("pgpass.postgres") && Exists(at.Data()) &&
        !Exists(PathOf(at, Where::Superuser))) {
        if (!WritePrivateFile(PathOf(at, Where::Superuser), files["pgpass.postgres"], error))
            return Fail(error);
        restored.push_back(PathOf(at, Where::Superuser));
    }
    std::string list;
    for (const auto& r : restored) list += "\n  " + r;
    Say(Text(Msg::KitRestored, {list}));
    Say(Text(Msg::KitRestoredNext));
    return 0;
}

}  // namespace admin
