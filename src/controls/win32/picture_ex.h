#pragma once
// CPictureEx: a picture at its natural size, decoded by the OLE picture loader; animated
// GIF data is cut into frames and played on a thread of its own (the initialization
// dialog's busy animation).
#include <cstddef>
#include <memory>
#include <string>

#include "controls/win32/picture_canvas.h"
#include "platform/win32/subclassed_window.h"

class CPictureEx : public win32::SubclassedWindow {
  public:
    // How long Stop waits for the animation thread.
    static constexpr DWORD kStopBoundMs = 5000;

    CPictureEx() = default;
    ~CPictureEx() override;

    bool SubclassDlgItem(HWND dialog, int controlId);
    // The install log the control reports its troubles to; none until it is given.
    void LogTo(std::wstring logPath) { logPath_ = std::move(logPath); }
    // The installer's own resource of type "GIF" with this id.
    bool LoadFromResource(int id);
    // Decodes the data and prepares the canvas; the window takes the picture's size.
    bool LoadFromMemory(const void* data, size_t size);
    // Starts the animation, or renders the still picture once.
    void Draw();
    // Ends the animation thread, if any.
    void Stop();
    // Stops and releases everything loaded.
    void Unload();
    // What a screen reader calls the picture.
    void SetAccessibleName(const std::wstring& name) { accessibleName_ = name; }

    // Whether an animation thread is running (for the dialog and the tests).
    bool IsPlaying() const { return thread_ != nullptr; }
    int PictureWidth() const { return width_; }
    int PictureHeight() const { return height_; }
    // The size the window shows it at: GIF pixels are reference pixels, drawn scaled to the
    // window's resolution; other pictures come in the resolution's pixels already.
    int ShownWidth() const;
    int ShownHeight() const;
    // Follows the window to another resolution: the window takes the new shown size.
    void SetDpi(int dpi);
    // The canvas being shown, if any; an animation thread that outlived Stop keeps it.
    std::weak_ptr<controls::PictureCanvas> Canvas() const { return canvas_; }

  protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    bool LoadAnimation(const unsigned char* data, size_t size);
    bool PrepareCanvas(int width, int height);
    void FitWindow();
    void CopyCanvas(HDC target);

    int width_ = 0;
    int height_ = 0;
    int dpi_ = 96;
    bool referencePixels_ = false;  // GIF data
    IPicture* still_ = nullptr;
    std::vector<controls::GifFrame> frames_;  // handed to the canvas once it exists
    std::shared_ptr<controls::PictureCanvas> canvas_;
    HANDLE thread_ = nullptr;
    std::wstring logPath_;
    std::wstring accessibleName_;
};
