#include <utility>

#include "dialog/backend.h"

namespace dialog {

namespace {

MessageBoxHook& MessageBoxHookSlot() {
    static MessageBoxHook hook;
    return hook;
}

FilePickerHook& FilePickerHookSlot() {
    static FilePickerHook hook;
    return hook;
}

}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { MessageBoxHookSlot() = std::move(hook); }
void SetFilePickerHook(FilePickerHook hook) { FilePickerHookSlot() = std::move(hook); }
const MessageBoxHook& CurrentMessageBoxHook() { return MessageBoxHookSlot(); }
const FilePickerHook& CurrentFilePickerHook() { return FilePickerHookSlot(); }

}  // namespace dialog
