// The Windows form of the file access.
//
// Each step below the base is a handle-relative open (NtCreateFile with the folder the step
// before opened as its root directory), never a whole path handed to the system: a path string
// would be re-read from the top by every open, and a folder renamed or replaced in between
// would move the open elsewhere. Each step opens the entry itself, not what a reparse point in
// its place leads to (FILE_OPEN_REPARSE_POINT), and a symbolic link or junction there is
// refused before anything behind it is touched; a network target behind a link would otherwise
// be contacted already. Then the step's handle must name an entry directly inside the folder it
// was opened from (GetFinalPathNameByHandleW of both): that catches whatever led elsewhere
// without showing itself as a reparse point, and tells the entry's own name, so that a short
// name cannot stand in for a folder the scope denies by its long one.
#include <windows.h>

#include <winternl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "files/os_error.hpp"
#include "files/path_scope.hpp"
#include "files/path_spelling.hpp"
#include "files/utf8.hpp"
#include "platform/file_system.hpp"
#include "platform/win32/files/system_errors.hpp"
#include "platform/win32/system/wide_text.hpp"

namespace windhover::files {

const PathStyle system_path_style = PathStyle::windows;

void File::close(Native native) noexcept {
    CloseHandle(reinterpret_cast<HANDLE>(native));
}

namespace {

// The HANDLE a File holds on Windows.
HANDLE handle_of(const File& file) {
    return reinterpret_cast<HANDLE>(file.native());
}

File adopt(HANDLE handle) {
    return File(reinterpret_cast<File::Native>(handle));
}

using win32::errno_of_error;
using win32::errno_of_status;

constexpr ULONG share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int last_error() {
    return errno_of_error(GetLastError());
}

// One folder entry's name as the system takes it. Characters Windows does not allow in a name
// are refused rather than passed on: ':' would open a stream of the file, and a name ending in
// a dot or a space is one the rest of the system cannot reach again.
std::expected<std::wstring, int> entry_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return std::unexpected(EXDEV);
    if (!valid_utf8(name)) return std::unexpected(EILSEQ);
    constexpr std::string_view forbidden = "<>:\"/\\|?*";
    const bool bad_character = std::ranges::any_of(name, [&](char c) {
        return static_cast<unsigned char>(c) < 0x20 || forbidden.find(c) != std::string_view::npos;
    });
    if (bad_character || name.back() == '.' || name.back() == ' ')
        return std::unexpected(name_not_allowed);
    return windhover::win32::widen(name);
}

std::expected<std::wstring, int> final_path(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            handle, path.data(), static_cast<DWORD>(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return std::unexpected(last_error());
        if (length < path.size()) {
            path.resize(length);
            if (path.ends_with(L'\\')) path.pop_back();  // a drive's root
            return path;
        }
        path.resize(length);
    }
}

struct Tag {
    DWORD attributes = 0;
    DWORD reparse_tag = 0;
};

std::expected<Tag, int> tag_of(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info))
        return std::unexpected(last_error());
    return Tag{info.FileAttributes, info.ReparseTag};
}

// A link of any kind: a reparse point that names another entry (symbolic link, junction). The
// file system reports some links without a tag of their own; those count too.
bool is_link(DWORD attributes, DWORD reparse_tag) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (reparse_tag == 0 || IsReparseTagNameSurrogate(reparse_tag));
}

struct Request {
    ACCESS_MASK access;
    ULONG disposition;  // FILE_OPEN or FILE_CREATE
    ULONG options;      // FILE_DIRECTORY_FILE and the like
};

std::expected<File, int> nt_open(HANDLE root, const std::wstring& name, const Request& request,
                                 bool reparse_point_itself) {
    UNICODE_STRING text{};
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes{};
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK io{};
    HANDLE handle = nullptr;
    const ULONG options = request.options | FILE_SYNCHRONOUS_IO_NONALERT |
                          (reparse_point_itself ? FILE_OPEN_REPARSE_POINT : 0);
    const NTSTATUS status = NtCreateFile(
        &handle, request.access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &io, nullptr,
        FILE_ATTRIBUTE_NORMAL, share_all, request.disposition, options, nullptr, 0);
    if (!NT_SUCCESS(status)) return std::unexpected(errno_of_status(status));
    return adopt(handle);
}

// An open folder and the name the system gives it, which each step's entry must lie in.
struct Folder {
    const File* handle;
    std::wstring path;
};

enum class Links { refused, opened_as_themselves };

// An entry opened by a step, and the name the system gives it.
struct Opened {
    File file;
    std::wstring path;
};

// The entry `name` directly inside `folder`, checked as the comment at the top describes.
std::expected<Opened, int> step(const Folder& folder, std::string_view name, const Request& request,
                                Links links) {
    auto wide = entry_name(name);
    if (!wide) return std::unexpected(wide.error());
    auto file = nt_open(handle_of(*folder.handle), *wide, request, true);
    if (!file) return std::unexpected(file.error());
    auto tag = tag_of(handle_of(*file));
    if (!tag) return std::unexpected(tag.error());
    if ((tag->attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (is_link(tag->attributes, tag->reparse_tag)) {
            if (links == Links::refused) return std::unexpected(ELOOP);
        } else if (request.disposition == FILE_OPEN) {
            // Another kind of reparse point (a file kept in the cloud, a deduplicated one) is
            // the entry itself with its contents elsewhere: open it the ordinary way.
            file = nt_open(handle_of(*folder.handle), *wide, request, false);
            if (!file) return std::unexpected(file.error());
        }
    }
    auto path = final_path(handle_of(*file));
    if (!path) return std::unexpected(path.error());
    const std::wstring& parent = folder.path;
    const bool inside = path->size() > parent.size() + 1 && path->starts_with(parent) &&
                        (*path)[parent.size()] == L'\\' &&
                        path->find(L'\\', parent.size() + 1) == std::wstring::npos;
    if (!inside) return std::unexpected(ELOOP);
    const std::wstring_view own = std::wstring_view(*path).substr(parent.size() + 1);
    if (CompareStringOrdinal(own.data(), static_cast<int>(own.size()), wide->data(),
                             static_cast<int>(wide->size()), TRUE) != CSTR_EQUAL)
        return std::unexpected(name_is_alias);
    return Opened{std::move(*file), std::move(*path)};
}

constexpr Request folder_step{FILE_TRAVERSE, FILE_OPEN, FILE_DIRECTORY_FILE};

// Walks to the folder that holds the last part and opens that part with `last`.
std::expected<File, int> walk(const File& base, std::string_view relative, const Request& last,
                              Links last_links) {
    auto base_path = final_path(handle_of(base));
    if (!base_path) return std::unexpected(base_path.error());
    const auto parts = parts_of(relative);
    Folder folder{&base, std::move(*base_path)};
    File current;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto next = step(folder, parts[i], folder_step, Links::refused);
        if (!next) return std::unexpected(next.error());
        current = std::move(next->file);
        folder = {&current, std::move(next->path)};
    }
    auto opened = step(folder, parts.back(), last, last_links);
    if (!opened) return std::unexpected(opened.error());
    return std::move(opened->file);
}

std::expected<File, int> duplicate(const File& file) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle_of(file), GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return std::unexpected(last_error());
    return adopt(copy);
}

struct AccessRequest {
    Request request;
    Links links;
};

constexpr std::array<AccessRequest, 3> access_requests{{
    // A folder opened for reading is told apart by its status, as on Linux, so that a link
    // in its place is still refused as a link.
    {{FILE_READ_DATA, FILE_OPEN, 0}, Links::refused},                         // read
    {{FILE_LIST_DIRECTORY, FILE_OPEN, FILE_DIRECTORY_FILE}, Links::refused},  // list
    {{0, FILE_OPEN, 0}, Links::opened_as_themselves},                         // probe
}};

EntryKind kind_of(DWORD attributes, DWORD reparse_tag) {
    if (is_link(attributes, reparse_tag)) return {false, false, true};
    const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool device = (attributes & FILE_ATTRIBUTE_DEVICE) != 0;
    return {directory, !directory && !device, false};
}

}  // namespace

std::expected<File, int> open_base(const std::string& directory) {
    // The "\\?\" form takes the path as it is, past the old length limit; it is normal already.
    const std::wstring path = L"\\\\?\\" + native_path(directory).wstring();
    HANDLE handle = CreateFileW(
        path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
        share_all, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
    File base = adopt(handle);
    auto tag = tag_of(handle_of(base));
    if (!tag) return std::unexpected(tag.error());
    if ((tag->attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return std::unexpected(ENOTDIR);
    return base;
}

std::expected<File, int> open_below(const File& base, std::string_view relative, Access access) {
    // The base itself: its status tells a reader it is a folder, as on Linux.
    if (relative.empty()) return duplicate(base);
    const auto& [request, links] = access_requests[static_cast<std::size_t>(access)];
    return walk(base, relative, request, links);
}

std::expected<void, int> make_directory_beneath(const File& base, std::string_view relative,
                                                bool recursive) {
    const auto parts = parts_of(relative);
    if (parts.empty()) return recursive ? std::expected<void, int>{} : std::unexpected(EEXIST);
    auto base_path = final_path(handle_of(base));
    if (!base_path) return std::unexpected(base_path.error());
    Folder folder{&base, std::move(*base_path)};
    File current;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::expected<Opened, int> next = std::unexpected(ENOENT);
        if (last || recursive) {
            next = step(folder, parts[i], {FILE_TRAVERSE, FILE_CREATE, FILE_DIRECTORY_FILE},
                        Links::refused);
            if (next && last) return {};
            if (!next && (next.error() != EEXIST || !recursive))
                return std::unexpected(next.error());
        }
        // Whatever is there now, made by us or found, must be a real folder to go on.
        if (!next) next = step(folder, parts[i], folder_step, Links::refused);
        if (!next) return std::unexpected(next.error() == ENOTDIR ? EEXIST : next.error());
        if (last) return {};
        current = std::move(next->file);
        folder = {&current, std::move(next->path)};
    }
    return {};
}

std::expected<FileStatus, int> status_of(const File& file) {
    // A pipe or a device has no size or names of its own to tell, as on Linux.
    if (GetFileType(handle_of(file)) != FILE_TYPE_DISK) return FileStatus{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle_of(file), &info)) return std::unexpected(last_error());
    auto tag = tag_of(handle_of(file));
    if (!tag) return std::unexpected(tag.error());
    return FileStatus{kind_of(info.dwFileAttributes, tag->reparse_tag),
                      (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                      info.nNumberOfLinks};
}

std::expected<std::size_t, int> read_some(const File& file, char* into, std::size_t size) {
    const auto chunk =
        static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (ReadFile(handle_of(file), into, chunk, &got, nullptr)) return got;
    const DWORD error = GetLastError();
    // The writing end of a pipe closed: the end of what it had to give.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    return std::unexpected(errno_of_error(error));
}

// The pages of a fresh allocation come as they are first touched here too; whether faulting them
// in at once pays off on Windows has not been measured, so reads fill the buffer as it comes.
void prepare_buffer(void*, std::size_t) {}

std::expected<std::vector<DirectoryEntry>, int> list_directory(File directory) {
    // The buffer's entries start on 8-byte boundaries, as the records they hold require.
    std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));
    const auto bytes = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
    std::vector<DirectoryEntry> entries;
    FILE_INFO_BY_HANDLE_CLASS which = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(handle_of(directory), which, buffer.data(), bytes)) {
            if (GetLastError() == ERROR_NO_MORE_FILES) return entries;
            return std::unexpected(last_error());
        }
        which = FileIdBothDirectoryInfo;
        const auto* at = reinterpret_cast<const std::byte*>(buffer.data());
        for (;;) {
            const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
            auto text = windhover::win32::narrow(name);
            // A name with a lone surrogate has no UTF-8 spelling page script could call it by, and
            // its stand-in could be another entry's real name: it is not listed, as on Linux.
            const bool spelt = windhover::win32::widen(text) == name;
            if (name != L"." && name != L".." && spelt)
                // A reparse point's entry carries its tag where extended attributes' size is.
                entries.push_back({std::move(text), kind_of(entry->FileAttributes, entry->EaSize)});
            if (entry->NextEntryOffset == 0) break;
            at += entry->NextEntryOffset;
        }
    }
}

}  // namespace windhover::files
