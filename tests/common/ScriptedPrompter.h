#pragma once

#include "platform/Interaction.h"

#include <QList>
#include <functional>
#include <gtest/gtest.h>

namespace zelbor::test {

// A prompter that expects a given sequence of messages and gives scripted answers. A message
// that was not expected, or one left unasked at the end, fails the test.
class ScriptedPrompter : public Prompter {
public:
    struct Step {
        QString text;
        MessageAnswer answer = MessageAnswer::Ok;
        std::optional<MessageIcon> icon = {};
        std::optional<MessageButtons> buttons = {};
        std::optional<QString> title = {};
        bool matchPrefix = false;        // the message only has to start with `text`
        std::function<void()> then = {}; // runs before the answer goes back (a disk put in)
    };

    ~ScriptedPrompter() override {
        for (qsizetype i = next_; i < steps_.size(); ++i)
            ADD_FAILURE() << "message never shown: " << steps_[i].text.toStdString();
    }

    ScriptedPrompter& expect(const QString& text, MessageAnswer answer = MessageAnswer::Ok) {
        steps_.append({text, answer, std::nullopt, std::nullopt, std::nullopt, false});
        return *this;
    }
    ScriptedPrompter& expect(Step step) {
        steps_.append(std::move(step));
        return *this;
    }

    MessageAnswer ask(const Message& message) override {
        shown.append(message);
        if (next_ >= steps_.size()) {
            ADD_FAILURE() << "unexpected message: " << message.text.toStdString();
            return message.buttons == MessageButtons::YesNo ? MessageAnswer::No
                                                            : MessageAnswer::Cancel;
        }
        const Step& step = steps_[next_++];
        if (step.matchPrefix) {
            EXPECT_TRUE(message.text.startsWith(step.text)) << message.text.toStdString();
        } else {
            EXPECT_EQ(message.text.toStdString(), step.text.toStdString());
        }
        if (step.icon) {
            EXPECT_EQ(message.icon, *step.icon) << message.text.toStdString();
        }
        if (step.buttons) {
            EXPECT_EQ(message.buttons, *step.buttons) << message.text.toStdString();
        }
        if (step.title) {
            EXPECT_EQ(message.title.toStdString(), step.title->toStdString());
        }
        const MessageAnswer answer = step.answer;
        if (const std::function<void()> then = step.then)
            then(); // may script further steps
        return answer;
    }

    QList<Message> shown;

private:
    QList<Step> steps_;
    qsizetype next_ = 0;
};

} // namespace zelbor::test
