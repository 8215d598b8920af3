#pragma once

#include <QString>
#include <functional>

// How operations talk to the person at the screen without knowing about windows: every message
// and question goes through a Prompter, every long step reports through a Progress. Windows
// supply message boxes and a progress bar, zelborctl answers from its flags, tests script both.
namespace zelbor {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

inline const QString& defaultMessageTitle() {
    static const QString title = QStringLiteral("ﾓﾙﾃｨｶ");
    return title;
}

struct Message {
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    MessageAnswer defaultAnswer =
        MessageAnswer::Ok; // the first button unless a Part says otherwise
    QString title = defaultMessageTitle();
};

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual MessageAnswer ask(const Message& message) = 0;

    // Shorthands for the common forms.
    void inform(const QString& text, MessageIcon icon = MessageIcon::Information,
                const QString& title = defaultMessageTitle()) {
        ask({text, icon, MessageButtons::Ok, MessageAnswer::Ok, title});
    }
    bool confirm(const QString& text, MessageIcon icon = MessageIcon::Question,
                 MessageAnswer defaultAnswer = MessageAnswer::Yes,
                 const QString& title = defaultMessageTitle()) {
        return ask({text, icon, MessageButtons::YesNo, defaultAnswer, title}) == MessageAnswer::Yes;
    }
};

// The process-wide message service, for reports that come from deep inside an operation (the
// database error report). Windows install message boxes, zelborctl prints to stderr, tests
// install a scripted prompter. Without one installed, messages go to stderr and get their
// default answer.
Prompter& messageService();
// Returns the one installed before; nullptr restores the default.
Prompter* setMessageService(Prompter* prompter);

// Progress of a long operation: a caption and a bar; each call also lets pending events run in
// a window, since everything runs on one thread.
struct Progress {
    std::function<void(const QString& caption)> caption;
    std::function<void(int value, int maximum)> bar;

    void setCaption(const QString& text) const {
        if (caption)
            caption(text);
    }
    void setValue(int value, int maximum) const {
        if (bar)
            bar(value, maximum);
    }
};

} // namespace zelbor
