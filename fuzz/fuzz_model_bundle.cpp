// Fuzzes the face model bundle as the eye check opens it: a zip archive read
// with libzip, its two TFLite models read and checked, their outputs picked by
// shape and a trial run made. Whatever the file holds, the only way to refuse
// it is a ModelFormatError.
#include <string>

#include "fuzz_support.h"
#include "vision/face_landmarker.h"
#include "vision/flatbuffer_view.h"

using namespace orvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write_scratch_file("face_landmarker.task", data, size);
    try {
        FaceLandmarker::from_bundle(path);
    } catch (const ModelFormatError&) {
    }
    return 0;
}
