#pragma once
// Who already holds a finger: one person's finger must never log in
// another, so every way a template reaches mst_FingerPrint (both enrolment
// screens, the exchange import, the tablet import) asks here first. The
// comparison is the reader layer's own, at the distance it identifies by.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace client {

struct StoredFinger {
    int32_t UserID;
    std::string FingerPrintData;  // hex, as mst_FingerPrint stores it
};

// True for a block the reader layer makes at enrolment: its length, its
// header and its cell count; anything else never identifies anyone.
bool IsReaderTemplate(const std::vector<uint8_t>& templ);

// The UserID of a row other than self whose template is of the same finger
// as templ; nullopt when there is none or templ is not a template. Rows
// that do not hold a template are passed over.
std::optional<int32_t> FingerHeldByAnother(const std::vector<StoredFinger>& rows,
                                           const std::vector<uint8_t>& templ, int32_t self);

}  // namespace client
