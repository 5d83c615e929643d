/*
 * Implements the markup renderer's drawing surface on a GDI device context. The constructor
 * records the context's font, colours, background mode and text alignment, and the destructor puts
 * them back, so the surface can sit on a caller's DC for one measuring or painting pass. Fonts are
 * created on demand from styles and kept in a short list; an existing match is selected before a
 * new font is made. Images are loaded anew for every size query or drawing. Pixel effects and
 * shadows are applied to a 32-bit copy, which is then drawn with a transparent colour.
 */
#include "controls/win32/gdi_surface.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "controls/markup_values.h"
#include "controls/win32/zv_draw_manager.h"

namespace controls {

namespace {

// Fonts kept per surface: a label uses a handful of styles.
constexpr size_t kCachedFonts = 16;

// An image loaded for one size query or one drawing.
class LoadedImage {
  public:
    // Tries the sources in order, and the first that loads wins: the program's own resource, a
    // file, a resource of a library loaded as data, then a handle the caller already holds. Icons
    // are requested at the system icon size. Bitmaps are requested as DIB sections.
    explicit LoadedImage(const ImageRequest& request) : request_(request) {
        const UINT type = request.kind == ImageKind::kIcon ? IMAGE_ICON : IMAGE_BITMAP;
        const int cx = type == IMAGE_ICON ? GetSystemMetrics(SM_CXICON) : 0;
        const int cy = type == IMAGE_ICON ? GetSystemMetrics(SM_CYICON) : 0;
        const UINT flags = type == IMAGE_BITMAP ? LR_CREATEDIBSECTION : 0;
        HANDLE handle = nullptr;
        if (request.resourceId != 0) {
            handle = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(request.resourceId),
                                type, cx, cy, flags);
        }
        if (handle == nullptr && !request.file.empty())
            handle =
                LoadImageW(nullptr, request.file.c_str(), type, cx, cy, flags | LR_LOADFROMFILE);
        if (handle == nullptr && request.libraryResourceId != 0 && !request.library.empty()) {
            HMODULE library =
                LoadLibraryExW(request.library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
            if (library != nullptr) {
                handle = LoadImageW(library, MAKEINTRESOURCEW(request.libraryResourceId), type, cx,
                                    cy, flags);
                FreeLibrary(library);
            }
        }
        if (handle == nullptr && request.handle != 0) {
            handle = reinterpret_cast<HANDLE>(request.handle);
            // A borrowed handle belongs to the caller, so the destructor must not destroy it.
            owned_ = false;
        }
        if (handle == nullptr)
            return;
        if (type == IMAGE_ICON) {
            icon_ = static_cast<HICON>(handle);
            // The size reported for an icon is the system icon size it was loaded at.
            size_ = Size{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
            return;
        }
        bitmap_ = static_cast<HBITMAP>(handle);
        BITMAP info{};
        // If GetObjectW fails, size_ stays empty, so ImageSize reports nothing and DrawImage draws
        // nothing. The bitmap is still deleted by the destructor.
        if (GetObjectW(bitmap_, sizeof(info), &info) == 0)
            return;
        strip_ = Size{info.bmWidth, info.bmHeight};
        if (request.kind == ImageKind::kImageList) {
            // An image list is a horizontal strip of cells. Cell sizes that are not given default
            // to the strip's height on both axes, so a 64×16 strip yields 16×16 cells.
            const int height = request.cellHeight > 0 ? request.cellHeight : info.bmHeight;
            const int width = request.cellWidth > 0 ? request.cellWidth : info.bmHeight;
            size_ = Size{width, height};
        } else {
            size_ = strip_;
        }
    }
    ~LoadedImage() {
        if (!owned_)
            return;
        if (icon_ != nullptr)
            DestroyIcon(icon_);
        if (bitmap_ != nullptr)
            DeleteObject(bitmap_);
    }
    LoadedImage(const LoadedImage&) = delete;
    LoadedImage& operator=(const LoadedImage&) = delete;

    std::optional<Size> ImageSize() const { return size_; }
    HICON Icon() const { return icon_; }
    HBITMAP Bitmap() const { return bitmap_; }
    // Left edge of the drawn image in the strip.
    int SourceLeft() const {
        if (request_.kind != ImageKind::kImageList || !size_)
            return 0;
        // -1 marks an index whose cell lies outside the strip. Example: with 16-pixel cells in a
        // 48-pixel strip, index 2 gives 32; index 3 gives 48, whose cell would end at 64, so the
        // result is -1.
        const int left = request_.index * size_->width;
        return left >= 0 && left + size_->width <= strip_.width ? left : -1;
    }

  private:
    // Holds the caller's request by reference, so the object must not outlive it. Each use here is
    // a local variable within one call.
    const ImageRequest& request_;
    bool owned_ = true;
    HICON icon_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    Size strip_;
    std::optional<Size> size_;
};

// A 32-bit top-down copy of part of a bitmap, for the pixel effects.
struct PixelCopy {
    HBITMAP bitmap = nullptr;
    DWORD* pixels = nullptr;
    ~PixelCopy() {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
    }
};

// A negative height makes the DIB top-down, so pixels[0] is the top-left pixel and rows follow in
// order. At 32 bits per pixel, rows need no padding, so ApplyEffects can walk width × height
// pixels as one array.
bool CopyPixels(HDC reference, HBITMAP source, int left, Size size, PixelCopy& copy) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = size.width;
    info.bmiHeader.biHeight = -size.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    copy.bitmap = CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (copy.bitmap == nullptr)
        return false;
    copy.pixels = static_cast<DWORD*>(bits);
    HDC from = CreateCompatibleDC(reference);
    HDC to = CreateCompatibleDC(reference);
    HGDIOBJ oldFrom = SelectObject(from, source);
    HGDIOBJ oldTo = SelectObject(to, copy.bitmap);
    // Copies one cell, starting at column left of the strip's top row.
    BitBlt(to, 0, 0, size.width, size.height, from, left, 0, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    // GDI may batch the BitBlt. Flushing makes sure the copy is in the DIB bits before the CPU
    // reads or writes them.
    GdiFlush();
    return true;
}

// DIB pixels are 0x00RRGGBB; colours are 0x00BBGGRR.
DWORD ToPixel(Colour c) {
    // Example: a red colour stored as 0x0000FF becomes the pixel 0xFF0000, which can then be
    // compared with masked-off DIB pixels.
    return (RedOf(c) << 16) | (GreenOf(c) << 8) | BlueOf(c);
}

// Letters in effects choose the filters: g greys, d darkens, l lightens. Being disabled forces
// both grey and lighter. The filters apply in order: grey first, then darkening to 75%, then
// lightening by 25% capped at 255. Pixels equal to the mask colour are skipped, so they stay
// transparent for TransparentBlt.
void ApplyEffects(PixelCopy& copy, Size size, DWORD mask, std::wstring_view effects,
                  bool disabled) {
    const bool gray = disabled || effects.find(L'g') != std::wstring_view::npos;
    const bool darker = effects.find(L'd') != std::wstring_view::npos;
    const bool lighter = disabled || effects.find(L'l') != std::wstring_view::npos;
    const size_t count = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    for (size_t i = 0; i < count; ++i) {
        DWORD& pixel = copy.pixels[i];
        if ((pixel & 0xFFFFFF) == mask)
            continue;
        double r = (pixel >> 16) & 0xFF;
        double g = (pixel >> 8) & 0xFF;
        double b = pixel & 0xFF;
        // Example: 200,100,50 greys to 0.299·200 + 0.587·100 + 0.114·50 = 124.2. A disabled image
        // is then lightened to 155.25, which is stored as 155.
        if (gray)
            r = g = b = 0.299 * r + 0.587 * g + 0.114 * b;
        if (darker) {
            r *= 0.75;
            g *= 0.75;
            b *= 0.75;
        }
        if (lighter) {
            r = std::min(255.0, r * 1.25);
            g = std::min(255.0, g * 1.25);
            b = std::min(255.0, b * 1.25);
        }
        pixel =
            (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) | static_cast<DWORD>(b);
    }
}

// TransparentBlt stretches the source to width × height and leaves pixels of the mask colour
// unpainted.
void DrawMasked(HDC dc, const PixelCopy& copy, Size source, int x, int y, int width, int height,
                Colour mask) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, copy.bitmap);
    TransparentBlt(dc, x, y, width, height, memory, 0, 0, source.width, source.height, mask);
    SelectObject(memory, old);
    DeleteDC(memory);
}

}  // namespace

// Text is drawn from its top-left corner and transparently unless a style asks for an opaque
// background. The destructor undoes these settings.
GdiSurface::GdiSurface(HDC dc, int pixelsPerInch)
    : dc_(dc),
      pixelsPerInch_(pixelsPerInch),
      originalFont_(GetCurrentObject(dc, OBJ_FONT)),
      originalBackgroundMode_(GetBkMode(dc)),
      originalTextColour_(GetTextColor(dc)),
      originalBackgroundColour_(GetBkColor(dc)),
      originalTextAlign_(GetTextAlign(dc)) {
    SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    SetBkMode(dc_, TRANSPARENT);
}

// The destructor selects the original font back before deleting the cached fonts, because a font
// still selected into a DC cannot be deleted. It resets justification so later text on the
// caller's DC is not stretched.
GdiSurface::~GdiSurface() {
    ::SetTextJustification(dc_, 0, 0);
    SelectObject(dc_, originalFont_);
    SetBkMode(dc_, originalBackgroundMode_);
    SetTextColor(dc_, originalTextColour_);
    SetBkColor(dc_, originalBackgroundColour_);
    SetTextAlign(dc_, originalTextAlign_);
    for (const auto& entry : fonts_)
        DeleteObject(entry.second);
}

std::wstring GdiSurface::FaceName(std::wstring_view family) {
    constexpr size_t kLongest = LF_FACESIZE - 1;
    if (family.size() <= kLongest)
        return std::wstring(family);
    size_t length = kLongest;
    // Example: a 40-character family keeps 31 characters. If the 31st is a high surrogate (0xD800
    // to 0xDBFF), only 30 are kept, so no half pair reaches GDI.
    if (family[length - 1] >= 0xD800 && family[length - 1] < 0xDC00)
        --length;  // keep a surrogate pair whole
    return std::wstring(family.substr(0, length));
}

// A linear search over at most 16 fonts, matched by SameFont. Once the cache is full, a new font
// evicts the oldest one.
void GdiSurface::SelectFontOf(const MarkupStyle& style) {
    for (const auto& entry : fonts_) {
        if (entry.first.SameFont(style)) {
            SelectObject(dc_, entry.second);
            return;
        }
    }
    LOGFONTW font{};
    font.lfHeight = style.size;
    // Weights are clamped to GDI's 0 to 1000 range. lfHeight takes style.size as it is, so its
    // sign keeps GDI's meaning: negative for character height, positive for cell height.
    font.lfWeight = std::clamp(style.weight, 0, 1000);
    font.lfItalic = style.italic;
    font.lfUnderline = style.underline;
    font.lfStrikeOut = style.strikeOut;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring face = FaceName(style.family);
    // At most 31 characters are copied, so the last element of the zero-initialised LOGFONTW stays
    // as the terminator.
    wcsncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    HFONT handle = CreateFontIndirectW(&font);
    // On failure, the font selected before stays in the DC.
    if (handle == nullptr)
        return;
    if (fonts_.size() >= kCachedFonts) {
        // The oldest font may be the one selected now, and selecting the original first allows it
        // to be deleted.
        SelectObject(dc_, originalFont_);
        DeleteObject(fonts_.front().second);
        fonts_.erase(fonts_.begin());
    }
    fonts_.emplace_back(style, handle);
    SelectObject(dc_, handle);
}

// Height, ascent and descent come from the font's metrics even for empty text, so an empty run
// still has a line height. Width is measured only for non-empty text, and the height grows if the
// text extent is taller.
TextExtent GdiSurface::MeasureRun(const MarkupStyle& style, std::wstring_view text) {
    SelectFontOf(style);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    TextExtent extent;
    extent.height = metrics.tmHeight;
    extent.ascent = metrics.tmAscent;
    extent.descent = metrics.tmDescent;
    if (!text.empty()) {
        SIZE size{};
        GetTextExtentPoint32W(dc_, text.data(), static_cast<int>(text.size()), &size);
        extent.width = size.cx;
        extent.height = std::max<int>(extent.height, size.cy);
    }
    return extent;
}

int GdiSurface::XHeight(const MarkupStyle& style) {
    SelectFontOf(style);
    SIZE size{};
    GetTextExtentPoint32W(dc_, L"x", 1, &size);
    return size.cy;
}

// Zero from the constructor means the context's own vertical resolution.
int GdiSurface::PixelsPerInch() {
    return pixelsPerInch_ > 0 ? pixelsPerInch_ : GetDeviceCaps(dc_, LOGPIXELSY);
}

void GdiSurface::SetTextJustification(int extra, int breaks) {
    ::SetTextJustification(dc_, extra, breaks);
}

// Colour and background mode are set for each run, because styles change between runs. The
// background colour shows only when opaqueBackground selects OPAQUE.
void GdiSurface::DrawRun(const MarkupStyle& style, int x, int y, std::wstring_view text) {
    SelectFontOf(style);
    SetTextColor(dc_, style.colour);
    SetBkMode(dc_, style.opaqueBackground ? OPAQUE : TRANSPARENT);
    SetBkColor(dc_, style.backgroundColour);
    TextOutW(dc_, x, y, text.data(), static_cast<int>(text.size()));
}

void GdiSurface::DrawLine(int x1, int y1, int x2, int y2, Colour colour, int width, PenStyle pen) {
    // GDI draws dashed and dotted styles only with 1-pixel pens, so the width applies only to
    // solid lines. The transparent background mode keeps the gaps of a dashed line unpainted.
    const int style = pen == PenStyle::kDashed   ? PS_DASH
                      : pen == PenStyle::kDotted ? PS_DOT
                                                 : PS_SOLID;
    HPEN handle = CreatePen(style, pen == PenStyle::kSolid ? width : 1, colour);
    HGDIOBJ old = SelectObject(dc_, handle);
    const int oldMode = SetBkMode(dc_, TRANSPARENT);
    MoveToEx(dc_, x1, y1, nullptr);
    LineTo(dc_, x2, y2);
    SetBkMode(dc_, oldMode);
    SelectObject(dc_, old);
    DeleteObject(handle);
}

void GdiSurface::FillRect(const Rect& rect, Colour colour) {
    CZvDrawManager::FillSolid(dc_, {rect.left, rect.top, rect.right, rect.bottom}, colour);
}

void GdiSurface::FillBackground(const Rect& rect, int effect, Colour first, Colour middle,
                                Colour end, int texture1, int texture2) {
    CZvDrawManager::FillBackground(dc_, {rect.left, rect.top, rect.right, rect.bottom}, effect,
                                   first, middle, end, texture1, texture2);
}

// Loads and frees the image only to read its size; nothing is kept between calls.
std::optional<Size> GdiSurface::ImageSize(const ImageRequest& image) {
    const LoadedImage loaded(image);
    return loaded.ImageSize();
}

// With a shadow, the image shrinks by the shadow offset. A grey 0x7F7F7F silhouette of its
// non-mask pixels is drawn first, offset down and right, then the image over it at the top-left of
// place. Example: a 20×20 place with an offset of 2 draws an 18×18 image and shadow.
void GdiSurface::DrawImage(const ImageRequest& image, const Rect& place) {
    const LoadedImage loaded(image);
    const auto size = loaded.ImageSize();
    if (!size || size->width <= 0 || size->height <= 0)
        return;
    const bool shadow = image.effects.find(L's') != std::wstring::npos;
    const int shadowOffset = shadow ? ReferenceLength(kImageShadowOffset, PixelsPerInch()) : 0;
    const int width = place.Width() - shadowOffset;
    const int height = place.Height() - shadowOffset;
    if (width <= 0 || height <= 0)
        return;
    if (loaded.Icon() != nullptr) {
        // Icons skip the pixel effects and the shadow silhouette. A disabled icon is drawn by
        // DrawStateW in its disabled look.
        if (image.disabled) {
            DrawStateW(dc_, nullptr, nullptr, reinterpret_cast<LPARAM>(loaded.Icon()), 0,
                       place.left, place.top, width, height, DST_ICON | DSS_DISABLED);
        } else {
            DrawIconEx(dc_, place.left, place.top, loaded.Icon(), width, height, 0, nullptr,
                       DI_NORMAL);
        }
        return;
    }
    const int left = loaded.SourceLeft();
    // A failed bitmap, or an index outside the strip, draws nothing.
    if (loaded.Bitmap() == nullptr || left < 0)
        return;
    const DWORD mask = ToPixel(image.mask);
    if (shadow) {
        PixelCopy copy;
        if (CopyPixels(dc_, loaded.Bitmap(), left, *size, copy)) {
            const size_t count =
                static_cast<size_t>(size->width) * static_cast<size_t>(size->height);
            for (size_t i = 0; i < count; ++i) {
                if ((copy.pixels[i] & 0xFFFFFF) != mask)
                    copy.pixels[i] = 0x7F7F7F;
            }
            DrawMasked(dc_, copy, *size, place.left + shadowOffset, place.top + shadowOffset, width,
                       height, image.mask);
        }
    }
    // Copied again from the bitmap, because the effects need the original pixels and the shadow
    // copy was overwritten with grey.
    PixelCopy copy;
    if (!CopyPixels(dc_, loaded.Bitmap(), left, *size, copy))
        return;
    ApplyEffects(copy, *size, mask, image.effects, image.disabled);
    DrawMasked(dc_, copy, *size, place.left, place.top, width, height, image.mask);
}

// A library is loaded as data only and freed once the string is read; if it cannot be loaded, the
// result is empty. LoadStringW cuts strings longer than 4095 characters, and a missing id gives
// length 0, so an empty string.
std::wstring GdiSurface::LoadResourceString(int id, std::wstring_view library) {
    HMODULE module = GetModuleHandleW(nullptr);
    HMODULE loaded = nullptr;
    if (!library.empty()) {
        loaded = LoadLibraryExW(std::wstring(library).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (loaded == nullptr)
            return {};
        module = loaded;
    }
    wchar_t buffer[4096];
    const int length = LoadStringW(module, static_cast<UINT>(id), buffer, 4096);
    if (loaded != nullptr)
        FreeLibrary(loaded);
    return std::wstring(buffer, static_cast<size_t>(std::max(length, 0)));
}

}  // namespace controls
