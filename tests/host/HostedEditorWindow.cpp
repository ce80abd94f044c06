/*
 * Shows an instance's editor in a top-level desktop window and reads that window's pixels back
 * from the X server over a second Xlib connection. The window owns the editor and follows its size
 * through childBoundsChanged; the destructor deletes the editor before the window leaves the
 * desktop. picture() turns the native window into a WindowPicture of 0xRRGGBB pixels, which tests
 * can count or compare. unclipEmbeddedWindows walks the native window tree and enlarges one-pixel
 * holders to the size of what they hold.
 */
#include "HostedEditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

namespace
{
// The test's own connection to the display (JUCE keeps its own to itself), opened once.
Display* testDisplay()
{
    // Opened on the first call and kept for the process; null without a display, which every
    // caller checks.
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

int WindowPicture::count (juce::Colour colour) const
{
    // The stored pixels carry no alpha, so the colour's alpha byte is masked off before comparing.
    const auto rgb = colour.getARGB() & 0xffffffu;
    return static_cast<int> (std::count (pixels.begin(), pixels.end(), rgb));
}

int WindowPicture::differences (const WindowPicture& other) const
{
    if (width != other.width || height != other.height)
        return static_cast<int> (juce::jmax (pixels.size(), other.pixels.size()));
    int different = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        different += pixels[i] != other.pixels[i] ? 1 : 0;
    return different;
}

juce::Image WindowPicture::toImage() const
{
    // The width and height are clamped to at least 1 so an invalid picture still yields a cleared
    // 1×1 image.
    juce::Image image (juce::Image::RGB, juce::jmax (1, width), juce::jmax (1, height), true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[static_cast<size_t> (y * width + x)] | 0xff000000u));
    return image;
}

HostedEditorWindow::HostedEditorWindow (juce::AudioPluginInstance& plugin, juce::Point<int> position)
    : editor (plugin.createEditorIfNeeded())
{
    setOpaque (true);
    setTopLeftPosition (position);
    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        // Takes the editor's size now; later size changes arrive through childBoundsChanged.
        setSize (editor->getWidth(), editor->getHeight());
    }
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);
}

HostedEditorWindow::~HostedEditorWindow()
{
    editor.reset();
    removeFromDesktop();
}

namespace
{
template <typename Visit>
void forEachChild (Display* display, Window window, Visit&& visit)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // XQueryTree returns zero on failure; on success the child list is Xlib's and must be released
    // with XFree.
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
        visit (children[i]);
    if (children != nullptr)
        XFree (children);
}

void unclip (Display* display, Window window)
{
    forEachChild (display, window, [display] (Window child) {
        XWindowAttributes holder {};
        // A holder at most one pixel wide and high is resized to each larger window it holds; if
        // there are several, the last one visited sets the size.
        if (XGetWindowAttributes (display, child, &holder) != 0 && holder.width <= 1 && holder.height <= 1)
        {
            forEachChild (display, child, [&] (Window held) {
                XWindowAttributes inner {};
                if (XGetWindowAttributes (display, held, &inner) != 0 && (inner.width > 1 || inner.height > 1))
                    XResizeWindow (display, child, static_cast<unsigned int> (inner.width), static_cast<unsigned int> (inner.height));
            });
        }
        unclip (display, child);
    });
}
} // namespace

void HostedEditorWindow::unclipEmbeddedWindows() const
{
    auto* peer = getPeer();
    auto* display = testDisplay();
    if (peer == nullptr || display == nullptr)
        return;
    unclip (display, static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle())));
    // Waits until the server has carried out the resizes, so a picture taken next sees them.
    XSync (display, False);
}

void HostedEditorWindow::childBoundsChanged (juce::Component* child)
{
    if (child != nullptr && child == editor.get())
        setSize (child->getWidth(), child->getHeight());
}

WindowPicture HostedEditorWindow::picture() const
{
    WindowPicture picture;
    auto* peer = getPeer();
    auto* display = testDisplay();
    if (peer == nullptr || display == nullptr)
        return picture;

    const auto window = static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    // Reads getWidth() × getHeight() pixels from the window's origin; a null image (for example, a
    // window that cannot be read) leaves the picture invalid.
    auto* image = XGetImage (display, window, 0, 0, static_cast<unsigned int> (getWidth()), static_cast<unsigned int> (getHeight()), AllPlanes, ZPixmap);
    if (image == nullptr)
        return picture;

    picture.width = image->width;
    picture.height = image->height;
    picture.pixels.resize (static_cast<size_t> (picture.width * picture.height));
    // 32-bit little-endian pixels can be copied row by row, stepping by bytes_per_line because
    // rows may be padded; any other format goes pixel by pixel through XGetPixel.
    const auto direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
    for (int y = 0; y < picture.height; ++y)
    {
        auto* row = picture.pixels.data() + y * picture.width;
        if (direct)
            std::memcpy (row, image->data + y * image->bytes_per_line, static_cast<size_t> (picture.width) * 4);
        else
            for (int x = 0; x < picture.width; ++x)
                row[x] = static_cast<std::uint32_t> (XGetPixel (image, x, y));
        for (int x = 0; x < picture.width; ++x)
            row[x] &= 0xffffffu;
    }
    XDestroyImage (image);
    return picture;
}
