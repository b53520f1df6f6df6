/*
 * Drives a ProgressDialog on a real parent frame and checks its layout, how it takes new messages,
 * and the ways a user can ask for a cancel. The fixture shows a fresh frame for each test, and
 * most tests get their dialog from show(), which wires the cancel handler to a counter. They then
 * act on the dialog, pump events so that wx can deliver them, and compare the dialog's state and
 * the counter. The dialog is modeless and its lifetime belongs to the test, so each test ends by
 * destroying what it opened.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "gui_test_support.h"
#include "widgets/progress_dialog.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// The dialogs are children of `parent`, so one left behind when an ASSERT ends a test early still
// goes down with the frame in TearDown.
class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = new wxFrame(nullptr, wxID_ANY, "Orvanta", wxPoint(200, 150), wxSize(1000, 700));
        parent->Show();
        // A fatal failure in SetUp makes the test body be skipped, so no dialog is opened over a
        // frame that never appeared.
        ASSERT_TRUE(pump_until([&] { return parent->IsShownOnScreen(); }));
        pump_for(500ms);
    }
    void TearDown() override {
        // Destroy() on a top-level window only queues the deletion; the pumping after it lets that
        // happen before the next test builds its frame.
        parent->Destroy();
        pump_for(100ms);
    }
    // The handler captures `this`, so the dialog must not outlive the fixture. The caller owns the
    // result and destroys it.
    ProgressDialog* show(bool can_cancel) {
        auto* dialog = new ProgressDialog(parent, "Copying Photos", "Copying photos...", can_cancel);
        dialog->set_cancel_handler([this] { ++cancels; });
        dialog->Show();
        pump_until([&] { return dialog->IsShownOnScreen(); });
        pump_for(200ms);
        return dialog;
    }
    // Moves the real pointer to the button's middle: a button at (300, 200) of 80 x 30 is pressed
    // at (340, 215). Unlike a command event sent by hand, this leaves a disabled button able to
    // ignore the press.
    void click(wxWindow* button) {
        wxUIActionSimulator sim;
        sim.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
        pump_for(100ms);
        sim.MouseClick();
        pump_for(200ms);
    }
    wxFrame* parent = nullptr;
    int cancels = 0;
};

}  // namespace

TEST_F(ProgressDialogTest, LaysOutMessageGaugeAndCancelTopToBottom) {
    // Built without show(), which would already have shown it before the next check.
    ProgressDialog* dialog = new ProgressDialog(parent, "Copying Photos", "Copying photos...", true);
    EXPECT_FALSE(dialog->IsShown()) << "the constructor does not show the dialog";
    dialog->Show();
    ASSERT_TRUE(pump_until([&] { return dialog->IsShownOnScreen(); }));
    pump_for(200ms);

    EXPECT_EQ(dialog->GetTitle(), "Copying Photos");
    EXPECT_TRUE(dialog->HasFlag(wxSTAY_ON_TOP));
    EXPECT_TRUE(dialog->HasFlag(wxCAPTION));
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ(dialog->message_label->GetLabel(), "Copying photos...");
    EXPECT_EQ(dialog->gauge->GetRange(), 100);
    EXPECT_FALSE(dialog->gauge->IsVertical());
    ASSERT_NE(dialog->cancel_button, nullptr);
    EXPECT_EQ(dialog->cancel_button->GetId(), wxID_CANCEL);
    EXPECT_EQ(dialog->cancel_button->GetLabel(), "Cancel");

    wxSizer* sizer = dialog->GetSizer();
    ASSERT_EQ(sizer->GetItemCount(), 3u);
    struct Expected {
        wxWindow* window;
        int flags;
    } expected[] = {{dialog->message_label, wxEXPAND | wxALL},
                    {dialog->gauge, wxEXPAND | wxALL},
                    {dialog->cancel_button, wxALIGN_CENTER | wxALL}};
    // The mask drops any other sizer bits but compares these three exactly, so a stray wxEXPAND on
    // the button fails as well. Proportion 0 means that no item takes spare height.
    for (std::size_t i = 0; i < 3; ++i) {
        wxSizerItem* item = sizer->GetItem(i);
        EXPECT_EQ(item->GetWindow(), expected[i].window) << i;
        EXPECT_EQ(item->GetProportion(), 0) << i;
        EXPECT_EQ(item->GetFlag() & (wxEXPAND | wxALL | wxALIGN_CENTER), expected[i].flags) << i;
        EXPECT_EQ(item->GetBorder(), 10) << i;
    }
    // Top to bottom, the button centred under a gauge as wide as the dialog's content.
    EXPECT_LT(dialog->message_label->GetPosition().y, dialog->gauge->GetPosition().y);
    EXPECT_LT(dialog->gauge->GetRect().GetBottom(), dialog->cancel_button->GetPosition().y);
    const wxRect gauge = dialog->gauge->GetRect();
    const wxRect button = dialog->cancel_button->GetRect();
    // Integer halves can put the two centres one pixel apart when one width is odd and the other
    // even.
    EXPECT_NEAR(button.x + button.width / 2, gauge.x + gauge.width / 2, 1);
    EXPECT_EQ(gauge.x, 10);
    // The 10-pixel border counts on both sides: a gauge 280 wide needs a client area of 300.
    EXPECT_EQ(dialog->GetClientSize().x, gauge.width + 20);
    EXPECT_GE(dialog->GetClientSize().y, button.GetBottom() + 10);

    // Centred on its parent.
    const wxRect outer = parent->GetScreenRect();
    const wxRect inner = dialog->GetScreenRect();
    // The tolerance is wide because a window manager may shift windows and adds decorations of its
    // own.
    EXPECT_NEAR(inner.x + inner.width / 2, outer.x + outer.width / 2, 30);
    EXPECT_NEAR(inner.y + inner.height / 2, outer.y + outer.height / 2, 30);
    dialog->Destroy();
}

TEST_F(ProgressDialogTest, UpdateShowsTheCountWithoutChangingTheSize) {
    ProgressDialog* dialog = show(true);
    const wxSize size = dialog->GetSize();
    // The count adds up to six characters to the first message (" 10/10"), and the dialog must
    // have room for them from the start.
    for (int done = 1; done <= 10; ++done) {
        dialog->update("Copying photos... " + std::to_string(done) + "/10");
        dialog->pulse();
        pump_for(20ms);
    }
    EXPECT_EQ(dialog->message_label->GetLabel(), "Copying photos... 10/10");
    EXPECT_EQ(dialog->GetSize(), size) << "a short count keeps the dialog's size";
    EXPECT_EQ(dialog->gauge->GetRange(), 100);
    save_screenshot(dialog, "progress_dialog_copying");
    dialog->Destroy();
}

TEST_F(ProgressDialogTest, UpdateWidensTheDialogForALongMessage) {
    ProgressDialog* dialog = show(true);
    const int width = dialog->GetSize().x;
    // The unbroken run of 60 letters forces a wide label, and the non-ASCII start tests the UTF-8
    // conversion in update().
    const std::string long_message = "ಫೋಟೋಗಳನ್ನು ನಕಲಿಸಲಾಗುತ್ತಿದೆ... " + std::string(60, 'x') + " 123456/123456";
    dialog->update(long_message);
    pump_for(100ms);
    // The conversion is named because the default one depends on the locale.
    EXPECT_EQ(dialog->message_label->GetLabel().ToStdString(wxConvUTF8), long_message);
    EXPECT_GT(dialog->GetSize().x, width);
    // The best size is what the label needs for its text; anything narrower would cut the message
    // off.
    EXPECT_GE(dialog->message_label->GetSize().x, dialog->message_label->GetBestSize().x)
        << "the whole message fits";
    save_screenshot(dialog, "progress_dialog_long_message");
    dialog->Destroy();
}

TEST_F(ProgressDialogTest, CancelAsksOnceAndLeavesTheDialogToItsOwner) {
    ProgressDialog* dialog = show(true);
    click(dialog->cancel_button);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dialog->IsShown()) << "the owner closes the dialog when the copy reports its end";
    EXPECT_FALSE(dialog->cancel_button->IsEnabled());
    save_screenshot(dialog, "progress_dialog_cancel_pressed");
    // Both a second press and a close come after the cancel, and the counter must stay at 1 for
    // either.
    click(dialog->cancel_button);
    dialog->Close();
    pump_for(100ms);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dialog->IsShown());
    dialog->Destroy();
}

TEST_F(ProgressDialogTest, TheCloseBoxAndEscapeAskForACancelToo) {
    ProgressDialog* closed = show(true);
    closed->Close();
    pump_for(100ms);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(closed->IsShown());
    closed->Destroy();

    // The counter is shared by both dialogs of this test, so the Escape key has to bring it from 1
    // to 2.
    ProgressDialog* escaped = show(true);
    escaped->Raise();
    // A simulated key goes to whatever window has the focus, so the dialog is raised and focused
    // first.
    escaped->cancel_button->SetFocus();
    pump_for(100ms);
    wxUIActionSimulator sim;
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(pump_until([&] { return cancels == 2; }, 3000ms));
    EXPECT_TRUE(escaped->IsShown());
    escaped->Destroy();
}

TEST_F(ProgressDialogTest, WithoutCancellingThereIsNoButtonAndClosingIsRefused) {
    ProgressDialog* dialog = show(false);
    EXPECT_EQ(dialog->cancel_button, nullptr);
    EXPECT_EQ(dialog->GetSizer()->GetItemCount(), 2u);
    // With no cancel allowed, the close is refused and is not passed on as a cancel either.
    dialog->Close();
    pump_for(100ms);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(cancels, 0);
    save_screenshot(dialog, "progress_dialog_no_cancel");
    dialog->Destroy();
}

TEST_F(ProgressDialogTest, CancelWithoutAHandlerHidesTheDialog) {
    // show() would set a handler, and this test needs a dialog that has none.
    auto* dialog = new ProgressDialog(parent, "Copying Photos", "Copying photos...", true);
    dialog->Show();
    ASSERT_TRUE(pump_until([&] { return dialog->IsShownOnScreen(); }));
    pump_for(200ms);
    click(dialog->cancel_button);
    // The dialog is only hidden, not deleted, so the pointer is still valid for Destroy().
    EXPECT_FALSE(dialog->IsShown());
    dialog->Destroy();
}
