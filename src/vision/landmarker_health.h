#pragma once
// A check that the face models give sensible answers, not merely that they
// load: a bundle whose weights were damaged still reads and runs, but finds no
// face or places the eyes wrongly. The landmarker is run once on a known photo
// of an open-eyed face shipped with the program (resources/eye_check_probe.png,
// a crop of the astronaut photo) and its eye aspect ratios are compared with the
// ones the intact models give there.
//
// Any thread; reads the probe photo from disk on each call.

#include <optional>
#include <string>

#include "vision/face_landmarker.h"

namespace orvanta {

// Each eye's aspect ratio on the probe with the intact models (0.32 both)
// lies within this much of it; a closed or misplaced eye is far outside.
inline constexpr double PROBE_EYE_RATIO = 0.32;
inline constexpr double PROBE_EYE_TOLERANCE = 0.08;

// resources/eye_check_probe.png, found through resource_path.
std::string default_probe_path();

// Empty when the landmarker finds exactly one face on the probe with both eyes'
// aspect ratios within PROBE_EYE_TOLERANCE of PROBE_EYE_RATIO; otherwise a
// sentence saying what went wrong (probe unreadable, no face, the ratios found).
// Throws only on unexpected failures (out of memory).
std::optional<std::string> landmarker_health_problem(const FaceLandmarker& landmarker,
                                                     const std::string& probe_path = default_probe_path());

}  // namespace orvanta
