// Message boxes and file dialogs of every window backend answered by a
// test instead of a person, through the dialog layer's hooks.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "dialog/backend.h"

namespace dialogtest {

// Records every message box and file dialog; answers questions from a
// script (Cancel when it runs out) and file dialogs from a list.
class Interceptor {
public:
    Interceptor() {
        dialog::SetMessageBoxHook([this](const dialog::MessageBoxRequest& request) {
            messages.push_back(request);
            if (request.buttons == dialog::Buttons::Ok) return dialog::Answer::Ok;
            if (answers.empty()) return dialog::Answer::Cancel;
            const dialog::Answer answer = answers.front();
            answers.pop_front();
            return answer;
        });
        dialog::SetFilePickerHook([this](const dialog::FilePickerRequest& request) {
            pickerRequests.push_back(request);
            std::optional<std::string> name;
            if (!pickedFiles.empty()) {
                name = pickedFiles.front();
                pickedFiles.pop_front();
            }
            return name;
        });
    }
    ~Interceptor() {
        dialog::SetMessageBoxHook(nullptr);
        dialog::SetFilePickerHook(nullptr);
    }
    Interceptor(const Interceptor&) = delete;
    Interceptor& operator=(const Interceptor&) = delete;

    std::deque<dialog::Answer> answers;
    std::deque<std::optional<std::string>> pickedFiles;
    std::vector<dialog::MessageBoxRequest> messages;
    std::vector<dialog::FilePickerRequest> pickerRequests;
};

}  // namespace dialogtest
