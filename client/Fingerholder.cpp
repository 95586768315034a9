#include "client/Fingerholder.h"

#include <cstring>

#include "fingerprint/sdk/Features.h"
#include "fingerprint/sdk/FingerSdk.h"

namespace client {
namespace {

// The template's header: magic, version 1, samples taken, cells; 4 bytes each.
uint32_t U32At(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// mst_FingerPrint's hex read as the template loads read it: upper case, two
// digits a byte, a last odd digit passed over.
bool FromHex(const std::string& hex, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int hi = Digit(hex[i]), lo = Digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

}  // namespace

bool IsReaderTemplate(const std::vector<uint8_t>& templ) {
    if (templ.size() != static_cast<size_t>(FT_TEMPLATE_LENGTH)) return false;
    const uint8_t* cells = nullptr;
    if (!fingersdk::ReadTemplate(templ.data(), &cells)) return false;
    const uint32_t samples = U32At(templ.data() + 8);
    return U32At(templ.data() + 4) == 1 && samples >= 1 &&
           samples <= static_cast<uint32_t>(FT_ENROLMENT_SAMPLES) &&
           U32At(templ.data() + 12) == static_cast<uint32_t>(fingersdk::kCells);
}

std::optional<int32_t> FingerHeldByAnother(const std::vector<StoredFinger>& rows,
                                           const std::vector<uint8_t>& templ, int32_t self) {
    if (!IsReaderTemplate(templ)) return std::nullopt;
    const uint8_t* mine = nullptr;
    fingersdk::ReadTemplate(templ.data(), &mine);
    std::vector<uint8_t> bytes;
    for (const StoredFinger& row : rows) {
        if (row.UserID == self) continue;
        // A stored row counts as the template loads take it: the leading
        // template, whatever follows it.
        const uint8_t* theirs = nullptr;
        if (!FromHex(row.FingerPrintData, bytes) ||
            bytes.size() < static_cast<size_t>(FT_TEMPLATE_LENGTH) ||
            !fingersdk::ReadTemplate(bytes.data(), &theirs))
            continue;
        if (fingersdk::Distance(mine, theirs) <= fingersdk::kMatchThreshold) return row.UserID;
    }
    return std::nullopt;
}

}  // namespace client
