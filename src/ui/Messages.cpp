#include "ui/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace zelbor::ui {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

struct ButtonDefinition {
    MessageAnswer answer;
    QString caption;
    QMessageBox::ButtonRole role;
};

// The captions a Japanese Windows gives its message box buttons; the first button is the
// default unless the message names another, the last one answers Esc.
QList<ButtonDefinition> buttonsOf(MessageButtons buttons) {
    const ButtonDefinition ok{MessageAnswer::Ok, QStringLiteral("OK"), QMessageBox::AcceptRole};
    switch (buttons) {
    case MessageButtons::Ok:
        return {ok};
    case MessageButtons::OkCancel:
        return {ok, {MessageAnswer::Cancel, QStringLiteral("キャンセル"), QMessageBox::RejectRole}};
    case MessageButtons::YesNo:
        return {{MessageAnswer::Yes, QStringLiteral("はい(&Y)"), QMessageBox::YesRole},
                {MessageAnswer::No, QStringLiteral("いいえ(&N)"), QMessageBox::NoRole}};
    }
    return {ok};
}

// Messages break lines with a carriage return, as Windows message boxes do.
QString displayText(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

// A window kept above all others (the master reference window) would hide a box that is not.
bool anyTopmostWindowShown() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
}

} // namespace

MessageAnswer MessageBoxPrompter::ask(const Message& message) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(message.title.isEmpty() ? defaultMessageTitle() : message.title);
    box.setTextFormat(Qt::PlainText);
    box.setText(displayText(message.text));
    box.setIcon(boxIcon(message.icon));
    if (anyTopmostWindowShown())
        box.setWindowFlag(Qt::WindowStaysOnTopHint);

    const QList<ButtonDefinition> definitions = buttonsOf(message.buttons);
    QList<QPushButton*> buttons;
    for (const ButtonDefinition& definition : definitions)
        buttons.append(box.addButton(definition.caption, definition.role));
    box.setDefaultButton(buttons.first());
    for (qsizetype i = 0; i < definitions.size(); ++i) {
        if (definitions[i].answer == message.defaultAnswer)
            box.setDefaultButton(buttons[i]);
    }
    box.setEscapeButton(buttons.last());

    // A busy pointer left by the caller must not hide that the box waits for an answer.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();

    const qsizetype clicked = buttons.indexOf(box.clickedButton());
    return definitions[clicked < 0 ? definitions.size() - 1 : clicked].answer;
}

void installMessageBoxes() {
    static MessageBoxPrompter boxes;
    setMessageService(&boxes);
}

Prompter& messages() {
    return messageService();
}

PrompterOverride::PrompterOverride(Prompter& prompter) : previous_(setMessageService(&prompter)) {}

PrompterOverride::~PrompterOverride() {
    setMessageService(previous_);
}

} // namespace zelbor::ui
