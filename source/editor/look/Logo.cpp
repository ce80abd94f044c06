#include "editor/look/Logo.h"

namespace Logo
{
const char* svgText()
{
    // The ring sits above the hills; its upper half is re-stroked as two quarter arcs, cyan
    // on the left and magenta on the right. The front hill is wider and lighter than the one
    // behind it. Palette: cyan, magenta and the grey of muted text, plus four colours of the
    // logo's own (silver and the back gradient's cyan, grey and magenta).
    return R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 80 54" width="80" height="54">
  <defs>
    <linearGradient id="front" gradientUnits="userSpaceOnUse" x1="6" y1="0" x2="74" y2="0">
      <stop offset="0" stop-color="#22D8F5"/>
      <stop offset="0.5" stop-color="#D5DBE2"/>
      <stop offset="1" stop-color="#F03CF0"/>
    </linearGradient>
    <linearGradient id="back" gradientUnits="userSpaceOnUse" x1="17" y1="0" x2="63" y2="0">
      <stop offset="0" stop-color="#1590A6"/>
      <stop offset="0.5" stop-color="#6E7681"/>
      <stop offset="1" stop-color="#A2279F"/>
    </linearGradient>
  </defs>
  <circle cx="40" cy="25" r="19" fill="none" stroke="#808891" stroke-width="1"/>
  <path d="M21 25 A19 19 0 0 1 40 6" fill="none" stroke="#22D8F5" stroke-width="2.2" stroke-linecap="round"/>
  <path d="M40 6 A19 19 0 0 1 59 25" fill="none" stroke="#F03CF0" stroke-width="2.2" stroke-linecap="round"/>
  <path d="M17 44 C26 30 54 30 63 44 C53 37.5 27 37.5 17 44 Z" fill="url(#back)"/>
  <path d="M6 50 C22 32 58 32 74 50 C57 40.5 23 40.5 6 50 Z" fill="url(#front)"/>
</svg>)svg";
}

std::unique_ptr<juce::Drawable> create (const char* svg)
{
    if (svg == nullptr)
        return {};
    auto xml = juce::XmlDocument::parse (juce::String::fromUTF8 (svg));
    if (xml == nullptr)
        return {};
    return juce::Drawable::createFromSVG (*xml);
}
} // namespace Logo
