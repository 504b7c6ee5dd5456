// The backend of command-line programs: controls in memory, message boxes
// written to a stream (standard error) with their caption. A question is
// put to the user on a terminal; without one it takes the preset answer.
#pragma once

#include <cstdio>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "dialog/stored_controls_backend.h"

namespace dialog {

class ConsoleBackend : public StoredControlsBackend {
public:
    enum class QuestionPolicy {
        AskTerminal,  // ask on the terminal if there is one, else decline
        AcceptAll,    // answer every question OK without asking
    };

    // Messages go to `messages`; questions are read from `answersIn` when
    // it is a terminal.
    ConsoleBackend(const DialogTemplate& dialogTemplate, std::ostream& messages,
                   std::FILE* answersIn, QuestionPolicy policy);

    Answer messageBox(const MessageBoxRequest& request) override;

    std::unique_ptr<Backend> createOwnedWindow(const DialogTemplate& dialogTemplate) override;

    // A console has no file dialog: always cancelled.
    std::optional<std::string> pickFile(const FilePickerRequest& request) override;

    int messageCount() const { return m_messageCount; }
    // The last message shown: its text with plain line breaks, then the
    // cause in parentheses; empty before the first.
    const std::string& lastMessage() const { return m_lastMessage; }
    // Called before each message is written, so that whatever else the
    // program draws on the same stream (a progress line) can make room.
    void setBeforeMessage(std::function<void()> beforeMessage) {
        m_beforeMessage = std::move(beforeMessage);
    }

private:
    std::ostream& m_messages;
    std::FILE* m_answersIn;
    QuestionPolicy m_policy;
    int m_messageCount = 0;
    std::string m_lastMessage;
    std::function<void()> m_beforeMessage;
};

}  // namespace dialog
