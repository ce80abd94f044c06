#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <vector>

// What the X server shows in a window: 0xRRGGBB pixels, row after row.
struct WindowPicture
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    bool isValid() const noexcept { return ! pixels.empty(); }
    // How many pixels are exactly this colour (its alpha ignored).
    int count (juce::Colour colour) const;
    // How many pixels differ from the other picture's (all of them if the sizes differ).
    int differences (const WindowPicture& other) const;
    juce::Image toImage() const;
};

// A host's plug-in window: a top-level window on the display holding the editor the instance
// made, sized as the editor asks. Showing it is what makes a VST3 plug-in attach its view and an
// LV2 host create the plug-in's UI; from then on the plug-in's editor draws into a window of its
// own inside this one. Closing deletes the editor first, as a host does.
class HostedEditorWindow : public juce::Component
{
public:
    HostedEditorWindow (juce::AudioPluginInstance& plugin, juce::Point<int> position);
    ~HostedEditorWindow() override;

    bool hasEditor() const noexcept { return editor != nullptr; }

    // Gives every one-pixel window inside this one that holds a larger window the size of what
    // it holds (see HostedEditorsOnDisplayTest.cpp: what JUCE's LV2 host sometimes leaves).
    void unclipEmbeddedWindows() const;

    // The window's pixels, the plug-in's own window inside it included; invalid if they
    // cannot be read.
    WindowPicture picture() const;

private:
    void childBoundsChanged (juce::Component* child) override;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
