#include "platform/Interaction.h"

#include <cstdio>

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

void setMessageService(Prompter* prompter) {
    installed = prompter;
}

} // namespace zelbor
