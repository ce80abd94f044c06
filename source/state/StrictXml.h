#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// JUCE's XML parser forgives a document that stops inside its root's start tag and hands back
// an element without children. For a chunk or a preset that would read a cut-off file as "all
// defaults", so Nadrel only accepts documents that the parser read without complaint and that
// end where an element ends.
namespace StrictXml
{
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

// Bytes from a file or a host: they must be valid UTF-8 (a leading byte-order mark is
// allowed), since juce::String assumes it and reads past the end of broken sequences.
std::unique_ptr<juce::XmlElement> parseUtf8 (const char* bytes, size_t size);
}
