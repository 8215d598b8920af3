/*
 * Process-wide message service: the installed Prompter, or else a fallback that prints each
 * message to stderr and returns its default answer.
 */
#include "platform/Interaction.h"

#include <cstdio>
#include <utility>

namespace zelbor {
namespace {

class StderrPrompter : public Prompter {
public:
    MessageAnswer ask(const Message& message) override {
        std::fprintf(stderr, "%s\n", qUtf8Printable(message.text));
        return message.defaultAnswer;
    }
};

StderrPrompter fallback;
Prompter* installed = nullptr;

} // namespace

Prompter& messageService() {
    return installed ? *installed : fallback;
}

Prompter* setMessageService(Prompter* prompter) {
    // The installed prompter is not owned here, and the previous one is returned so a caller can
    // put it back.
    return std::exchange(installed, prompter);
}

} // namespace zelbor
