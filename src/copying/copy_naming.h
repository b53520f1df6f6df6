#pragma once
// Which name in its folder a job's copy gets: the planned name (number 1) or
// the planned name numbered " (n)". A name is usable for a photo when no other
// photo of the copy has claimed it and the folder holds nothing under it, or
// a file with the same picture (then nothing needs writing).
//
// Any thread, within run_copy_job (copy_job.h). Reads the folder and the
// files under the names it looks at; writes nothing.

#include <string>

#include "copying/copy_claims.h"
#include "copying/copy_job.h"
#include "copying/source_file.h"

namespace orvanta {

// The planned path with its number: itself for 1, "a/x (2).jpg" for 2.
std::string name_with_number(const std::string& planned, int number);

// How far the numbers go before a job gives up (a folder that cannot be read,
// a name too long for the file system).
inline constexpr int MOST_NUMBERS = 9999;

struct NameChoice {
    // 0 when no number up to MOST_NUMBERS is usable.
    int number = 1;
    // The file under the name holds the photo's picture already.
    bool already_there = false;
};

// The first usable number for the job from `first` on, claimed for its photo.
NameChoice choose_name(int folder_fd, const CopyJob& job, const SourceFile& source, CopyClaims& claims,
                       int first = 1);

// The number both files of the job's pair start from: the first at which both
// names are usable, worked out by the first of the two jobs to ask.
int pair_number(int folder_fd, const CopyJob& job, const SourceFile& source, CopyClaims& claims);

}  // namespace orvanta
