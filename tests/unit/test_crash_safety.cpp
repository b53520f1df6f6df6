// A project of 100,000 entries saved over and over by a child process that is
// killed with SIGKILL at random moments, a hundred times: every time, the file
// on disk must be one of the two complete documents, and it must load.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "events.h"
#include "model/project_manager.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

constexpr int ENTRIES = 100000;
constexpr int KILLS = 100;

// A culled folder's shape: most photos decided, in two albums, some flagged.
void fill(ProjectManager& project, const std::string& tag) {
    PhotoList keep, print, rejected;
    OrderedJson review = OrderedJson::array();
    for (int i = 0; i < ENTRIES; ++i) {
        std::string photo = "/photos/" + tag + "/day_" + std::to_string(i / 1000) + "/IMG_" + std::to_string(i) + ".jpg";
        if (i % 20 == 0) review.push_back(photo);
        (i % 3 == 0 ? rejected : i % 3 == 1 ? keep : print).push_back(std::move(photo));
    }
    project.add_selected_photos_2_album("Default", keep);
    project.add_album("Print");
    project.add_selected_photos_2_album("Print", print);
    project.add_rejected_photos(rejected);
    ASSERT_TRUE(project.set("review_required", review));
}

double seconds_to_save(ProjectManager& project) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(project.save_project());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(CrashSafety, AHundredKillsDuringSavesOfAProjectOf100000Entries) {
    EventBus::instance().clear();
    TempDir dir{"crash_safety"};
    const std::string path = dir.file("culling.json");
    ProjectManager old_project, new_project;
    fill(old_project, "old");
    fill(new_project, "new");
    for (ProjectManager* project : {&old_project, &new_project}) project->set_project_path(path);
    const double save_time = std::max(seconds_to_save(new_project), seconds_to_save(old_project));
    ASSERT_TRUE(old_project.save_project());
    const std::string old_bytes = read_bytes(path);
    ASSERT_TRUE(new_project.save_project());
    const std::string new_bytes = read_bytes(path);
    ASSERT_GT(old_bytes.size(), 1000000u);

    // Kill moments spread over two whole saves, so that they fall before, inside
    // and after the write, the flush and the rename.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> moment(0.0, 2.0 * save_time);
    int survived = 0, killed_mid_run = 0;
    for (int round = 0; round < KILLS; ++round) {
        const pid_t child = fork_repeating([&] {
            old_project.save_project();
            new_project.save_project();
        });
        ASSERT_GE(child, 0);
        std::this_thread::sleep_for(std::chrono::duration<double>(moment(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) ++killed_mid_run;

        const std::string now = read_bytes(path);
        ProjectManager reader;
        const bool whole = (now == old_bytes || now == new_bytes) && reader.load_project(path);
        if (whole) {
            ++survived;
        } else {
            ADD_FAILURE() << "kill " << round << " (seed " << seed << ") left " << now.size() << " bytes";
        }
        // A killed writer may leave its temporary file; it never takes the project's name.
        for (const fs::path& extra : leftovers(dir.path(), "culling.json")) fs::remove(extra);
    }
    std::printf("kills survived: %d of %d (each save %.0f ms, %d entries, seed %u)\n", survived, KILLS,
                save_time * 1000, ENTRIES, seed);
    EXPECT_EQ(killed_mid_run, KILLS);
    EventBus::instance().clear();
}
