#include "platform/win32/webview/response_stream.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

namespace windhover::win32::webview {
namespace {

// Read-only, with one read position as every stream has; a clone shares the bytes and has its
// own position. Free-threaded (it says so as an agile object), so COM hands it to any thread as
// it is.
class ResponseStream final : public IStream, public IAgileObject {
  public:
    ResponseStream(std::shared_ptr<const Bytes> body, ULONGLONG position)
        : body_(std::move(body)), position_(position) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *out = static_cast<IStream*>(this);
        } else if (iid == IID_IAgileObject) {
            *out = static_cast<IAgileObject*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE Read(void* into, ULONG wanted, ULONG* read) override {
        if (!into) return STG_E_INVALIDPOINTER;
        const std::scoped_lock lock(mutex_);
        const ULONGLONG left = position_ < body_->size() ? body_->size() - position_ : 0;
        const auto count = static_cast<ULONG>(std::min<ULONGLONG>(wanted, left));
        if (count) std::memcpy(into, body_->data() + position_, count);
        position_ += count;
        if (read) *read = count;
        return count < wanted ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
        if (written) *written = 0;
        return STG_E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* now) override {
        const std::scoped_lock lock(mutex_);
        LONGLONG base = 0;
        switch (origin) {
            case STREAM_SEEK_SET:
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<LONGLONG>(position_);
                break;
            case STREAM_SEEK_END:
                base = static_cast<LONGLONG>(body_->size());
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        if (base + move.QuadPart < 0) return STG_E_INVALIDFUNCTION;
        position_ = static_cast<ULONGLONG>(base + move.QuadPart);
        if (now) now->QuadPart = position_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* to, ULARGE_INTEGER wanted, ULARGE_INTEGER* read,
                                     ULARGE_INTEGER* written) override {
        if (!to) return STG_E_INVALIDPOINTER;
        std::uint8_t chunk[16384];
        ULONGLONG moved = 0;
        while (moved < wanted.QuadPart) {
            ULONG got = 0;
            const auto asked =
                static_cast<ULONG>(std::min<ULONGLONG>(sizeof chunk, wanted.QuadPart - moved));
            Read(chunk, asked, &got);
            if (got == 0) break;
            ULONG put = 0;
            if (const HRESULT result = to->Write(chunk, got, &put); FAILED(result)) return result;
            moved += got;
        }
        if (read) read->QuadPart = moved;
        if (written) written->QuadPart = moved;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* about, DWORD) override {
        if (!about) return STG_E_INVALIDPOINTER;
        *about = STATSTG{};
        about->type = STGTY_STREAM;  // with no name, whatever was asked: it has none
        about->cbSize.QuadPart = body_->size();
        about->grfMode = STGM_READ | STGM_SHARE_DENY_NONE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override {
        if (!copy) return STG_E_INVALIDPOINTER;
        const std::scoped_lock lock(mutex_);
        *copy = new ResponseStream(body_, position_);
        return S_OK;
    }

  private:
    ~ResponseStream() = default;

    std::atomic<ULONG> references_{1};
    const std::shared_ptr<const Bytes> body_;
    std::mutex mutex_;
    ULONGLONG position_;
};

}  // namespace

Com<IStream> response_stream(Bytes body) {
    return Com<IStream>::adopt(
        new ResponseStream(std::make_shared<const Bytes>(std::move(body)), 0));
}

}  // namespace windhover::win32::webview
