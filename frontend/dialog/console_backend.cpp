#include "dialog/console_backend.h"

#include <unistd.h>

#include <cctype>
#include <ostream>

#include "text/line_ends.h"

namespace dialog {

namespace {

bool IsYes(std::string_view reply) {
    while (!reply.empty() && std::isspace(static_cast<unsigned char>(reply.back())))
        reply.remove_suffix(1);
    std::string lower;
    for (char c : reply)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower == "y" || lower == "yes" || lower == "ok";
}

}  // namespace

ConsoleBackend::ConsoleBackend(const DialogTemplate& dialogTemplate, std::ostream& messages,
                               std::FILE* answersIn, QuestionPolicy policy)
    : StoredControlsBackend(dialogTemplate),
      m_messages(messages),
      m_answersIn(answersIn),
      m_policy(policy) {}

Answer ConsoleBackend::messageBox(const MessageBoxRequest& request) {
    ++m_messageCount;
    m_lastMessage = text::LfLineEnds(request.text);
    if (!request.detail.empty()) m_lastMessage += " (" + request.detail + ')';
    if (m_beforeMessage) m_beforeMessage();
    m_messages << request.caption << ": " << m_lastMessage << '\n';
    if (request.buttons == Buttons::Ok) {
        m_messages.flush();
        return Answer::Ok;
    }
    if (m_policy == QuestionPolicy::AcceptAll) {
        m_messages << "(answered OK by --yes)" << std::endl;
        return Answer::Ok;
    }
    if (m_answersIn == nullptr || !isatty(fileno(m_answersIn))) {
        m_messages << "(declined: no terminal to ask; --yes answers OK)" << std::endl;
        return Answer::Cancel;
    }
    m_messages << "OK? [y/N] " << std::flush;
    char reply[64] = {};
    if (std::fgets(reply, sizeof reply, m_answersIn) == nullptr) return Answer::Cancel;
    return IsYes(reply) ? Answer::Ok : Answer::Cancel;
}

std::unique_ptr<Backend> ConsoleBackend::createOwnedWindow(const DialogTemplate& dialogTemplate) {
    auto owned =
        std::make_unique<ConsoleBackend>(dialogTemplate, m_messages, m_answersIn, m_policy);
    owned->setBeforeMessage(m_beforeMessage);
    return owned;
}

std::optional<std::string> ConsoleBackend::pickFile(const FilePickerRequest&) {
    return std::nullopt;
}

}  // namespace dialog
