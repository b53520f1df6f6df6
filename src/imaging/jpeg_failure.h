#pragma once
// How our libjpeg-turbo decoders hear of trouble: an error jumps back to the
// decode's setjmp, a warning about the data (a truncated file, a bad marker) is
// noted so that the decode can hand the photo to the general reader, and trace
// messages are ignored. One per decode; any thread.

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

namespace orvanta {

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool warned = false;

    // Points `info` at this failure's handlers.
    void attach(jpeg_decompress_struct& info) {
        info.err = jpeg_std_error(&manager);
        manager.error_exit = [](j_common_ptr common) {
            std::longjmp(reinterpret_cast<JpegFailure*>(common->err)->jump, 1);
        };
        manager.emit_message = [](j_common_ptr common, int level) {
            if (level < 0) reinterpret_cast<JpegFailure*>(common->err)->warned = true;
        };
    }
};

}  // namespace orvanta
