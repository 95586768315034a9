#pragma once
// HOLM words a file's failure through the platform's one wording, which
// Tokedit shares.
#include "platform/Fileproblem.h"

namespace holm {

using platform::DescribeFileProblem;
using platform::FileOwner;
using platform::FileProblem;
using platform::FileUse;
using platform::FullPath;
using platform::kContentDamaged;
using platform::kLastRecordCut;
using platform::kNotCp932Text;
using platform::kNotRuns;
using platform::kNoUserYet;
using platform::kProfileCut;
using platform::kProfileRepaired;
using platform::ReadProblem;

}  // namespace holm
