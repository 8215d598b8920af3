/*
 * Checks the busy cursor and the two progress views. Nested BusyCursor objects keep the wait
 * cursor until the last one ends. A ProgressDisplay shows a given bar and caption while it lives,
 * hides them when it ends, and hands out Progress handles that update them while processing
 * pending events. A Progress copied out and kept after its widgets are destroyed is checked to
 * accept calls without failing. ProgressDialog supplies its own caption and bar, found by object
 * name.
 */
#include "ui/BusyCursor.h"
#include "ui/ProgressDisplay.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace zelbor::ui {
namespace {

TEST(BusyCursor, ShowsTheHourglassWhileAnyIsAlive) {
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        BusyCursor outer;
        {
            BusyCursor inner;
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ProgressDisplay, ShowsMovesAndHidesTheWindowsBar) {
    QWidget window;
    auto* caption = new QLabel(&window);
    auto* bar = new QProgressBar(&window);
    window.show();
    caption->hide();
    bar->hide();
    {
        // Constructing the display shows the bar and caption that were hidden; destroying it at
        // the end of the block hides them again.
        ProgressDisplay display(bar, caption);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(caption->isVisible());

        bool ranBetweenSteps = false;
        // Queued, so it can only run while events are processed, which shows that setCaption or
        // setValue pumps the event loop.
        QMetaObject::invokeMethod(
            &window, [&] { ranBetweenSteps = true; }, Qt::QueuedConnection);
        display.progress().setCaption(QStringLiteral("変換中"));
        // Takes the value and then the maximum, so 30 of 100 sets the bar's range to 100 and its
        // value to 30.
        display.progress().setValue(30, 100);
        EXPECT_TRUE(ranBetweenSteps);
        EXPECT_EQ(caption->text(), QStringLiteral("変換中"));
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->value(), 30);

        display.progress().setValue(120, 100); // beyond the end stays at the end
        EXPECT_EQ(bar->value(), 100);
    }
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(caption->isVisible());
}

TEST(ProgressDisplay, AProgressKeptAfterItsBarIsGoneDoesNothing) {
    Progress kept;
    {
        QWidget window;
        auto* bar = new QProgressBar(&window);
        ProgressDisplay display(bar);
        // The handle outlives the display and the window that owned the bar.
        kept = display.progress();
    }
    kept.setCaption(QStringLiteral("後"));
    kept.setValue(1, 2);
    // Reaching this line is the check: the calls above did not crash.
    SUCCEED();
}

TEST(ProgressDialog, ShowsItsOwnCaptionAndBar) {
    auto dialog = std::make_unique<ProgressDialog>(QStringLiteral("ﾏｽﾀｰ保存"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ﾏｽﾀｰ保存"));
    dialog->progress().setCaption(QStringLiteral("1枚目を書き込み中"));
    dialog->progress().setValue(2, 5);
    // The dialog's caption and bar carry these object names, and the test finds them through
    // findChild.
    auto* caption = dialog->findChild<QLabel*>(QStringLiteral("lblProgress"));
    auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("barProgress"));
    ASSERT_TRUE(caption && bar);
    EXPECT_EQ(caption->text(), QStringLiteral("1枚目を書き込み中"));
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(bar->maximum(), 5);
}

} // namespace
} // namespace zelbor::ui
