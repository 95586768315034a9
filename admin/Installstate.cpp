#include "admin/Installstate.h"

#include <sstream>

#include "admin/Messages.h"

namespace admin {

namespace {

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

std::string Join(const std::vector<std::string>& parts, char sep) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : std::string(1, sep)) + p;
    return out;
}

}  // namespace

std::string CInstallState::Format() const {
    std::ostringstream out;
    out << "# "
           "ソルヴァーネの管理プログラム(solvane-admin)の状態です。手で書き換えないでください。\n";
    out << "served=" << Join(Served, ',') << '\n';
    out << "crl_number=" << CrlNumber << '\n';
    for (const auto& m : Machines)
        out << "machine=" << m.Name << ';' << Join(m.Addresses, ',') << ';' << m.JoinId << ';'
            << (m.Revoked  ? "revoked"
                : m.Joined ? "joined"
                           : "given")
            << '\n';
    for (const auto& c : Certificates)
        out << "certificate=" << c.Serial << ';' << c.Machine << ';'
            << (c.Revoked ? "revoked" : "valid") << '\n';
    for (const auto& e : Engine)
        out << "engine=" << e.Kind << ';' << e.Name << ';' << e.Address << '\n';
    if (KitWritten) out << "kit=written\n";
    return out.str();
}

bool CInstallState::Parse(const std::string& text) {
    *this = CInstallState();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        const std::vector<std::string> f = Split(value, ';');
        if (key == "served") {
            Served = Split(value, ',');
        } else if (key == "crl_number") {
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
                return false;
            CrlNumber = std::stoull(value);
        } else if (key == "machine" && f.size() == 4) {
            CMachineEntry m;
            m.Name = f[0];
            m.Addresses = Split(f[1], ',');
            m.JoinId = f[2];
            m.Joined = f[3] == "joined" || f[3] == "revoked";
            m.Revoked = f[3] == "revoked";
            Machines.push_back(std::move(m));
        } else if (key == "engine" && f.size() == 3) {
            Engine.push_back({f[0], f[1], f[2]});
        } else if (key == "kit" && value == "written") {
            KitWritten = true;
        } else if (key == "certificate" && f.size() == 3) {
            Certificates.push_back({f[0], f[1], f[2] == "revoked"});
        } else {
            return false;
        }
    }
    return true;
}

bool CInstallState::Load(const CInstallation& at, std::string& error) {
    *this = CInstallState();
    const std::string path = PathIn(at);
    if (!Exists(path)) {
        // Made before this file: the addresses it served were noted in the server's settings.
        std::string old, ignored;
        if (Exists(at.Pg() + "/network.conf") &&
            ReadSmallFile(at.Pg() + "/network.conf", old, ignored)) {
            std::istringstream in(old);
            for (std::string line; std::getline(in, line);)
                if (line.rfind("# served: ", 0) == 0) {
                    std::istringstream words(line.substr(10));
                    for (std::string w; words >> w;) Served.push_back(w);
                }
        }
        return true;
    }
    std::string text;
    if (!ReadSmallFile(path, text, error)) return false;
    if (!Parse(text)) {
        error = Text(Msg::StateDamaged, {path});
        return false;
    }
    return true;
}

bool CInstallState::Save(const CInstallation& at, std::string& error) const {
    return WritePrivateFile(PathIn(at), Format(), error);
}

CMachineEntry* CInstallState::Find(const std::string& name) {
    for (auto& m : Machines)
        if (m.Name == name) return &m;
    return nullptr;
}

const CEngineMachine* CInstallState::EngineMachine(const std::string& kind) const {
    for (const auto& e : Engine)
        if (e.Kind == kind) return &e;
    return nullptr;
}

std::vector<std::string> CInstallState::DataNodeAddresses() const {
    std::vector<std::string> out;
    for (const char* kind : {"server", "standby"})
        if (const CEngineMachine* e = EngineMachine(kind)) out.push_back(e->Address);
    return out.size() == 2 ? out : std::vector<std::string>{};
}

}  // namespace admin
