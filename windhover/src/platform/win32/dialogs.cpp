#include "platform/win32/dialogs.hpp"

#include <commctrl.h>
#include <shobjidl.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/win32/com.hpp"
#include "platform/win32/system/wide_text.hpp"

namespace windhover::win32 {
namespace {

constexpr int custom_ok = 100, custom_cancel = 101;

struct Answer {
    int id;
    std::string name;
};

struct Buttons {
    TASKDIALOG_COMMON_BUTTON_FLAGS common = 0;
    std::vector<Answer> custom;  // shown as buttons of their own, in this order
    std::vector<Answer> answers;
};

Buttons buttons_for(const MessageDialog& dialog) {
    const std::string ok = dialog.ok_label.empty() ? "Ok" : dialog.ok_label;
    const std::string cancel = dialog.cancel_label.empty() ? "Cancel" : dialog.cancel_label;
    switch (dialog.buttons) {
        case MessageButtons::ok:
            return {TDCBF_OK_BUTTON, {}, {{IDOK, "Ok"}}};
        case MessageButtons::ok_cancel:
            return {
                TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON, {}, {{IDOK, "Ok"}, {IDCANCEL, "Cancel"}}};
        case MessageButtons::yes_no:
            return {TDCBF_YES_BUTTON | TDCBF_NO_BUTTON, {}, {{IDYES, "Yes"}, {IDNO, "No"}}};
        case MessageButtons::yes_no_cancel:
            return {TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON,
                    {},
                    {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}};
        case MessageButtons::ok_custom:
            return {0, {{custom_ok, ok}}, {{custom_ok, ok}}};
        case MessageButtons::ok_cancel_custom:
            return {0,
                    {{custom_ok, ok}, {custom_cancel, cancel}},
                    {{custom_ok, ok}, {custom_cancel, cancel}, {IDCANCEL, cancel}}};
    }
    return {TDCBF_OK_BUTTON, {}, {{IDOK, "Ok"}}};
}

PCWSTR icon_for(MessageKind kind) {
    switch (kind) {
        case MessageKind::warning:
            return TD_WARNING_ICON;
        case MessageKind::error:
            return TD_ERROR_ICON;
        case MessageKind::info:
            break;
    }
    return TD_INFORMATION_ICON;
}

// The file choosers want a single-threaded apartment, as windows do.
constexpr DWORD dialog_apartment = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE;

std::optional<std::filesystem::path> path_of(IShellItem* item) {
    wchar_t* name = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) return std::nullopt;
    std::filesystem::path result(name);
    CoTaskMemFree(name);
    return result;
}

// Filters and default location, the same for opening and saving.
void prepare(IFileDialog& chooser, const FileDialog& dialog) {
    if (!dialog.title.empty()) chooser.SetTitle(widen(dialog.title).c_str());
    std::vector<std::wstring> names, patterns;
    for (const auto& filter : dialog.filters) {
        std::wstring pattern;
        for (const auto& extension : filter.extensions)
            pattern += (pattern.empty() ? L"*." : L";*.") + widen(extension);
        names.push_back(widen(filter.name));
        patterns.push_back(pattern.empty() ? L"*.*" : pattern);
    }
    std::vector<COMDLG_FILTERSPEC> filters;
    for (std::size_t i = 0; i < names.size(); ++i)
        filters.push_back({names[i].c_str(), patterns[i].c_str()});
    if (!filters.empty()) chooser.SetFileTypes(static_cast<UINT>(filters.size()), filters.data());
    if (!dialog.default_path) return;
    const auto& start = *dialog.default_path;
    const bool is_folder = std::filesystem::is_directory(start);
    Com<IShellItem> folder;
    const auto folder_path = is_folder ? start : start.parent_path();
    if (!folder_path.empty() &&
        SUCCEEDED(SHCreateItemFromParsingName(folder_path.c_str(), nullptr, iid_of<IShellItem>(),
                                              folder.put_void())))
        chooser.SetFolder(folder.get());
    if (!is_folder && start.has_filename()) chooser.SetFileName(start.filename().c_str());
}

// The chooser is noted while its Show runs, so that closing the dialog can end it.
HRESULT show_noted(IFileDialog& chooser, HWND owner, Win32Dialogs::Showing& showing) {
    showing.chooser = &chooser;
    const HRESULT shown = chooser.Show(owner);
    showing.chooser = nullptr;
    return shown;
}

std::optional<std::vector<std::filesystem::path>> run_open(HWND owner, const FileDialog& dialog,
                                                           Win32Dialogs::Showing& showing) {
    const ComApartment apartment(dialog_apartment);
    Com<IFileOpenDialog> chooser;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                iid_of<IFileOpenDialog>(), chooser.put_void())))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    chooser->GetOptions(&options);
    options |= FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST;
    if (dialog.directory) options |= FOS_PICKFOLDERS;
    if (dialog.multiple) options |= FOS_ALLOWMULTISELECT;
    chooser->SetOptions(options);
    prepare(*chooser, dialog);
    if (FAILED(show_noted(*chooser, owner, showing))) return std::nullopt;
    Com<IShellItemArray> results;
    if (FAILED(chooser->GetResults(results.put()))) return std::nullopt;
    DWORD count = 0;
    results->GetCount(&count);
    std::vector<std::filesystem::path> chosen;
    for (DWORD i = 0; i < count; ++i) {
        Com<IShellItem> item;
        if (FAILED(results->GetItemAt(i, item.put()))) continue;
        if (auto path = path_of(item.get())) chosen.push_back(std::move(*path));
    }
    return chosen;
}

std::optional<std::filesystem::path> run_save(HWND owner, const FileDialog& dialog,
                                              Win32Dialogs::Showing& showing) {
    const ComApartment apartment(dialog_apartment);
    Com<IFileSaveDialog> chooser;
    if (FAILED(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                iid_of<IFileSaveDialog>(), chooser.put_void())))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    chooser->GetOptions(&options);
    chooser->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_OVERWRITEPROMPT);
    prepare(*chooser, dialog);
    if (FAILED(show_noted(*chooser, owner, showing))) return std::nullopt;
    Com<IShellItem> item;
    if (FAILED(chooser->GetResult(item.put()))) return std::nullopt;
    return path_of(item.get());
}

HRESULT CALLBACK note_window(HWND window, UINT notification, WPARAM, LPARAM, LONG_PTR data) {
    auto* shown = reinterpret_cast<ShownMessage*>(data);
    if (notification == TDN_CREATED) shown->window = window;
    if (notification == TDN_DESTROYED) shown->window = nullptr;
    return S_OK;
}

}  // namespace

std::string show_message(HWND owner, const MessageDialog& dialog, ShownMessage* shown) {
    const auto buttons = buttons_for(dialog);
    const std::wstring title = widen(dialog.title);
    const std::wstring text = widen(dialog.message);
    std::vector<std::wstring> labels;
    for (const auto& button : buttons.custom) labels.push_back(widen(button.name));
    std::vector<TASKDIALOG_BUTTON> custom;
    for (std::size_t i = 0; i < labels.size(); ++i)
        custom.push_back({buttons.custom[i].id, labels[i].c_str()});

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    // Esc and the close box answer "Cancel", whatever buttons the dialog has.
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_SIZE_TO_CONTENT;
    config.dwCommonButtons = buttons.common;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = icon_for(dialog.kind);
    config.pszContent = text.c_str();
    config.cButtons = static_cast<UINT>(custom.size());
    config.pButtons = custom.empty() ? nullptr : custom.data();
    if (shown) {
        shown->button = buttons.answers.front().id;  // always one it shows
        config.pfCallback = note_window;
        config.lpCallbackData = reinterpret_cast<LONG_PTR>(shown);
    }

    int pressed = IDCANCEL;
    if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return "Cancel";
    for (const auto& answer : buttons.answers)
        if (answer.id == pressed) return answer.name;
    return "Cancel";
}

Win32Dialogs::Win32Dialogs(std::function<void(std::function<void()>)> post,
                           std::function<HWND(std::string_view)> window)
    : post_(std::move(post)), window_(std::move(window)) {}

template <class Answer>
void Win32Dialogs::run(DialogId id, std::function<Answer(Showing&)> show,
                       std::function<void(Answer)> done) {
    auto showing = std::make_shared<Showing>();
    showing_.insert_or_assign(id, showing);
    post_([this, id, showing, show = std::move(show), done = std::move(done)] {
        if (showing->closed) return;
        Answer answer = show(*showing);
        showing_.erase(id);
        if (!showing->closed) done(std::move(answer));
    });
}

void Win32Dialogs::close(DialogId id) {
    const auto it = showing_.find(id);
    if (it == showing_.end()) return;
    const auto showing = it->second;
    showing_.erase(it);
    showing->closed = true;
    // Either ends the dialog as a press would; its modal loop returns once the loop is back in it.
    if (showing->message.window)
        PostMessageW(showing->message.window, TDM_CLICK_BUTTON, showing->message.button, 0);
    if (showing->chooser) showing->chooser->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED));
}

void Win32Dialogs::message(DialogOwner owner, MessageDialog dialog,
                           std::function<void(std::string)> done) {
    run<std::string>(
        owner.id,
        [this, owner, dialog = std::move(dialog)](Showing& showing) {
            return show_message(window_(owner.window), dialog, &showing.message);
        },
        std::move(done));
}

void Win32Dialogs::open(
    DialogOwner owner, FileDialog dialog,
    std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) {
    run<std::optional<std::vector<std::filesystem::path>>>(
        owner.id,
        [this, owner, dialog = std::move(dialog)](Showing& showing) {
            return run_open(window_(owner.window), dialog, showing);
        },
        std::move(done));
}

void Win32Dialogs::save(DialogOwner owner, FileDialog dialog,
                        std::function<void(std::optional<std::filesystem::path>)> done) {
    run<std::optional<std::filesystem::path>>(
        owner.id,
        [this, owner, dialog = std::move(dialog)](Showing& showing) {
            return run_save(window_(owner.window), dialog, showing);
        },
        std::move(done));
}

}  // namespace windhover::win32
