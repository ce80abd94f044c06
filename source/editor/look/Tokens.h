#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's whole palette. Dark, flat panels; cyan for interaction and focus, magenta for
// the effect itself (how far the track has been pushed back). Every colour is opaque;
// translucent variants are made where they are used with withAlpha.
namespace Tokens::Colour
{
inline const juce::Colour bgDisplay { 0xff000000 };     // display wells: graph, meters, boxes, text fields
inline const juce::Colour bgPanel { 0xff0e1013 };       // editor background, gaps between soft keys
inline const juce::Colour bgBezel { 0xff1a1d22 };       // header and footer bands, menus, tooltips, dialogs
inline const juce::Colour bgRaised { 0xff262a31 };      // buttons, knob bodies, soft keys, active A/B half
inline const juce::Colour bgHover { 0xff30353d };       // hover fill of everything clickable
inline const juce::Colour lineSubtle { 0xff2e333a };    // hairlines, idle outlines
inline const juce::Colour lineStrong { 0xff4a5059 };    // menu, tooltip, dialog and graph borders
inline const juce::Colour textPrimary { 0xffffffff };
inline const juce::Colour textSecondary { 0xffb4bac2 }; // labels, headers, inactive items
inline const juce::Colour textMuted { 0xff808891 };     // disabled icons, the inactive A/B letter
inline const juce::Colour magenta { 0xfff03cf0 };       // the effect
inline const juce::Colour cyan { 0xff22d8f5 };          // interaction
inline const juce::Colour green { 0xff2edb4f };         // running, meter below -6 dB
inline const juce::Colour amber { 0xffffb81c };         // meter above -6 dB, the no-sidechain notice
inline const juce::Colour red { 0xffff3b3b };           // clipping
// The logo artwork's own colours; drawing code never uses them.
inline const juce::Colour logoSilver { 0xffd5dbe2 };
inline const juce::Colour logoBackCyan { 0xff1590a6 };
inline const juce::Colour logoBackGrey { 0xff6e7681 };
inline const juce::Colour logoBackMagenta { 0xffa2279f };
} // namespace Tokens::Colour
