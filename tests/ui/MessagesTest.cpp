/*
 * Drives the real MessageBoxPrompter through its modal box and checks what it shows and how each
 * key or click is answered. askAndAct schedules a callback that runs once the box is up: it
 * records the title, text, icon, buttons, default button, stay-on-top flag and override cursor in
 * a Shown, then presses Escape or Enter or clicks the last button. A second timer closes any modal
 * widget still open after five seconds. A table of BoxCase rows covers icons, button sets, default
 * answers and titles. The last test checks that nested PrompterOverride objects take messages
 * while they live and give them back when they end.
 */
#include "ui/Messages.h"

#include "ScriptedPrompter.h"
#include "ui/BusyCursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace zelbor::ui {
namespace {

// How askAndAct closes the box: the Escape key, the Enter key, or a click on its last button.
enum class Action { Escape, Enter, ClickLast };

struct Shown {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QString defaultButton;
    // Stays BitmapCursor when no override cursor is set while the box is up.
    Qt::CursorShape cursor = Qt::BitmapCursor;
    bool onTop = false;
};

// Asks through the real message box and, once it is up, notes what it shows and answers it.
MessageAnswer askAndAct(const Message& message, Action action, Shown& shown) {
    // The zero-delay timer fires inside the event loop that ask runs while the box is modal, so
    // the active modal widget is the box itself.
    QTimer::singleShot(0, qApp, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no message box";
            return;
        }
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.icon = box->icon();
        for (QAbstractButton* button : box->buttons())
            shown.buttons.append(button->text());
        // Left empty when the box has no default button.
        shown.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        shown.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        shown.cursor = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                      : Qt::BitmapCursor;
        switch (action) {
        case Action::Escape:
            QTest::keyClick(box, Qt::Key_Escape);
            break;
        case Action::Enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Action::ClickLast:
            box->buttons().constLast()->click();
            break;
        }
    });
    // A box the action failed to close must not hang the run.
    QTimer::singleShot(5000, qApp, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    // Returns once the scheduled action has closed the box, with the answer the prompter mapped
    // from the button pressed.
    return MessageBoxPrompter().ask(message);
}

// One table row: the message to ask, how to close the box, and the answer, icon, button texts,
// default button and title expected.
struct BoxCase {
    Message message;
    Action action;
    MessageAnswer expected;
    QMessageBox::Icon icon;
    QStringList buttons;
    QString defaultButton;
    QString title;
};

TEST(MessageBoxPrompter, ShowsTheMessageAndAnswersAsWindowsWould) {
    const QString ok = QStringLiteral("OK");
    const QString cancel = QStringLiteral("キャンセル");
    const QString yes = QStringLiteral("はい(&Y)");
    const QString no = QStringLiteral("いいえ(&N)");
    // The Message fields are text, icon, buttons, default answer and title. In the first case the
    // title is left empty, and the box shows the same title the other cases give explicitly.
    const QList<BoxCase> cases{
        {{QStringLiteral("保存しました。"), MessageIcon::Information, MessageButtons::Ok,
          MessageAnswer::Ok, QString()},
         Action::Escape,
         MessageAnswer::Ok,
         QMessageBox::Information,
         {ok},
         ok,
         QStringLiteral("ﾓﾙﾃｨｶ")},
        {{QStringLiteral("削除してよろしいですか？"), MessageIcon::Information,
          MessageButtons::OkCancel, MessageAnswer::Ok, QStringLiteral("ﾓﾙﾃｨｶ")},
         Action::Escape,
         MessageAnswer::Cancel,
         QMessageBox::Information,
         {ok, cancel},
         ok,
         QStringLiteral("ﾓﾙﾃｨｶ")},
        {{QStringLiteral("置換してもよろしいですか？"), MessageIcon::Warning,
          MessageButtons::OkCancel, MessageAnswer::Cancel, QStringLiteral("ﾓﾙﾃｨｶ")},
         Action::Enter,
         MessageAnswer::Cancel,
         QMessageBox::Warning,
         {ok, cancel},
         cancel,
         QStringLiteral("ﾓﾙﾃｨｶ")},
        {{QStringLiteral("上書きしてよろしいですか？"), MessageIcon::Question,
          MessageButtons::YesNo, MessageAnswer::Yes, QStringLiteral("ﾓﾙﾃｨｶ")},
         Action::Escape,
         MessageAnswer::No,
         QMessageBox::Question,
         {yes, no},
         yes,
         QStringLiteral("ﾓﾙﾃｨｶ")},
        {{QStringLiteral("行削除を行います。よろしいですか？"), MessageIcon::Question,
          MessageButtons::YesNo, MessageAnswer::No, QStringLiteral("ﾓﾙﾃｨｶ")},
         Action::Enter,
         MessageAnswer::No,
         QMessageBox::Question,
         {yes, no},
         no,
         QStringLiteral("ﾓﾙﾃｨｶ")},
        {{QStringLiteral("続行しますか？"), MessageIcon::Question, MessageButtons::YesNo,
          MessageAnswer::Ok, QStringLiteral("ﾓﾙﾃｨｶ")},
         Action::Enter,
         MessageAnswer::Yes,
         QMessageBox::Question,
         {yes, no},
         yes,
         QStringLiteral("ﾓﾙﾃｨｶ")},
        {{QStringLiteral("別紙明細があるため、RIBCｺｰﾄﾞをセットできません"), MessageIcon::Warning,
          MessageButtons::Ok, MessageAnswer::Ok, QStringLiteral("確認")},
         Action::Enter,
         MessageAnswer::Ok,
         QMessageBox::Warning,
         {ok},
         ok,
         QStringLiteral("確認")},
        {{QStringLiteral("接続できません。"), MessageIcon::Error, MessageButtons::OkCancel,
          MessageAnswer::Ok, QStringLiteral("detach_Proc")},
         Action::ClickLast,
         MessageAnswer::Cancel,
         QMessageBox::Critical,
         {ok, cancel},
         ok,
         QStringLiteral("detach_Proc")},
        {{QStringLiteral("-2147217900 重複"), MessageIcon::None, MessageButtons::Ok,
          MessageAnswer::Ok, QStringLiteral("ﾓﾙﾃｨｶ")},
         Action::Enter,
         MessageAnswer::Ok,
         QMessageBox::NoIcon,
         {ok},
         ok,
         QStringLiteral("ﾓﾙﾃｨｶ")},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.message.text.toStdString());
        Shown shown;
        EXPECT_EQ(askAndAct(c.message, c.action, shown), c.expected);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.text, c.message.text);
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_EQ(shown.defaultButton, c.defaultButton);
    }
}

TEST(MessageBoxPrompter, BreaksLinesAtCarriageReturnsAndShowsMarkupAsText) {
    Shown shown;
    // A carriage return in the text comes out as a line break, and "<b>" reads back literally in
    // the box text.
    askAndAct(
        {QStringLiteral("ﾌｧｲﾙ名に <b> があります。\r上記の文字を含まない名前に変更して下さい。"),
         MessageIcon::Error},
        Action::Enter, shown);
    EXPECT_EQ(
        shown.text,
        QStringLiteral("ﾌｧｲﾙ名に <b> があります。\n上記の文字を含まない名前に変更して下さい。"));
}

TEST(MessageBoxPrompter, ShowsTheNormalPointerWhileWaitingForAnAnswer) {
    // While a BusyCursor sets the wait cursor, the box shows the arrow. The wait cursor is back
    // once the box closes.
    BusyCursor busy;
    Shown shown;
    askAndAct({QStringLiteral("ﾛｯｸに失敗しました."), MessageIcon::Error}, Action::Enter, shown);
    EXPECT_EQ(shown.cursor, Qt::ArrowCursor);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

TEST(MessageBoxPrompter, StaysAboveAWindowKeptOnTop) {
    Shown plain;
    // With no top-most window around, the box is not kept on top. Once a window with
    // WindowStaysOnTopHint is shown, the box gets the hint too.
    askAndAct({QStringLiteral("確認")}, Action::Enter, plain);
    EXPECT_FALSE(plain.onTop);

    QWidget topmost(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    topmost.show();
    Shown shown;
    askAndAct({QStringLiteral("別紙明細があるため、RIBCｺｰﾄﾞをセットできません"),
               MessageIcon::Warning, MessageButtons::Ok, MessageAnswer::Ok, QStringLiteral("確認")},
              Action::Enter, shown);
    EXPECT_TRUE(shown.onTop);
}

TEST(Messages, AnOverrideTakesTheMessagesWhileItLives) {
    // After installMessageBoxes, both messages() and messageService() return the same real box
    // prompter.
    installMessageBoxes();
    EXPECT_NE(dynamic_cast<MessageBoxPrompter*>(&messages()), nullptr);
    EXPECT_EQ(&messages(), &messageService());
    {
        test::ScriptedPrompter outer;
        outer.expect(QStringLiteral("外側"));
        PrompterOverride useOuter(outer);
        {
            test::ScriptedPrompter inner;
            // confirm asks with a question icon, Yes/No buttons and the given title, and turns the
            // scripted No into false.
            inner.expect({QStringLiteral("削除しますか？"), MessageAnswer::No,
                          MessageIcon::Question, MessageButtons::YesNo, QStringLiteral("ﾓﾙﾃｨｶ")});
            PrompterOverride useInner(inner);
            EXPECT_FALSE(messages().confirm(QStringLiteral("削除しますか？")));
        }
        // The inner override has ended, so the outer prompter takes this message.
        messageService().inform(QStringLiteral("外側"));
    }
    EXPECT_NE(dynamic_cast<MessageBoxPrompter*>(&messages()), nullptr);
    setMessageService(nullptr);
}

} // namespace
} // namespace zelbor::ui
