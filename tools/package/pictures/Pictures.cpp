/*
 * Turns PNG files into top-down 32-bit bitmaps, and areas of the screen into PNG files, through
 * WIC, with COM set up around each call. Saving copies the window's rectangle from the screen, so
 * it first waits through the caller's wait function until no higher window overlaps it, and it
 * retries if one appears during the copy. COM and GDI objects are held in owning pointers as soon
 * as they are made, so every early return frees them.
 */
#include "Pictures.h"

#include <objbase.h>
#include <wincodec.h>

#include <memory>

namespace {

// Calls Release instead of delete, so each failure return below drops whatever was made up to that
// point.
struct TReleaser {
  void operator()(IUnknown* pObject) const { pObject->Release(); }
};
template <typename T>
using TComPtr = std::unique_ptr<T, TReleaser>;

struct TDcReleaser {
  void operator()(HDC hDc) const { ReleaseDC(nullptr, hDc); }
};
struct TDcDeleter {
  void operator()(HDC hDc) const { DeleteDC(hDc); }
};
struct TObjectDeleter {
  void operator()(HGDIOBJ hObject) const { DeleteObject(hObject); }
};

// COM for this thread while the picture is saved, unless the thread has it already.
class CComScope {
public:
  // S_FALSE, which means the thread already has this kind of apartment, counts as success and is
  // balanced by CoUninitialize. A thread in the other mode gets a failure and is left untouched.
  CComScope() : m_bInitialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~CComScope() {
    if (m_bInitialised) CoUninitialize();
  }
  CComScope(const CComScope&) = delete;
  CComScope& operator=(const CComScope&) = delete;

private:
  bool m_bInitialised;
};

bool SaveBitmapAsPng(IWICImagingFactory* pFactory, HBITMAP hBitmap, const std::wstring& strPngPath) {
  IWICBitmap* pBitmap = nullptr;
  IWICStream* pStream = nullptr;
  IWICBitmapEncoder* pEncoder = nullptr;
  // With WICBitmapIgnoreAlpha, the fourth byte of each screen pixel is not read as transparency.
  if (FAILED(pFactory->CreateBitmapFromHBITMAP(hBitmap, nullptr, WICBitmapIgnoreAlpha, &pBitmap))) return false;
  TComPtr<IWICBitmap> bitmap(pBitmap);
  if (FAILED(pFactory->CreateStream(&pStream))) return false;
  TComPtr<IWICStream> stream(pStream);
  if (FAILED(stream->InitializeFromFilename(strPngPath.c_str(), GENERIC_WRITE)) ||
      FAILED(pFactory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &pEncoder))) {
    return false;
  }
  TComPtr<IWICBitmapEncoder> encoder(pEncoder);
  IWICBitmapFrameEncode* pFrame = nullptr;
  IPropertyBag2* pOptions = nullptr;
  if (FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&pFrame, &pOptions))) {
    return false;
  }
  TComPtr<IWICBitmapFrameEncode> frame(pFrame);
  TComPtr<IPropertyBag2> options(pOptions);
  // The file holds a complete PNG only once the frame is committed and then the encoder, in that
  // order.
  return SUCCEEDED(frame->Initialize(options.get())) && SUCCEEDED(frame->WriteSource(bitmap.get(), nullptr)) &&
         SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

HBITMAP DecodeToBitmap(IWICImagingFactory* pFactory, const std::wstring& strPngPath) {
  IWICBitmapDecoder* pDecoder = nullptr;
  if (FAILED(pFactory->CreateDecoderFromFilename(strPngPath.c_str(), nullptr, GENERIC_READ,
                                                 WICDecodeMetadataCacheOnDemand, &pDecoder))) {
    return nullptr;
  }
  TComPtr<IWICBitmapDecoder> decoder(pDecoder);
  IWICBitmapFrameDecode* pFrame = nullptr;
  IWICFormatConverter* pConverter = nullptr;
  if (FAILED(decoder->GetFrame(0, &pFrame))) return nullptr;
  TComPtr<IWICBitmapFrameDecode> frame(pFrame);
  if (FAILED(pFactory->CreateFormatConverter(&pConverter))) return nullptr;
  TComPtr<IWICFormatConverter> converter(pConverter);
  UINT cx = 0;
  UINT cy = 0;
  // The pixels are converted to 32bppBGR whatever the file's format, to match the 32-bit DIB
  // below.
  if (FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&cx, &cy))) {
    return nullptr;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = LONG(cx);
  info.bmiHeader.biHeight = -LONG(cy);  // top-down, as WIC delivers the rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pBits = nullptr;
  HBITMAP hBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
  // Rows of 4-byte pixels need no padding, so the stride is cx * 4. For example, a 164 x 314
  // picture copies 656-byte rows, 205,984 bytes in all. The caller owns the returned bitmap.
  if (hBitmap && FAILED(converter->CopyPixels(nullptr, cx * 4, cx * cy * 4, static_cast<BYTE*>(pBits)))) {
    DeleteObject(hBitmap);
    hBitmap = nullptr;
  }
  return hBitmap;
}

TComPtr<IWICImagingFactory> CreateFactory() {
  IWICImagingFactory* pFactory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&pFactory)))) {
    return nullptr;
  }
  return TComPtr<IWICImagingFactory>(pFactory);
}

// How long a window is given to be painted again, and how often it is looked at, for up to half
// a minute, until nothing covers it. (Raising it would not help: programs that raise their windows
// in turn keep covering each other.)
constexpr DWORD REPAINT_MS = 200;
// 150 attempts of 200 ms each make up the half minute.
constexpr int UNCOVERED_ATTEMPTS = 150;

// Another visible window lies above this one where it is.
bool IsCovered(HWND hWindow) {
  RECT rect;
  GetWindowRect(hWindow, &rect);
  // Walks the z-order upwards from the window. Any visible window above it whose rectangle meets
  // the window's rectangle counts as covering it.
  for (HWND hAbove = GetWindow(hWindow, GW_HWNDPREV); hAbove; hAbove = GetWindow(hAbove, GW_HWNDPREV)) {
    RECT above;
    RECT common;
    if (IsWindowVisible(hAbove) && GetWindowRect(hAbove, &above) && IntersectRect(&common, &rect, &above)) return true;
  }
  return false;
}

}  // namespace

HBITMAP LoadPicture(const std::wstring& strPngPath) {
  CComScope com;
  TComPtr<IWICImagingFactory> factory = CreateFactory();
  return factory ? DecodeToBitmap(factory.get(), strPngPath) : nullptr;
}

bool SaveWindowPicture(HWND hWindow, const std::wstring& strPngPath,
                       const std::function<void(DWORD dwMilliseconds)>& wait) {
  std::unique_ptr<HDC__, TDcReleaser> screen(GetDC(nullptr));
  std::unique_ptr<HDC__, TDcDeleter> memory(CreateCompatibleDC(screen.get()));
  RECT rect;
  // The rectangle is read once, so a window that moves later is still copied from its first
  // position and size.
  if (!screen || !memory || !GetWindowRect(hWindow, &rect)) return false;
  std::unique_ptr<HBITMAP__, TObjectDeleter> bitmap(
      CreateCompatibleBitmap(screen.get(), rect.right - rect.left, rect.bottom - rect.top));
  if (!bitmap) return false;
  bool bCopied = false;
  for (int nAttempt = 0; nAttempt < UNCOVERED_ATTEMPTS && !bCopied; ++nAttempt) {
    // Uncovered for a while (so it is painted again where something lay over it) and still so
    // once copied.
    wait(REPAINT_MS);
    // A covered window is not copied, and the next attempt waits again first.
    if (IsCovered(hWindow)) continue;
    HGDIOBJ hPrevious = SelectObject(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, rect.right - rect.left, rect.bottom - rect.top, screen.get(), rect.left, rect.top, SRCCOPY);
    SelectObject(memory.get(), hPrevious);
    // Checked again after the copy, because a window that rose during it would be in the picture.
    bCopied = !IsCovered(hWindow);
  }
  CComScope com;
  TComPtr<IWICImagingFactory> factory = CreateFactory();
  // COM is set up only once the copying is over. The result is false when the window stayed
  // covered for every attempt or the PNG could not be written.
  return bCopied && factory && SaveBitmapAsPng(factory.get(), bitmap.get(), strPngPath);
}
