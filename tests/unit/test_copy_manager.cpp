// The copy controller end to end: real files in a scratch folder, the events as
// the user-interface thread receives them (a console application's event queue,
// pumped by the test).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <thread>

#include "copying/copy_manager.h"
#include "copying/copy_tally.h"
#include "copying/source_guard.h"
#include "fifo_gate.h"
#include "file_tree.h"
#include "hostile_names.h"
#include "model/project_manager.h"
#include "read_only_folder.h"
#include "test_support.h"
#include "xmp_read_back.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {


// One copy event as it was received. A payload without a name is kept as an empty string, one
// without data as JSON null.
struct CopyEvent {
    std::string event;
    nlohmann::json data;
};

// Fixture that drives the controller as the application does: a test fills `project`, asks for a
// copy through AppEvents, and pumps the wxWidgets queue so that calls posted by the copy threads
// run on the test's own thread. What arrives is gathered in `events`.
class CopyManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(wx.IsOk());
        // The bus is shared by the whole process, so it is emptied before and after a test to keep
        // one test's subscribers out of the next.
        EventBus::instance().clear();
        subs += AppEventSubscriptions::copy_event([this](const EventDataPayload& payload) {
            events.push_back({payload.event.value_or(""), payload.data.value_or(nullptr)});
            // Once false it stays false, so a single event on a wrong thread is still seen at the
            // end of the test.
            on_ui_thread = on_ui_thread && std::this_thread::get_id() == ui_thread;
        });
        copier = std::make_unique<CopyManager>(project);
        project.set_source_directory(source);
        project.set_destination_directory(destination);
    }
    void TearDown() override {
        // The controller goes first, while the project and the subscription it may still reach are
        // alive.
        copier.reset();
        subs.clear();
        EventBus::instance().clear();
    }

    // Runs the posted calls until `condition` holds or 10 seconds pass.
    bool pump_until(const std::function<bool()>& condition) {
        // Each turn runs the queue, then tests the condition, then the time. The condition is
        // therefore tested at least once, and once more after the last calls have run, even when
        // the deadline has passed.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (true) {
            wxAppConsole::GetInstance()->ProcessPendingEvents();
            if (condition()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(2ms);
        }
    }
    void pump_for(std::chrono::milliseconds duration) {
        const auto deadline = std::chrono::steady_clock::now() + duration;
        // The wait goes through pump_until, so its 10 seconds are the upper limit here too.
        pump_until([&] { return std::chrono::steady_clock::now() > deadline; });
    }

    bool ended() const {
        // Looks at the last event alone, so something arriving after the final event would make
        // this false again.
        if (events.empty()) return false;
        const std::string& last = events.back().event;
        return last == "copy_finished" || last == "copy_cancelled" || last == "copy_error";
    }
    // Asks for a copy and waits for its final event.
    const CopyEvent& copy_all() {
        // Without this the final event of an earlier copy would end the wait at once. It also
        // makes a reference returned by the previous call dangle, so a caller that needs the old
        // event afterwards must copy it.
        events.clear();
        AppEvents::edit_copy();
        EXPECT_TRUE(pump_until([&] { return ended(); })) << "the copy did not end";
        // Gives back() something to return when nothing arrived. The caller's checks then fail
        // instead of reading an empty vector.
        if (events.empty()) events.push_back({"none", nullptr});
        return events.back();
    }
    std::vector<CopyEvent> progress_events() const {
        std::vector<CopyEvent> progress;
        for (const CopyEvent& e : events) {
            if (e.event == "copy_progress") progress.push_back(e);
        }
        return progress;
    }

    // A photo file below the source folder (or anywhere, given an absolute path).
    std::string photo(const std::string& path, const std::string& bytes = "photo") {
        // The file name is appended to the bytes, so "2023/trip/a.jpg" holds "photo a.jpg". Photos
        // with different names thus differ in content, while two with one name differ only if the
        // caller passes different `bytes`.
        const fs::path file = fs::path(path).is_absolute() ? fs::path(path) : fs::path(source) / path;
        write_with_folders(file, bytes + " " + file.filename().string());
        return file.string();
    }
    // One FIFO per copy thread, in the source folder.
    std::vector<std::string> held_photos(FifoGate& gate) {
        // Opening a FIFO for reading blocks until a writer appears. With as many FIFOs as copy
        // threads, the whole pool can be held until the gate is released.
        fs::create_directories(source);
        std::vector<std::string> held;
        for (std::size_t i = 0; i < CopyManager::pool_size(); ++i)
            held.push_back(gate.add(source + "/held" + std::to_string(i)));
        return held;
    }
    void select(const std::string& album, const std::vector<std::string>& photos) {
        const std::vector<std::string> names = project.album_names();
        // Lets a test call this repeatedly for one album: the album is added the first time, and
        // later calls only add photos.
        if (std::find(names.begin(), names.end(), album) == names.end()) project.add_album(album);
        project.add_selected_photos_2_album(album, photos);
    }

    // Declared first, so wxWidgets is up before the other members are built and is shut down after
    // they are gone. `copier` likewise stands after `project`, which it was given, and is
    // destroyed before it.
    wxInitializer wx;
    const std::thread::id ui_thread = std::this_thread::get_id();
    TempDir dir{"copy_manager"};
    const std::string source = dir.file("photos");
    const std::string destination = dir.file("dest");
    ProjectManager project;
    std::unique_ptr<CopyManager> copier;
    EventSubscriptions subs;
    std::vector<CopyEvent> events;
    bool on_ui_thread = true;
};

nlohmann::json counts(int success, int failed, int total) {
    return {{"success", success}, {"failed", failed}, {"total", total}};
}
// The three main counts of a final event.
nlohmann::json counts_in(const nlohmann::json& data) {
    // Data that is null or lacks a count gives a smaller object, which compares unequal to
    // counts() and fails the check without throwing.
    nlohmann::json kept = nlohmann::json::object();
    for (const char* key : {"success", "failed", "total"}) {
        if (data.is_object() && data.contains(key)) kept[key] = data[key];
    }
    return kept;
}

}  // namespace

TEST_F(CopyManagerTest, ThePhotosFoldersBelowTheSourceAreKeptAndOtherPhotosGoByFileName) {
    struct Case {
        std::string source_folder;
        std::vector<std::string> expected;
    };
    // The expected names stand in the order files_below gives them. With the source set,
    // photos/2023/trip/a.jpg keeps "2023/trip", while photos-old/d.jpg becomes plain
    // Default/d.jpg. With no source, the folders are dropped for all five. The first entry is
    // a.jpg in both cases, which the content check below relies on.
    const std::vector<Case> cases = {
        {source,
         {"Default/2023/trip/a.jpg", "Default/b.jpg", "Default/c.jpg", "Default/d.jpg", "Trip/2023/e.jpg"}},
        {"", {"Default/a.jpg", "Default/b.jpg", "Default/c.jpg", "Default/d.jpg", "Trip/e.jpg"}},
    };
    // Inside the source, directly in it, on another folder, and in a folder
    // whose path merely begins with the source's.
    select("Default", {photo("2023/trip/a.jpg"), photo("b.jpg"), photo(dir.file("elsewhere/c.jpg")),
                       photo(source + "-old/d.jpg")});
    select("Trip", {photo("2023/e.jpg")});
    for (const Case& c : cases) {
        SCOPED_TRACE("source folder '" + c.source_folder + "'");
        // The copies of the case before would otherwise still be listed among the files.
        fs::remove_all(destination);
        project.set_source_directory(c.source_folder);
        const CopyEvent& end = copy_all();

        EXPECT_EQ(end.event, "copy_finished");
        EXPECT_EQ(counts_in(end.data), counts(5, 0, 5));
        EXPECT_EQ(files_below(destination), c.expected);
        EXPECT_EQ(read_bytes(fs::path(destination) / c.expected[0]), "photo a.jpg");
        ASSERT_EQ(events.front().event, "copy_started");
        EXPECT_EQ(events.front().data, (nlohmann::json{{"total", 5}}));
        const std::vector<CopyEvent> progress = progress_events();
        ASSERT_EQ(progress.size(), 5u);
        std::set<std::string> reported;
        for (std::size_t i = 0; i < progress.size(); ++i) {
            // The count rises by one from event to event, whichever thread finished the job.
            EXPECT_EQ(progress[i].data["completed"], i + 1);
            EXPECT_EQ(progress[i].data["total"], 5);
            EXPECT_EQ(progress[i].data["last"]["ok"], true);
            EXPECT_FALSE(progress[i].data["last"].contains("reason"));
            // The threads may finish in any order, so the destinations are compared as a set.
            reported.insert(fs::path(progress[i].data["last"]["dest"].get<std::string>())
                                .lexically_relative(destination)
                                .string());
        }
        EXPECT_EQ(reported, std::set<std::string>(c.expected.begin(), c.expected.end()));
        // One copy_started, five copy_progress and one copy_finished.
        EXPECT_EQ(events.size(), 7u);
    }
    EXPECT_TRUE(on_ui_thread);
    EXPECT_FALSE(copier->is_running());
}

TEST_F(CopyManagerTest, HostileAlbumNamesWriteNothingOutsideTheDestination) {
    const std::vector<std::string> hostile = hostile_album_names(dir.file("absolute"));
    int n = 0;
    // The number gives every photo its own file name, and with it its own content.
    for (const std::string& name : hostile) select(name, {photo("2023/p" + std::to_string(++n) + ".jpg")});

    const CopyEvent& end = copy_all();
    const int total = static_cast<int>(hostile.size());
    EXPECT_EQ(counts_in(end.data), counts(total, 0, total));
    std::set<std::string> album_folders;
    // The first part of the relative path is the album's folder. As many different folders as
    // names means that no two names were turned into the same one.
    for (const std::string& file : files_below(destination))
        album_folders.insert(fs::path(file).begin()->string());
    EXPECT_EQ(album_folders.size(), hostile.size()) << "albums share a folder";
    // The source's files, and the copies, every one inside the destination.
    EXPECT_EQ(files_below(dir.path()).size(), 2 * hostile.size());
    EXPECT_EQ(files_below(destination).size(), hostile.size());
    // The albums keep their names in the project.
    for (const std::string& name : hostile) EXPECT_EQ(project.get_album_photos(name).size(), 1u) << name;
}

TEST_F(CopyManagerTest, AMissingPhotoFailsWithTheSystemsTextAndTheOthersAreCopied) {
    const std::string gone = photo("gone.jpg");
    select("Default", {photo("a.jpg"), gone, photo("b.jpg")});
    // Removed after it was selected, so the album still lists it and the failure arises in the
    // copy itself.
    fs::remove(gone);

    const CopyEvent& end = copy_all();
    EXPECT_EQ(end.event, "copy_finished");
    EXPECT_EQ(counts_in(end.data), counts(2, 1, 3));
    EXPECT_EQ(files_below(destination), (std::vector<std::string>{"Default/a.jpg", "Default/b.jpg"}));
    int failures = 0;
    for (const CopyEvent& e : progress_events()) {
        const nlohmann::json& last = e.data["last"];
        if (last["ok"] == true) continue;
        ++failures;
        EXPECT_EQ(last["src"], gone);
        // A failed job still reports the place it was meant for, though no file is there.
        EXPECT_EQ(last["dest"], destination + "/Default/gone.jpg");
        EXPECT_NE(last["reason"].get<std::string>().find(os_text(ENOENT)), std::string::npos)
            << last["reason"];
    }
    EXPECT_EQ(failures, 1);
}

TEST_F(CopyManagerTest, AReadOnlyDestinationFailsEveryJobWithTheSystemsText) {
    const ReadOnlyFolder read_only(destination);
    // Root passes over plain permission bits, so the test first makes sure that the folder really
    // refuses writes.
    ASSERT_TRUE(read_only.effective())
        << "cannot make a folder read-only for root (needs CAP_LINUX_IMMUTABLE)";
    select("Default", {photo("a.jpg"), photo("2023/b.jpg")});

    const CopyEvent& end = copy_all();
    EXPECT_EQ(end.event, "copy_finished");
    EXPECT_EQ(counts_in(end.data), counts(0, 2, 2));
    for (const CopyEvent& e : progress_events()) {
        const std::string reason = e.data["last"]["reason"];
        // Missing write permission gives EACCES, a folder with the immutable attribute gives
        // EPERM. Which one appears depends on how the folder was made read-only.
        EXPECT_TRUE(reason.find(os_text(EACCES)) != std::string::npos ||
                    reason.find(os_text(EPERM)) != std::string::npos)
            << reason;
    }
    EXPECT_TRUE(fs::is_empty(destination));
    // The final event names the failed photos with their reasons.
    ASSERT_EQ(end.data["failures"].size(), 2u);
    for (const nlohmann::json& failure : end.data["failures"]) {
        EXPECT_NE(failure["src"].get<std::string>().find(source), std::string::npos);
        EXPECT_FALSE(failure["reason"].get<std::string>().empty());
    }
}

TEST_F(CopyManagerTest, AFileWhereTheAlbumFolderShouldBeFailsEveryJob) {
    // A plain file takes the album folder's name, so the folder cannot be made. The file must
    // survive with its bytes unchanged.
    write_with_folders(fs::path(destination) / "Default", "not a folder");
    select("Default", {photo("a.jpg"), photo("b.jpg"), photo("c.jpg")});

    const CopyEvent& end = copy_all();
    EXPECT_EQ(end.event, "copy_finished");
    EXPECT_EQ(counts_in(end.data), counts(0, 3, 3));
    EXPECT_EQ(end.data["failures"].size(), 3u);
    EXPECT_EQ(read_bytes(fs::path(destination) / "Default"), "not a folder");
}

TEST_F(CopyManagerTest, PhotosWithOneFileNameFromTwoFoldersAreBothKept) {
    const std::string first = photo(dir.file("src/IMG_9.jpg"), "first");
    const std::string second = photo(dir.file("src2/IMG_9.jpg"), "second");
    // Both photos lie outside the source folder and go by file name, so both ask for
    // Default/IMG_9.jpg. The first in the album gets it and the second becomes "IMG_9 (2).jpg", in
    // both rounds.
    select("Default", {first, second});

    // Copying again finds the copies of the same photos there; no third file appears.
    for (int round = 0; round < 2; ++round) {
        const nlohmann::json end = copy_all().data;
        EXPECT_EQ(counts_in(end), counts(2, 0, 2));
        // 0 in the first round and 2 in the second. `success` stays at 2 both times, because a
        // copy found there counts as a success.
        EXPECT_EQ(end["already_there"], 2 * round) << "the final event counts the copies found there";
        EXPECT_EQ(files_below(destination),
                  (std::vector<std::string>{"Default/IMG_9 (2).jpg", "Default/IMG_9.jpg"}));
        EXPECT_EQ(read_bytes(destination + "/Default/IMG_9.jpg"), "first IMG_9.jpg");
        EXPECT_EQ(read_bytes(destination + "/Default/IMG_9 (2).jpg"), "second IMG_9.jpg");
    }
}

// Copying again leaves a copy that is there already; a photo changed since is
// another picture and goes beside the first copy, which is never replaced.
TEST_F(CopyManagerTest, CopyingAgainKeepsTheCopiesAndARenamedAlbumGetsANewFolder) {
    const std::string a = photo("2023/a.jpg", "first");
    select("Default", {a});
    EXPECT_EQ(counts_in(copy_all().data), counts(1, 0, 1));
    EXPECT_EQ(counts_in(copy_all().data), counts(1, 0, 1));
    ASSERT_EQ(progress_events().size(), 1u);
    // The default covers a record without the key, which then reads as false and fails the check.
    EXPECT_EQ(progress_events()[0].data["last"].value("already_there", false), true);

    // Changes the original after its first copy. The next copy finds a.jpg taken by other content
    // and goes to "a (2).jpg".
    write_bytes(a, "second, longer");
    EXPECT_EQ(counts_in(copy_all().data), counts(1, 0, 1));
    EXPECT_EQ(read_bytes(destination + "/Default/2023/a.jpg"), "first a.jpg");
    EXPECT_EQ(read_bytes(destination + "/Default/2023/a (2).jpg"), "second, longer");

    // The new album name means a new folder in which a.jpg is free, so the changed photo gets its
    // plain name there. The two files in the old folder stay.
    ASSERT_TRUE(project.edit_album_name("Default", "Best").first);
    EXPECT_EQ(counts_in(copy_all().data), counts(1, 0, 1));
    EXPECT_EQ(files_below(destination), (std::vector<std::string>{"Best/2023/a.jpg", "Default/2023/a (2).jpg",
                                                                  "Default/2023/a.jpg"}));
}

TEST_F(CopyManagerTest, TimesAndPermissionBitsAreKept) {
    const std::string a = photo("a.jpg");
    ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
    // Access time first, then modification time, as utimensat expects them. The nanoseconds are
    // not zero, so a copy that kept whole seconds only would be noticed.
    const struct timespec times[2] = {{1000000000, 123456789}, {1200000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    select("Default", {a});
    EXPECT_EQ(counts_in(copy_all().data), counts(1, 0, 1));

    struct stat copied {};
    ASSERT_EQ(::stat((destination + "/Default/a.jpg").c_str(), &copied), 0);
    // The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID
    // and sticky.
    EXPECT_EQ(copied.st_mode & 07777, 0640u);
    EXPECT_EQ(copied.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(copied.st_mtim.tv_nsec, times[1].tv_nsec);
    // Compared with the value set above, not with the source's present one, since reading the
    // source may have moved its access time.
    EXPECT_EQ(copied.st_atim.tv_sec, times[0].tv_sec);
    EXPECT_EQ(copied.st_atim.tv_nsec, times[0].tv_nsec);
}

TEST_F(CopyManagerTest, NoDestinationOrNothingSelectedEndsAtOnce) {
    select("Default", {photo("a.jpg")});
    project.set_destination_directory("");
    const CopyEvent error = copy_all();
    // The error is the sole event: copy_started is not sent for a copy that cannot begin.
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(error.event, "copy_error");
    EXPECT_EQ(error.data, (nlohmann::json{{"reason", "no_destination"}}));

    project.set_destination_directory(destination);
    // Empties the album but keeps it in the project, so the copy has a destination and no jobs.
    project.remove_photo_from_all_albums(source + "/a.jpg");
    const CopyEvent nothing = copy_all();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(nothing.event, "copy_finished");
    // An exact match: with no jobs the data holds the three counts and none of the other keys.
    EXPECT_EQ(nothing.data, counts(0, 0, 0));
    // An empty copy must not even create the destination folder.
    EXPECT_FALSE(fs::exists(destination));
    EXPECT_FALSE(copier->is_running());
}

// With every copy thread held at a FIFO, a cancel drops the jobs behind them.
// The two photos reported before the cancel are its only successes; what is
// taken afterwards, the held jobs included, counts as failed and is not reported.
TEST_F(CopyManagerTest, CancelInMidCopyCountsOnlyWhatWasReportedBefore) {
    FifoGate gate;
    // The order matters. The two plain photos come first and can be reported, then the FIFOs take
    // up the threads, and the four last ones wait behind them.
    std::vector<std::string> photos = {photo("a.jpg"), photo("b.jpg")};
    for (const std::string& held : held_photos(gate)) photos.push_back(held);
    for (int i = 0; i < 4; ++i) photos.push_back(photo("later/" + std::to_string(i) + ".jpg"));
    select("Default", photos);
    const int total = static_cast<int>(photos.size());

    AppEvents::edit_copy();
    // Both plain photos are reported by now, and nothing more can be while the FIFOs hold the
    // pool.
    ASSERT_TRUE(pump_until([&] { return progress_events().size() == 2; }));
    EXPECT_TRUE(copier->is_running());
    // The cancel must come before the release, or the freed threads could go on to the waiting
    // photos.
    copier->cancel_copy();
    gate.release();
    ASSERT_TRUE(pump_until([&] { return ended(); }));

    EXPECT_EQ(events.back().event, "copy_cancelled");
    // With a pool of 4, for example, the total is 2 + 4 + 4 = 10, of which 2 succeed and 8 count
    // as failed.
    EXPECT_EQ(counts_in(events.back().data), counts(2, total - 2, total));
    EXPECT_EQ(progress_events().size(), 2u);
    EXPECT_EQ(files_below(destination), (std::vector<std::string>{"Default/a.jpg", "Default/b.jpg"}));
    EXPECT_FALSE(copier->is_running());
    copier->cancel_copy();
    // Gives an event wrongly caused by the late cancel time to arrive before the last one is
    // checked.
    pump_for(50ms);
    EXPECT_EQ(events.back().event, "copy_cancelled");
}

TEST_F(CopyManagerTest, ASecondCopyRequestDuringACopyIsIgnored) {
    copier->cancel_copy();  // idle: nothing happens
    FifoGate gate;
    const std::vector<std::string> held = held_photos(gate);
    select("Default", held);
    select("Default", {photo("a.jpg")});
    EXPECT_TRUE(events.empty());

    AppEvents::edit_copy();
    // Checked without pumping: copy_started is published within the request itself, not posted to
    // the queue.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "copy_started");
    AppEvents::edit_copy();
    // The pool is still held, so a further event could come only from the second request.
    pump_for(100ms);
    EXPECT_EQ(events.size(), 1u);

    gate.release();
    ASSERT_TRUE(pump_until([&] { return ended(); }));
    const int total = static_cast<int>(held.size()) + 1;
    // The released FIFOs are not copied and count as failed, so a.jpg is the one success. A pool
    // of 4 gives 1 success and 4 failures of 5.
    EXPECT_EQ(counts_in(events.back().data), counts(1, total - 1, total));
    std::size_t started = 0;
    for (const CopyEvent& e : events) started += e.event == "copy_started";
    EXPECT_EQ(started, 1u);

    // Once it has ended, the next request copies again.
    for (const std::string& fifo : held) project.remove_photo_from_all_albums(fifo);
    // Only a.jpg is left in the album. Its copy is there already, which still counts as a success.
    EXPECT_EQ(counts_in(copy_all().data), counts(1, 0, 1));
}

TEST_F(CopyManagerTest, NothingIsPublishedOnceTheControllerIsGone) {
    FifoGate gate;
    select("Default", held_photos(gate));
    AppEvents::edit_copy();
    ASSERT_EQ(events.size(), 1u);

    // The held jobs are let go while the controller is being destroyed, which
    // cancels the copy and lets them end.
    std::thread releaser([&gate] {
        // The delay lets reset() below begin first, so the release falls into the destruction. It
        // needs its own thread because this one is inside reset() at that time.
        std::this_thread::sleep_for(200ms);
        gate.release();
    });
    copier.reset();
    releaser.join();
    // Runs whatever the copy threads had posted before they ended. None of it may reach the
    // subscriber, so copy_started stays the only event.
    pump_for(300ms);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(CopyManagerTest, EachCopyCarriesItsAlbumAndReviewReasonsAndAnUnwritableOneIsStillCopied) {
    const std::string real = dir.file("photos/2023/real.jpg");
    write_with_folders(real, read_bytes(std::string(ORVANTA_TEST_DATA) + "/images/orientation_6.jpg"));
    const std::string fake = photo("fake.jpg");
    // One real JPEG, and one file of plain text under a .jpg name, into which no XMP can be
    // written.
    select("Trip", {real, fake});
    // The lookup holds `real` by reference, so it must not be called once the test body has
    // returned. The one copy made here ends before that.
    copier->set_review_reasons_lookup([&](const std::string& photo) {
        return photo == real ? std::vector<std::string>{"Blurry"} : std::vector<std::string>{};
    });
    LogCapture log;
    const CopyEvent& end = copy_all();
    // A copy that could not take its decision is still a success, not a failure.
    EXPECT_EQ(counts_in(end.data), counts(2, 0, 2));
    const XmpReadBack back = read_xmp(destination + "/Trip/2023/real.jpg");
    // The hierarchical keywords carry the album directly below the root and a review reason below
    // "Review". The flat subject repeats just the last part of each, in the same order.
    EXPECT_EQ(back.hierarchical, (std::vector<std::string>{"Orvanta|Trip", "Orvanta|Review|Blurry"}));
    EXPECT_EQ(back.subject, (std::vector<std::string>{"Trip", "Blurry"}));
    // The failed attempt to add XMP must leave the copied bytes as they were.
    EXPECT_EQ(read_bytes(destination + "/Trip/fake.jpg"), "photo fake.jpg");
    int noted = 0;
    for (const CopyEvent& e : progress_events()) {
        const nlohmann::json& last = e.data["last"];
        const bool is_fake = last["src"] == fake;
        // The key is present for the fake photo alone. The real one's record does not carry it,
        // not even empty.
        EXPECT_EQ(last.contains("xmp_error"), is_fake) << last.dump();
        noted += is_fake;
    }
    EXPECT_EQ(noted, 1);
    EXPECT_TRUE(log.contains("Copied without its decision: cannot write XMP into " + destination + "/Trip/fake.jpg"))
        << log.text();
    EXPECT_EQ(end.data["without_decision"], 1);
    EXPECT_EQ(end.data["already_there"], 0);
    ASSERT_EQ(end.data["undecided"].size(), 1u);
    EXPECT_EQ(end.data["undecided"][0]["src"], fake);
    EXPECT_TRUE(
        log.contains("Copy finished: 2 copied, 0 already there, 1 without its decision, 0 failed, of 2."))
        << log.text();
}

namespace {

// Every file below `folder` with its bytes, links not followed.
std::map<std::string, std::string> tree_of(const fs::path& folder) {
    // Comparing two such maps shows an added, a removed and a changed file alike, so one check
    // covers the whole tree.
    std::map<std::string, std::string> tree;
    for (const std::string& file : files_below(folder)) tree[file] = read_bytes(folder / file);
    return tree;
}

}  // namespace

// Each destination below would have written over an original: the album "sub"
// of the source as destination lands on the source's own sub/x.jpg, and the
// album "photos" of the source's parent on y.jpg itself.
TEST_F(CopyManagerTest, ADestinationThatOverlapsTheSourceIsRefusedAndNothingIsWritten) {
    // This original is in no album. It stands where the copy of x.jpg would land, with other
    // content, so that being overwritten would show.
    photo("sub/x.jpg", "another original");
    select("sub", {photo("x.jpg", "original")});
    select("photos", {photo("y.jpg", "original")});
    fs::create_directory_symlink(source, dir.file("link_to_photos"));
    // The folder's path begins with the source's path without lying inside it, so it must be
    // accepted, directly and through a link.
    fs::create_directories(dir.file("photos-old"));
    fs::create_directory_symlink(dir.file("photos-old"), dir.file("link_to_old"));
    struct Case {
        std::string source_folder;
        std::string destination_folder;
        std::string overlap;  // empty: the copy goes ahead
    };
    // The folders are compared by where they really are: "/./" and links are resolved, on either
    // side. "new/deeper" does not exist yet and must still be recognised as inside the source. In
    // the last case the source is photos/sub, which does not contain photos-old.
    const std::vector<Case> cases = {
        {source, source, "same"},
        {source, source + "/./", "same"},
        {source, source + "/sub", "destination_inside_source"},
        {source, source + "/new/deeper", "destination_inside_source"},
        {source, dir.file(""), "source_inside_destination"},
        {source, dir.file("link_to_photos"), "same"},
        {source, dir.file("link_to_photos/sub"), "destination_inside_source"},
        {dir.file("link_to_photos"), source + "/sub", "destination_inside_source"},
        {dir.file("link_to_photos/"), dir.file(""), "source_inside_destination"},
        {source, dir.file("photos-old"), ""},
        {source, dir.file("link_to_old"), ""},
        {source + "/sub", source + "-old", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("source " + c.source_folder + ", destination " + c.destination_folder);
        project.set_source_directory(c.source_folder);
        project.set_destination_directory(c.destination_folder);
        const std::map<std::string, std::string> before = tree_of(dir.path());
        LogCapture log;
        const CopyEvent end = copy_all();
        if (c.overlap.empty()) {
            EXPECT_EQ(end.event, "copy_finished");
            EXPECT_EQ(counts_in(end.data), counts(2, 0, 2));
            // Clears the copies of a case that went ahead, so the next one starts without them.
            fs::remove_all(dir.file("photos-old/sub"));
            fs::remove_all(dir.file("photos-old/photos"));
            fs::remove_all(source + "-old/sub");
            fs::remove_all(source + "-old/photos");
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << "a copy began";
        EXPECT_EQ(end.event, "copy_error");
        // The event repeats both folders as the user spelled them, not as resolved, which is why
        // the strings of the case are expected.
        EXPECT_EQ(end.data, (nlohmann::json{{"reason", "destination_overlaps_source"},
                                            {"overlap", c.overlap},
                                            {"source", c.source_folder},
                                            {"destination", c.destination_folder}}));
        EXPECT_EQ(tree_of(dir.path()), before) << "a file was written";
        EXPECT_TRUE(log.contains("Copy refused: the destination folder " + c.destination_folder))
            << log.text();
    }
    EXPECT_FALSE(copier->is_running());
}

// Photos that lie where their copies would go: a photo of the destination's own
// album folder, a rejected one there, and one reached through a link to the
// destination. Each job onto one fails and leaves it as it is.
TEST_F(CopyManagerTest, AJobOntoAPhotoOfTheProjectFailsAndLeavesItAsItIs) {
    project.set_source_directory("");  // every photo goes by its file name
    // A second path to the destination, so that one photo of the project lies there under a
    // different spelling.
    fs::create_directory_symlink(destination, dir.file("link_to_dest"));
    const std::string in_destination = photo(destination + "/Default/x.jpg", "the destination's own");
    const std::string rejected = photo(destination + "/Default/r.jpg", "a rejected photo");
    const std::string through_link = photo(dir.file("link_to_dest/Default/l.jpg"), "reached through a link");
    // A rejected photo is in no album here, so it is protected only if the rejected ones are
    // looked at too.
    project.add_rejected_photo(rejected);
    select("Keep", {in_destination});
    select("Default",
           {photo(dir.file("card/x.jpg"), "from the card"), photo(dir.file("card/r.jpg"), "from the card"),
            through_link, photo(dir.file("card/fine.jpg"))});
    const std::map<std::string, std::string> before = tree_of(destination);

    const CopyEvent& end = copy_all();
    EXPECT_EQ(end.event, "copy_finished");
    // In "Default", card/x.jpg meets the photo selected for "Keep", card/r.jpg meets the rejected
    // one, and l.jpg would be copied onto itself through the link: 3 failures. The 2 successes are
    // Default/fine.jpg and Keep/x.jpg.
    EXPECT_EQ(counts_in(end.data), counts(2, 3, 5));
    std::set<std::string> refused;
    for (const nlohmann::json& failure : end.data["failures"]) {
        EXPECT_EQ(failure["reason"], ONTO_A_PHOTO_REASON);
        refused.insert(failure["src"].get<std::string>());
    }
    EXPECT_EQ(refused, (std::set<std::string>{dir.file("card/x.jpg"), dir.file("card/r.jpg"), through_link}));
    std::map<std::string, std::string> after = tree_of(destination);
    // erase returns 1 only if the new copy is there. With both copies taken out, the rest must
    // equal the state before, names and bytes.
    EXPECT_EQ(after.erase("Default/fine.jpg"), 1u);
    EXPECT_EQ(after.erase("Keep/x.jpg"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_EQ(read_bytes(in_destination), "the destination's own x.jpg");
}

TEST(CopyTally, CountsWhatWasCopiedAlreadyThereWithoutItsDecisionAndFailed) {
    CopyTally tally;
    // The fields are source, destination, success, failure reason, XMP error and already there.
    // The rows are one plain copy, two found there, one without its decision and one failure.
    const std::vector<CopyJobResult> results = {
        {"/s/a.jpg", "/d/a.jpg", true, ""},
        {"/s/b.jpg", "/d/b.jpg", true, "", "", true},
        {"/s/c.jpg", "/d/c.jpg", true, "", "cannot write XMP into /d/c.jpg"},
        {"/s/d.jpg", "/d/d.jpg", false, "No space left on device"},
        {"/s/e.jpg", "/d/e.jpg", true, "", "", true},
    };
    for (const CopyJobResult& result : results) tally.take(result);
    // A job taken after a cancel raises the completed and the failed count but leaves no entry in
    // the list of failures. Hence 2 failed below, with one failure named.
    tally.take_after_cancel();
    EXPECT_EQ(tally.completed(), 6u);
    EXPECT_TRUE(tally.troubled());
    // The total is the number passed in, not a sum: only 6 jobs were taken. The 4 successes are a,
    // b, c and e.
    EXPECT_EQ(tally.end_data(7),
              (nlohmann::json{
                  {"success", 4},
                  {"failed", 2},
                  {"total", 7},
                  {"already_there", 2},
                  {"without_decision", 1},
                  {"failures", {{{"src", "/s/d.jpg"}, {"reason", "No space left on device"}}}},
                  {"undecided", {{{"src", "/s/c.jpg"}, {"reason", "cannot write XMP into /d/c.jpg"}}}}}));
    // The line splits the successes: 4 less the 2 already there leaves 2 copied. The photo without
    // its decision is one of those 2 and is named a second time in its own count.
    EXPECT_EQ(
        tally.log_line(false, 7),
        "Copy finished: 2 copied, 2 already there, 1 without its decision, 2 failed, of 7. First failure: "
        "/s/d.jpg: No space left on device. First without its decision: /s/c.jpg: cannot write XMP into "
        "/d/c.jpg.");
    CopyTally calm;
    // A copy found there is no trouble by itself, so the line ends after the counts, without
    // naming a photo.
    calm.take(results[1]);
    EXPECT_FALSE(calm.troubled());
    EXPECT_EQ(calm.log_line(true, 3),
              "Copy cancelled: 0 copied, 1 already there, 0 without its decision, 0 failed, of 3.");
}
