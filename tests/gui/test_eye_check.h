#pragma once
// The eye check's start-up state for tests that build a main window or an
// analysis controller: made once per test process from the shipped model
// bundle, as the program makes it once at start.

#include "analysis/image_analysis.h"

namespace orvanta::testing {

inline const EyeCheck& test_eye_check() {
    static const EyeCheck check;
    return check;
}

}  // namespace orvanta::testing
