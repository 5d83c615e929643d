/*
 * Loads a picture from a resource or from memory and shows it in a subclassed window through a
 * PictureCanvas. GIF data is sized from its logical screen, and data with two or more frames is
 * split into one-frame GIFs, each decoded and handed with its timing to the canvas; other data is
 * decoded once as a still picture sized from HIMETRIC. Draw either starts a thread that plays the
 * frames with its own reference to the canvas or renders the still picture once, and painting
 * copies the canvas scaled to the shown size. Stop must end the thread or let go of it before
 * pictures are released, which Unload and WM_DESTROY both do.
 */
#include "controls/win32/picture_ex.h"

#include "app/install_log.h"
#include "app/text_format.h"
#include "controls/gif_reader.h"
#include "controls/win32/accessible_control.h"
#include "controls/win32/memory_stream.h"
#include "platform/win32/window_dpi.h"

namespace {

using controls::GifFrame;
using controls::PictureCanvas;
using controls::PictureRect;

// The picture the OLE loader decodes from a copy of the bytes; null when it cannot.
IPicture* LoadPicture(const unsigned char* data, size_t size) {
    IStream* stream = controls::CreateMemoryStream(data, size);
    if (stream == nullptr) {
        return nullptr;
    }
    IPicture* picture = nullptr;
    // OleLoadPicture takes a LONG size; LoadFromMemory's upper bound keeps this cast in range.
    if (FAILED(OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(&picture)))) {
        picture = nullptr;
    }
    stream->Release();
    return picture;
}

// The animation thread's view of the canvas: the frame schedule drives it.
class ThreadCanvas : public controls::AnimationCanvas {
  public:
    explicit ThreadCanvas(PictureCanvas& canvas) : canvas_(canvas) {}
    bool StopRequested() override { return canvas_.StopRequested(); }
    void Render(size_t frame) override {
        // The frames vector is filled before the thread starts and is cleared only by the canvas
        // destructor, which cannot run while this thread holds its reference.
        const GifFrame& shown = canvas_.frames[frame];
        if (canvas_.Render(shown.picture, shown.timing.rect)) {
            canvas_.Invalidate();
        }
    }
    void Wait(uint32_t milliseconds) override { canvas_.Wait(milliseconds); }
    void Fill(const PictureRect& rect) override { canvas_.Fill(rect); }
    void SaveUnder(const PictureRect& rect) override { canvas_.SaveUnder(rect); }
    void RestoreUnder(const PictureRect& rect) override { canvas_.RestoreUnder(rect); }

  private:
    PictureCanvas& canvas_;
};

// Holds its own reference to the canvas: it is freed by whichever of the control and the
// thread lets go last.
DWORD WINAPI AnimationThread(void* argument) {
    // Takes ownership of the heap shared pointer that Draw passed in, so the thread's reference is
    // dropped when the function returns.
    const std::unique_ptr<std::shared_ptr<PictureCanvas>> canvas(
        static_cast<std::shared_ptr<PictureCanvas>*>(argument));
    PictureCanvas& shared = **canvas;
    std::vector<controls::AnimationFrame> timings;
    for (const GifFrame& frame : shared.frames) {
        timings.push_back(frame.timing);
    }
    ThreadCanvas target(shared);
    controls::PlayAnimation(timings, shared.Width(), shared.Height(), shared.position, target);
    return 0;
}

void ReleaseFrames(std::vector<GifFrame>& frames) {
    for (GifFrame& frame : frames) {
        frame.picture->Release();
    }
    frames.clear();
}

}  // namespace

CPictureEx::~CPictureEx() {
    Unload();
}

bool CPictureEx::LoadFromResource(int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), L"GIF");
    if (found == nullptr) {
        return false;
    }
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    // Resource data belongs to the module and needs no freeing; LoadFromMemory decodes from copies
    // of the bytes.
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr || size == 0) {
        return false;
    }
    return LoadFromMemory(data, size);
}

bool CPictureEx::SubclassDlgItem(HWND dialog, int controlId) {
    if (!AttachDlgItem(dialog, controlId))
        return false;
    // The resolution at attach time; SetDpi follows later changes.
    dpi_ = win32::WindowDpi(Handle());
    return true;
}

int CPictureEx::ShownWidth() const {
    // GIF sizes are scaled here with the window's dpi; other pictures were converted to device
    // pixels with LOGPIXELS when loaded, so they pass through unchanged.
    return referencePixels_ ? win32::ScaleToDpi(width_, dpi_) : width_;
}

int CPictureEx::ShownHeight() const {
    return referencePixels_ ? win32::ScaleToDpi(height_, dpi_) : height_;
}

void CPictureEx::SetDpi(int dpi) {
    if (dpi <= 0 || dpi == dpi_)
        return;
    dpi_ = dpi;
    // Without a canvas only the dpi is kept, and the next load sizes the window with it.
    if (canvas_ != nullptr) {
        FitWindow();
        canvas_->Invalidate();
    }
}

void CPictureEx::FitWindow() {
    SetWindowPos(Handle(), nullptr, 0, 0, ShownWidth(), ShownHeight(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPictureEx::CopyCanvas(HDC target) {
    // The canvas stays at the picture's own pixel size; any scaling happens in this copy.
    if (canvas_ != nullptr)
        canvas_->CopyTo(target, ShownWidth(), ShownHeight());
}

bool CPictureEx::LoadFromMemory(const void* data, size_t size) {
    // Unloading first means a failed load leaves the control empty instead of showing the previous
    // picture.
    Unload();
    if (data == nullptr || size == 0 || size > 0x7FFFFFFF) {
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    referencePixels_ = controls::IsGifData(bytes, size);
    if (referencePixels_) {
        if (!LoadAnimation(bytes, size)) {
            return false;
        }
    } else {
        still_ = LoadPicture(bytes, size);
        if (still_ == nullptr) {
            return false;
        }
        // The picture's natural size, from HIMETRIC units at the window's resolution.
        OLE_XSIZE_HIMETRIC width = 0;
        OLE_YSIZE_HIMETRIC height = 0;
        still_->get_Width(&width);
        still_->get_Height(&height);
        HDC dc = GetDC(Handle());
        // 2540 HIMETRIC units make an inch: a width of 847 units at 96 dpi gives MulDiv(847, 96,
        // 2540) = 32 pixels, rounded from 32.01.
        width_ = MulDiv(width, GetDeviceCaps(dc, LOGPIXELSX), 2540);
        height_ = MulDiv(height, GetDeviceCaps(dc, LOGPIXELSY), 2540);
        ReleaseDC(Handle(), dc);
    }
    if (!PrepareCanvas(width_, height_)) {
        Unload();
        return false;
    }
    return true;
}

bool CPictureEx::LoadAnimation(const unsigned char* data, size_t size) {
    controls::GifScreen screen;
    if (!controls::ReadGifScreen(data, size, screen)) {
        return false;
    }
    width_ = screen.width;
    height_ = screen.height;
    const size_t count = controls::CountGifFrames(data, size, screen);
    if (count == 0) {
        return false;
    }
    // A one-frame GIF is decoded whole as a still picture and frames_ stays empty;
    // referencePixels_ stays set, so it is still shown dpi-scaled.
    if (count == 1) {
        still_ = LoadPicture(data, size);
        return still_ != nullptr;
    }
    controls::GifBlockWalker walker(data, size, screen);
    controls::GifGraphicBlock block;
    while (walker.Next(block)) {
        // A standalone GIF for this one block, decoded like any other picture data.
        const std::vector<uint8_t> alone = controls::BuildFrameGif(data, screen, block);
        IPicture* picture = LoadPicture(alone.data(), alone.size());
        if (picture == nullptr) {
            continue;  // a frame that does not decode is left out; the others play
        }
        GifFrame frame;
        frame.picture = picture;
        frame.timing.rect = {block.left, block.top, block.width, block.height};
        frame.timing.delay = block.delay;
        frame.timing.disposal = block.disposal;
        frames_.push_back(frame);
    }
    return !frames_.empty();
}

bool CPictureEx::PrepareCanvas(int width, int height) {
    // The window takes the shown size before the canvas exists; the canvas itself uses the
    // unscaled picture size.
    FitWindow();
    canvas_ = PictureCanvas::Create(Handle(), width, height);
    if (canvas_ == nullptr) {
        return false;
    }
    canvas_->frames = std::move(frames_);
    // A moved-from vector is valid but unspecified; clear makes it empty for Unload's
    // ReleaseFrames.
    frames_.clear();
    return true;
}

void CPictureEx::Draw() {
    // Does nothing while a thread is running, so repeated calls start at most one thread.
    if (canvas_ == nullptr || thread_ != nullptr) {
        return;
    }
    if (canvas_->frames.size() >= 2) {
        auto* argument = new std::shared_ptr<PictureCanvas>(canvas_);
        // Created suspended so that thread_ is stored before the thread runs; on success the
        // thread owns argument, and on failure it is deleted here.
        thread_ = CreateThread(nullptr, 0, &AnimationThread, argument, CREATE_SUSPENDED, nullptr);
        if (thread_ == nullptr) {
            delete argument;
            return;
        }
        ResumeThread(thread_);
        return;
    }
    // A still picture, or the only frame of an animation whose other frames did not decode.
    const bool rendered =
        still_ != nullptr
            ? canvas_->Render(still_, PictureRect{0, 0, width_, height_})
            : canvas_->Render(canvas_->frames[0].picture, canvas_->frames[0].timing.rect);
    if (rendered) {
        canvas_->Invalidate();
    }
}

void CPictureEx::Stop() {
    if (canvas_ == nullptr) {
        return;
    }
    canvas_->RequestStop();
    if (thread_ != nullptr) {
        // RequestStop's event cuts a frame's wait short, so a thread that is only waiting ends
        // well within the bound.
        const DWORD ended = WaitForSingleObject(thread_, kStopBoundMs);
        CloseHandle(thread_);
        thread_ = nullptr;
        if (ended != WAIT_OBJECT_0) {
            // The thread may still draw: it keeps the canvas (and its stop request) until it
            // ends, and the control lets go of it.
            if (!logPath_.empty())
                install_log::AppendLine(
                    logPath_, text::Format(L"CPictureEx: animation thread did not end within %d "
                                           L"ms; its canvas is freed when it ends",
                                           static_cast<int>(kStopBoundMs)));
            // The stop flag stays set on the canvas the thread keeps, and the next load makes a
            // fresh canvas.
            canvas_.reset();
            return;
        }
    }
    // Cleared only once no thread can still read it, so the thread started by the next Draw does
    // not stop at once.
    canvas_->ClearStop();
}

void CPictureEx::Unload() {
    Stop();
    // Stop comes first so no thread renders a frame while pictures are released; the canvas's own
    // frames go with its destructor when the last reference is dropped.
    if (still_ != nullptr) {
        still_->Release();
        still_ = nullptr;
    }
    // frames_ holds pictures only when a load failed before they reached the canvas.
    ReleaseFrames(frames_);
    canvas_.reset();
    width_ = 0;
    height_ = 0;
}

LRESULT CPictureEx::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(Handle(), &paint);
            CopyCanvas(dc);
            EndPaint(Handle(), &paint);
            return 0;
        }
        case WM_GETOBJECT: {
            LRESULT answer = 0;
            if (controls::AnswerAccessibleObject(Handle(), wParam, lParam,
                                                 controls::AccessibleRole::Graphic, accessibleName_,
                                                 answer))
                return answer;
            return DefaultHandling(message, wParam, lParam);
        }
        case WM_PRINTCLIENT:
            // Drawing into a caller's DC: captures and tests see what the window shows.
            CopyCanvas(reinterpret_cast<HDC>(wParam));
            return 0;
        case win32::kDpiChangedAfterParent:
            SetDpi(win32::WindowDpi(Handle()));
            return 0;
        case WM_DESTROY:
            // The thread invalidates this window, so it is stopped before the window goes away.
            Stop();
            return DefaultHandling(message, wParam, lParam);
        default:
            return DefaultHandling(message, wParam, lParam);
    }
}
